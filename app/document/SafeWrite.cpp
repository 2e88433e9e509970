#include "app/document/SafeWrite.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lumetra::safeWrite {
namespace {

constexpr std::string_view temporaryMark = ".lumetra-tmp-";
constexpr size_t randomLength = 6; // mkostemp's XXXXXX
// Room kept in a temporary file's name for the leading dot and the mark; a longer name is cut.
constexpr size_t longestName = 255;

[[noreturn]] void fail(int error) { throw std::system_error(error, std::generic_category()); }

// Owns a descriptor and, until released, the file it was opened on.
class Pending {
public:
    Pending(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
        // Let go only once the name is gone, so a sweep never takes a live file for a stale one.
        if (lock_ >= 0) ::close(lock_);
    }
    // Locks the file for as long as this object lives, through a descriptor of its own: the
    // lock outlasts finish(), which closes the one written through.
    void lock()
    {
        lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (lock_ < 0) fail(errno);
        if (::flock(lock_, LOCK_EX) != 0) fail(errno);
    }
    int fd() const { return fd_; }
    int lockFd() const { return lock_; }
    const std::string& path() const { return path_; }

    // Every byte written; throws on the first failure.
    void write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno);
            if (n == 0) fail(ENOSPC); // no progress and no reason given: nothing more fits
            bytes.remove_prefix(size_t(n));
        }
    }
    // Every byte written, then flushed to the disk and closed; throws on the first failure.
    void finish(std::string_view bytes)
    {
        write(bytes);
        if (::fsync(fd_) != 0) fail(errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
    }
    void keep() { path_.clear(); }

private:
    int fd_;
    int lock_ = -1;
    std::string path_;
};

// The process's umask, read without changing it (umask(2) would, for every thread at once).
mode_t currentUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status) return 022;
    char line[256];
    mode_t mask = 022;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "Umask:", 6) == 0) {
            mask = mode_t(std::strtoul(line + 6, nullptr, 8));
            break;
        }
    }
    std::fclose(status);
    return mask;
}

void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(errno);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the file itself is on the disk already.
    if (synced != 0 && error != EINVAL && error != EROFS) fail(error);
}

} // namespace

void replaceFile(const std::filesystem::path& given, std::string_view bytes, std::optional<unsigned> mode,
                 struct stat* written)
{
    replaceFile(given, [bytes](const Sink& sink) { sink(bytes); }, mode, written);
}

void replaceFile(const std::filesystem::path& given, const Producer& produce, std::optional<unsigned> mode,
                 struct stat* written)
{
    std::filesystem::path file = given;
    std::error_code error;
    if (std::filesystem::is_symlink(given, error)) {
        file = std::filesystem::weakly_canonical(given, error);
        if (error) fail(error.value());
    }
    struct stat existing {};
    const bool exists = ::stat(file.c_str(), &existing) == 0;
    const mode_t permissions = mode ? mode_t(*mode) : exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());

    removeStaleTemporaries(file.parent_path());
    std::string name = file.filename().string();
    name.resize(std::min(name.size(), longestName - 1 - temporaryMark.size() - randomLength));
    name = "." + name + std::string(temporaryMark) + "XXXXXX";
    std::string temporary = (file.parent_path() / name).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600 until told otherwise
    if (fd < 0) fail(errno);
    Pending pending(fd, temporary);
    pending.lock();
    if (::fchmod(fd, permissions) != 0) fail(errno);
    produce([&pending](std::string_view piece) { pending.write(piece); });
    pending.finish({});
    // Taken on the file itself, not by its name: another writer may take the name right after.
    if (written && ::fstat(pending.lockFd(), written) != 0) fail(errno);
    if (::rename(pending.path().c_str(), file.c_str()) != 0) fail(errno);
    pending.keep();
    syncFolder(file.parent_path());
}

bool isTemporaryName(std::string_view name)
{
    if (name.size() < 1 + 1 + temporaryMark.size() + randomLength || name.front() != '.') return false;
    const std::string_view random = name.substr(name.size() - randomLength);
    const std::string_view mark = name.substr(name.size() - randomLength - temporaryMark.size(), temporaryMark.size());
    if (mark != temporaryMark) return false;
    for (const char c : random) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

void removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds grace)
{
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return;
    const int dir = ::dirfd(listing);
    const uid_t user = ::geteuid();
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name)) continue;
        const int fd = ::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        const bool candidate = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == user
                               && now.tv_sec - info.st_mtim.tv_sec >= grace.count();
        // The lock is free only when no writer holds it any more.
        if (candidate && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dir, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

void createFile(const std::filesystem::path& file, std::string_view bytes, unsigned mode)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (fd < 0) fail(errno);
    Pending pending(fd, file.string());
    pending.finish(bytes);
    pending.keep();
    syncFolder(file.parent_path());
}

} // namespace lumetra::safeWrite
