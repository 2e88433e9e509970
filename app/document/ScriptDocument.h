#pragma once

// Reading a script file chosen by the operator: the only place that touches the bytes of a
// script document. Stateless and thread-safe; every failure is a DocumentError whose message can
// be shown as it stands. Nothing is returned from a document that could not be read whole.

#include "app/document/DocumentError.h"

#include "engine/Paragraph.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

// No script file larger than this is read: the longest plays take a few megabytes even with
// pictures, and a file read whole takes a multiple of its size in memory.
constexpr unsigned long long maxScriptFileMegabytes = 50;
constexpr unsigned long long maxScriptFileBytes = maxScriptFileMegabytes << 20;

// Throws DocumentError when the file is larger than maxScriptFileBytes (or cannot be examined).
void requireScriptFileSize(const std::filesystem::path& path);

// The script text the engine's import makes of a script file. Throws DocumentError.
std::u16string readScriptDocument(const std::filesystem::path& path);

enum class DocumentFormat { PlainText, Word, OpenDocument, Rtf, Word97, Pdf };

// The reader for a file. The lower-cased extension chooses ("docx", "doc", "rtf", "odt" are rich
// documents, "pdf" is PDF, anything else is text), and the first bytes confirm it, so that a
// renamed file is read as what it is: a zip is Word or OpenDocument by its parts, "{\rtf" is RTF,
// an OLE compound file is Word 97, "%PDF-" is PDF. A file with a document's extension and none
// of these signatures is refused.
DocumentFormat documentFormat(const std::filesystem::path& path);

// The MIME types offered when choosing a script, most specific first.
std::vector<std::string> importableContentTypes();

// The paragraphs of a Word, OpenDocument, RTF or Word 97 document.
std::vector<Paragraph> readAttributedParagraphs(const std::filesystem::path& path);

// A text file: UTF-8 when the bytes are valid UTF-8, else Windows-1252; a byte-order mark for
// UTF-8 or UTF-16 decides instead, and is dropped.
std::u16string readPlainText(const std::filesystem::path& path);
// The file's bytes as they are.
std::string readPlainBytes(const std::filesystem::path& path);
std::u16string decodePlainText(std::string_view bytes);

} // namespace lumetra
