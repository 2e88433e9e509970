#include "app/document/SafeWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lumetra::safeWrite {
namespace {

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
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Every byte written, then flushed to the disk and closed; throws on the first failure.
    void finish(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno);
            if (n == 0) fail(ENOSPC); // no progress and no reason given: nothing more fits
            bytes.remove_prefix(size_t(n));
        }
        if (::fsync(fd_) != 0) fail(errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
    }
    void keep() { path_.clear(); }

private:
    int fd_;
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

void replaceFile(const std::filesystem::path& given, std::string_view bytes, std::optional<unsigned> mode)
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

    std::string name = ".";
    name += file.filename().string();
    name += ".XXXXXX";
    std::string temporary = (file.parent_path() / name).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600 until told otherwise
    if (fd < 0) fail(errno);
    Pending pending(fd, temporary);
    if (::fchmod(fd, permissions) != 0) fail(errno);
    pending.finish(bytes);
    if (::rename(pending.path().c_str(), file.c_str()) != 0) fail(errno);
    pending.keep();
    syncFolder(file.parent_path());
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
