#include "app/exchange/AtomicWrite.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {
namespace {

FileWriteError failure(const std::filesystem::path& path, int error)
{
    //: Error when an exported file cannot be written; %1 is the file name, %2 says why
    return FileWriteError(QCoreApplication::translate("Export", "“%1” could not be written: %2")
                              .arg(QString::fromStdString(path.filename().string()),
                                   QString::fromLocal8Bit(std::strerror(error)))
                              .toStdString());
}

// Closes and removes the temporary file unless it was renamed into place.
struct Temporary {
    int fd = -1;
    std::string path;
    bool placed = false;
    ~Temporary()
    {
        if (fd >= 0) ::close(fd);
        if (!placed && !path.empty()) ::unlink(path.c_str());
    }
};

} // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    Temporary temporary;
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    temporary.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (temporary.fd < 0) throw failure(path, errno);
    temporary.path = pattern;

    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(temporary.fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw failure(path, errno);
        if (n == 0) throw failure(path, ENOSPC);
        written += size_t(n);
    }
    // A new file gets the permissions a plain create would give it; an existing one keeps its own.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        ::fchmod(temporary.fd, existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temporary.fd, 0666 & ~mask);
    }
    if (::fsync(temporary.fd) != 0) throw failure(path, errno);
    const int closed = ::close(temporary.fd);
    temporary.fd = -1;
    if (closed != 0) throw failure(path, errno);
    if (::rename(temporary.path.c_str(), path.c_str()) != 0) throw failure(path, errno);
    temporary.placed = true;
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace lumetra
