// The module of Word and OpenDocument packages: libzip (with the compression and crypto libraries
// it brings) and pugixml load the first time such a file is read or a Word file is written. The
// readers' errors cross the module's edge as their messages.

#include "app/document/DocumentError.h"
#include "app/document/ReaderModules.h"
#include "app/modules/OpenDocumentReader.h"
#include "app/modules/WordReader.h"
#include "app/modules/ZipArchive.h"

#include <zip.h>

#include <cstdio>
#include <memory>

namespace {

using namespace lumetra;
using namespace lumetra::readerModules;

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

bool failed(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

} // namespace

// The build it belongs to: a module of another build (an update installed while the application
// runs) may not match the types of ReaderModules.h.
extern "C" __attribute__((visibility("default"))) const char lumetraModuleBuild[] = LUMETRA_MODULE_BUILD;

extern "C" __attribute__((visibility("default"))) bool lumetraPackageKind(const char* path, PackageKind& kind,
                                                                          std::string& error)
{
    try {
        const ZipArchive zip(path);
        kind = isWordPackage(zip) ? PackageKind::word
               : isOpenDocumentPackage(zip) ? PackageKind::openDocument
                                            : PackageKind::neither;
        return true;
    } catch (const DocumentError& e) {
        return failed(error, e.what());
    }
}

extern "C" __attribute__((visibility("default"))) bool lumetraReadPackage(const char* path, PackageKind kind,
                                                                          std::vector<Paragraph>& paragraphs,
                                                                          std::string& error)
{
    try {
        const ZipArchive zip(path);
        if (kind == PackageKind::word) {
            paragraphs = readWordParagraphs(zip);
        } else if (kind == PackageKind::openDocument) {
            paragraphs = readOpenDocumentParagraphs(zip);
        } else {
            throw documentError::wrongFormat(path);
        }
        return true;
    } catch (const DocumentError& e) {
        return failed(error, e.what());
    }
}

extern "C" __attribute__((visibility("default"))) bool lumetraPackParts(const std::vector<PackagePart>& parts,
                                                                        std::string& bytes, std::string& error)
{
    zip_error_t zipError;
    zip_error_init(&zipError);
    std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &zipError));
    if (!buffer) {
        const std::string reason = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return failed(error, reason);
    }
    // The archive lets go of its source when it closes; ours stays to be read afterwards.
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &zipError);
    if (!archive) {
        zip_source_free(buffer.get()); // the reference the archive would have taken
        const std::string reason = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return failed(error, reason);
    }
    zip_error_fini(&zipError);
    for (const auto& [name, content] : parts) {
        zip_source_t* part = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!part || zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8) < 0) {
            if (part) zip_source_free(part);
            const std::string reason = zip_strerror(archive);
            zip_discard(archive);
            return failed(error, reason);
        }
    }
    if (zip_close(archive) < 0) {
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        return failed(error, reason);
    }

    zip_source_t* source = buffer.get();
    if (zip_source_open(source) < 0) return failed(error, zip_error_strerror(zip_source_error(source)));
    bytes.clear();
    if (zip_source_seek(source, 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(source);
        if (size > 0 && zip_source_seek(source, 0, SEEK_SET) == 0) {
            bytes.resize(size_t(size));
            if (zip_source_read(source, bytes.data(), zip_uint64_t(size)) != size) bytes.clear();
        }
    }
    zip_source_close(source);
    if (bytes.empty()) return failed(error, "the package is empty");
    return true;
}
