#pragma once

// Read-only access to the parts of a zip package (Word and OpenDocument files), with every part
// capped in size: a document comes from outside and a few kilobytes can unpack to gigabytes.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

struct zip;

namespace lumetra {

class ZipArchive {
public:
    // The most a single part may unpack to.
    static constexpr size_t maxPartSize = size_t(64) << 20;

    // Throws DocumentError when the file cannot be read or is not a zip archive.
    explicit ZipArchive(const std::filesystem::path& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool contains(const std::string& name) const;
    // The unpacked bytes of a part, or nothing when the archive has no such part. Throws
    // DocumentError when the part is encrypted, damaged or larger than `cap`.
    std::optional<std::string> read(const std::string& name, size_t cap = maxPartSize) const;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    ::zip* archive_ = nullptr;
};

} // namespace lumetra
