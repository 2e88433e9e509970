/*
 * Recognises what a script file is from its first bytes and turns it into text or paragraphs.
 * documentFormat is the gate: readScriptDocument and readAttributedParagraphs both call it first,
 * and it checks the size, looks for a signature and throws when the file fits no format. Plain
 * text is then decoded here, while RTF, Word 97 and PDF go to their own readers and zip packages
 * to a module looked up at run time. The steps share no state but the path, so each opens the file
 * afresh.
 */
#include "app/document/ScriptDocument.h"

#include "app/document/OutsideText.h"
#include "app/document/PDFReader.h"
#include "app/document/ReaderModules.h"
#include "app/document/RtfReader.h"
#include "app/document/Word97Reader.h"

#include "engine/Import.h"
#include "engine/Text.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lumetra {

namespace {

enum class Signature { None, Zip, Rtf, Ole, Pdf };

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// At most `limit` bytes from the start of the file.
std::string readBytes(const std::filesystem::path& path, size_t limit)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw documentError::unreadable(path, std::strerror(errno));
    std::string bytes;
    char buffer[64 * 1024];
    // Each read asks for no more than is left of `limit`. With a limit of 1024, a 300-byte file
    // gives 300 bytes, then 0, and the loop ends.
    while (bytes.size() < limit) {
        const size_t count = std::fread(buffer, 1, std::min(sizeof buffer, limit - bytes.size()), file.get());
        if (count == 0) break;
        bytes.append(buffer, count);
    }
    // fread returns a short count both at the end of the file and on an error. Without this test a
    // failed read would pass for a shorter file.
    if (std::ferror(file.get())) throw documentError::unreadable(path, std::strerror(errno));
    return bytes;
}

// PDF is tried last, so a zip or RTF file with "%PDF-" somewhere in its head keeps its own format.
// A head shorter than a signature simply does not match it.
Signature signatureOf(std::string_view head, bool pdfAnywhere)
{
    using namespace std::string_view_literals;
    if (head.starts_with("PK\x03\x04"sv)) return Signature::Zip;
    if (head.starts_with("{\\rtf"sv)) return Signature::Rtf;
    if (head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return Signature::Ole;
    // Readers of PDF accept a header anywhere in the first kilobyte; a text file gets no such leeway.
    const size_t pdf = head.find("%PDF-"sv);
    if (pdf == 0 || (pdfAnywhere && pdf != std::string_view::npos && pdf < 1024)) return Signature::Pdf;
    return Signature::None;
}

// The extension without its dot, so "Play.DOCX" gives "docx", and empty when there is none. Only
// ASCII letters are lowered, whatever the locale.
std::string lowerExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return extension;
}

// Word 2007 documents saved with a password are OLE compound files holding an encrypted package.
bool isEncryptedWordPackage(const std::filesystem::path& path)
{
    static const std::u16string marker = u"EncryptedPackage";
    std::string pattern;
    // Names in a compound file are stored as UTF-16, low byte first, so 'E' is searched for as 45
    // 00 and the 16 letters make a 32-byte pattern. The initializer list keeps the zero bytes.
    for (char16_t c : marker) pattern += {char(c & 0xFF), char(c >> 8)};
    // As much as a package's part may unpack to (app/modules/ZipArchive.h).
    return readBytes(path, size_t(64) << 20).find(pattern) != std::string::npos;
}

// The module that reads Word and OpenDocument packages; refuses the file when it is missing. The
// extension names the reader the operator expects.
template <class Entry>
Entry packagesEntry(const std::filesystem::path& path, const char* symbol)
{
    // The cast is unchecked: `Entry` must be the exact type of the function behind `symbol`, so
    // the two have to change together.
    const auto entry = reinterpret_cast<Entry>(readerModules::entry(readerModules::packagesModule, symbol));
    if (!entry) throw documentError::readerMissing(path, lowerExtension(path) == "odt" ? "OpenDocument" : "Word");
    return entry;
}

readerModules::PackageKind packageKind(const std::filesystem::path& path)
{
    const auto kindOf = packagesEntry<readerModules::PackageKindOf>(path, readerModules::packageKindEntry);
    readerModules::PackageKind kind{};
    std::string error;
    // The module reports failure by returning false and filling `error`; that text becomes the
    // exception's message unchanged.
    if (!kindOf(path.c_str(), kind, error)) throw DocumentError(error);
    return kind;
}

std::vector<Paragraph> readPackage(const std::filesystem::path& path, readerModules::PackageKind kind)
{
    const auto read = packagesEntry<readerModules::ReadPackage>(path, readerModules::readPackageEntry);
    std::vector<Paragraph> paragraphs;
    std::string error;
    // Paragraphs already collected when the module fails are dropped with the throw.
    if (!read(path.c_str(), kind, paragraphs, error)) throw DocumentError(error);
    return paragraphs;
}

// Bytes 0x80-0x9F of Windows-1252; the five it leaves undefined keep their Latin-1 meaning.
constexpr std::array<char16_t, 32> windows1252High = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

std::u16string decodeWindows1252(std::string_view bytes)
{
    std::u16string result;
    result.reserve(bytes.size());
    // The byte must be unsigned: 0x93 then takes entry 0x13 of the table, U+201C. As a negative
    // char it would miss the range test and widen to a wrong unit.
    for (unsigned char byte : bytes)
        result += (byte >= 0x80 && byte <= 0x9F) ? windows1252High[byte - 0x80] : char16_t(byte);
    return result;
}

std::u16string decodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2 + 1);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = char16_t(static_cast<unsigned char>(bytes[i]));
        const auto second = char16_t(static_cast<unsigned char>(bytes[i + 1]));
        // The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
        units += bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
    // An odd last byte is half a unit; it shows as a replacement character instead of vanishing.
    if (bytes.size() % 2) units += u'\uFFFD';
    // A surrogate without its partner becomes a replacement character, as in UTF-8.
    std::u16string result;
    result.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        // D83D DE00 is copied as a pair and both units are consumed. D83D followed by 'A' gives
        // U+FFFD, and the 'A' is then handled by itself.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            result += c;
            result += units[++i];
        } else {
            result += (c >= 0xD800 && c <= 0xDFFF) ? u'\uFFFD' : c;
        }
    }
    return result;
}

} // namespace

std::string readPlainBytes(const std::filesystem::path& path)
{
    requireScriptFileSize(path);
    // A file that grew since is cut off rather than read on without end.
    std::string bytes = readBytes(path, maxScriptFileBytes + 1);
    // The one byte asked for beyond the limit tells a file that has outgrown it from one that fits
    // exactly.
    if (bytes.size() > maxScriptFileBytes) throw documentError::fileTooLarge(path, maxScriptFileMegabytes);
    return bytes;
}

std::u16string readScriptDocument(const std::filesystem::path& path)
{
    switch (documentFormat(path)) {
    case DocumentFormat::PlainText:
        return importOwnedPlainText(readPlainText(path));
    case DocumentFormat::Pdf:
        return importParagraphs(readPDFLines(path));
    case DocumentFormat::Word:
    case DocumentFormat::OpenDocument:
    case DocumentFormat::Rtf:
    case DocumentFormat::Word97:
        break;
    }
    // The four rich formats share this path, which determines the format a second time.
    return importParagraphs(readAttributedParagraphs(path));
}

void requireScriptFileSize(const std::filesystem::path& path)
{
    // The error_code overload keeps a file system failure from escaping as anything but a
    // DocumentError.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) throw documentError::unreadable(path, error.message());
    if (size > maxScriptFileBytes) throw documentError::fileTooLarge(path, maxScriptFileMegabytes);
}

DocumentFormat documentFormat(const std::filesystem::path& path)
{
    requireScriptFileSize(path);
    const std::string extension = lowerExtension(path);
    const bool rich = extension == "docx" || extension == "doc" || extension == "rtf" || extension == "odt";
    const bool pdf = extension == "pdf";
    switch (signatureOf(readBytes(path, 1024), pdf)) {
    case Signature::None:
        // The extension matters only without a signature: an empty .txt is plain text, an empty
        // .docx is refused. With one, the bytes win, so RTF named .txt is still read as RTF.
        if (rich || pdf) throw documentError::wrongFormat(path);
        return DocumentFormat::PlainText;
    case Signature::Rtf:
        return DocumentFormat::Rtf;
    case Signature::Pdf:
        return DocumentFormat::Pdf;
    case Signature::Ole:
        // Encrypted packages and Word 97 files share the same signature, so this test has to come
        // before the Word 97 answer.
        if (isEncryptedWordPackage(path)) throw documentError::encrypted(path);
        return DocumentFormat::Word97;
    case Signature::Zip: {
        switch (packageKind(path)) {
        case readerModules::PackageKind::word: return DocumentFormat::Word;
        case readerModules::PackageKind::openDocument: return DocumentFormat::OpenDocument;
        case readerModules::PackageKind::neither: break;
        }
        // A zip that is neither kind is refused under any extension, never read as text.
        throw documentError::wrongFormat(path);
    }
    }
    throw documentError::wrongFormat(path);
}

std::vector<std::string> importableContentTypes()
{
    return {
        "text/x-fountain",
        "text/plain",
        "application/rtf",
        "application/pdf",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
        "application/msword",
        "application/vnd.oasis.opendocument.text",
    };
}

std::vector<Paragraph> readAttributedParagraphs(const std::filesystem::path& path)
{
    switch (documentFormat(path)) {
    case DocumentFormat::Word:
        return readPackage(path, readerModules::PackageKind::word);
    case DocumentFormat::OpenDocument:
        return readPackage(path, readerModules::PackageKind::openDocument);
    case DocumentFormat::Rtf:
        return readRtfParagraphs(readPlainBytes(path), path);
    case DocumentFormat::Word97:
        return readWord97Paragraphs(path);
    case DocumentFormat::Pdf:
    case DocumentFormat::PlainText:
        // Formats without attributed paragraphs fall through to the refusal below.
        break;
    }
    throw documentError::wrongFormat(path);
}

std::u16string readPlainText(const std::filesystem::path& path) { return decodePlainText(readPlainBytes(path)); }

namespace {

// The order matters: a byte-order mark settles the encoding, then valid UTF-8 is preferred, and
// Windows-1252 comes last because it accepts any bytes. "caf" followed by a lone E9 is not valid
// UTF-8 and so becomes "café".
std::u16string decoded(std::string_view bytes)
{
    using namespace std::string_view_literals;
    if (bytes.starts_with("\xEF\xBB\xBF"sv)) return text::fromUtf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"sv)) return decodeUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"sv)) return decodeUtf16(bytes.substr(2), true);
    if (text::isValidUtf8(bytes)) return text::fromUtf8(bytes);
    return decodeWindows1252(bytes);
}

} // namespace

std::u16string decodePlainText(std::string_view bytes)
{
    std::u16string text = decoded(bytes);
    // Done on decoded units, so one call serves every encoding; in raw UTF-16 the zero halves of
    // ordinary letters would look like controls.
    dropControls(text);
    return text;
}

} // namespace lumetra
