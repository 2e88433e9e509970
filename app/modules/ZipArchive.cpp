/*
 * Opens a zip package read-only through libzip and unpacks single entries whole into memory, up to
 * a cap. One handle, opened by the constructor and released by the destructor, serves all the
 * calls between. Failures become DocumentErrors that tell unreadable, encrypted, oversized and
 * malformed files apart, while an entry that is not found is an empty result.
 */
#include "app/modules/ZipArchive.h"

#include "app/document/DocumentError.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace lumetra {

namespace {
bool isEncryptionError(int code) { return code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP; }

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
} // namespace

ZipArchive::ZipArchive(const std::filesystem::path& path) : path_(path)
{
    int code = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive_) return;
    // These codes mean that the file could not be got at; the others are taken to mean that it is
    // not a usable zip.
    switch (code) {
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_NOENT:
    case ZIP_ER_MEMORY:
    case ZIP_ER_SEEK: {
        zip_error_t error;
        // libzip picks up errno here for the codes that have a system cause, so no call that may
        // change it belongs in between. For the others the system error is 0 and the general
        // reason is given.
        zip_error_init_with_code(&error, code);
        const int systemError = zip_error_code_system(&error);
        zip_error_fini(&error);
        throw documentError::unreadable(path, systemError ? std::strerror(systemError) : "it could not be read");
    }
    default:
        throw documentError::wrongFormat(path);
    }
}

ZipArchive::~ZipArchive()
{
    if (archive_) zip_discard(archive_);
}

// An index of 0 is a valid entry; only a negative one means absent.
bool ZipArchive::contains(const std::string& name) const { return zip_name_locate(archive_, name.c_str(), 0) >= 0; }

std::optional<std::string> ZipArchive::read(const std::string& name, size_t cap) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive_, name.c_str(), 0, &stat) != 0) return std::nullopt;
    // A field of the stat counts only when its bit in `valid` is set.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        throw documentError::encrypted(path_);
    // The declared size is checked first, and the stream again while it unpacks, since the
    // directory's sizes are only the archive's word.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > cap) throw documentError::tooLarge(path_);

    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_, stat.index, 0));
    if (!file) {
        if (isEncryptionError(zip_error_code_zip(zip_get_error(archive_)))) throw documentError::encrypted(path_);
        throw documentError::wrongFormat(path_);
    }
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t count = zip_fread(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (isEncryptionError(zip_error_code_zip(zip_file_get_error(file.get()))))
                throw documentError::encrypted(path_);
            throw documentError::wrongFormat(path_);
        }
        if (count == 0) break;
        // Checked before appending, so `bytes` never grows past the cap; an entry of exactly that
        // size still passes.
        if (bytes.size() + size_t(count) > cap) throw documentError::tooLarge(path_);
        bytes.append(buffer, size_t(count));
    }
    return bytes;
}

} // namespace lumetra
