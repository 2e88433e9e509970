#pragma once

// Why a script document could not be read, in words the operator can act on.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace lumetra {

// A failure to read a script document; what() is the user-facing message (UTF-8).
struct DocumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace documentError {

// The file cannot be opened or read at all (missing, no permission, I/O error).
DocumentError unreadable(const std::filesystem::path& path, const std::string& reason);
// The bytes are not the format the file claims, or are damaged.
DocumentError wrongFormat(const std::filesystem::path& path);
// The reader of the file's format (`format`: "PDF", "Word 97") is missing from this installation or
// belongs to another version of it.
DocumentError readerMissing(const std::filesystem::path& path, const std::string& format);
// The document is protected with a password.
DocumentError encrypted(const std::filesystem::path& path);
// A part of the document unpacks to more than the reader accepts (a zip bomb looks like this).
DocumentError tooLarge(const std::filesystem::path& path);
// The file itself is larger than any play; `limitMegabytes` is the limit it passed.
DocumentError fileTooLarge(const std::filesystem::path& path, unsigned long long limitMegabytes);

// The script would make more titles than the `limit` an import may make. Cutting stops once the
// limit is passed, so the play's whole count is not known.
DocumentError tooManyTitles(const std::string& name, size_t limit);

// The same error naming the file `name` where it named the file at `path`: a reader given a
// private copy reports the file the operator chose.
DocumentError renamed(const DocumentError& error, const std::filesystem::path& path, const std::string& name);

} // namespace documentError
} // namespace lumetra
