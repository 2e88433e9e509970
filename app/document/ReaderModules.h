#pragma once

// Readers of formats whose libraries are large (Poppler for PDF, libwv with libgsf and GLib for
// Word 97) are modules, loaded the first time a file of their format is read: the application
// does not load those libraries, and the dozens they bring, at every start. So are the language
// recogniser (CLD2 and its tables), the Word and OpenDocument packages (libzip with its compression
// and crypto libraries, pugixml) and the spell checker (Hunspell), loaded when first used. The
// types here cross the module's edge; they hold nothing of the libraries.
//
// The modules sit in lib/<arch>/lumetra beside the binary's own folder (bin/ when installed); the
// build tree keeps the same layout for the programs it builds.

#include "engine/Paragraph.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetra::readerModules {

// One text box of a PDF page as Poppler lays it out: turned by the page's rotation, y downwards,
// from the top-left corner of the crop box.
struct PopplerBox {
    std::string utf8;
    int rotation = 0; // quarter turns
    double left = 0, top = 0, right = 0, bottom = 0;
    bool hasFont = false;
    std::string fontName;
    double size = 0;
    bool spaceAfter = false;
};

struct PopplerPage {
    // Left, top, right, bottom as Poppler gives them.
    double media[4] = {};
    double crop[4] = {};
    int quarterTurns = 0; // the page's own orientation, clockwise
    std::vector<PopplerBox> boxes;
};

enum class Outcome : int { read, damaged, locked };

// The pages of the PDF held in `bytes`.
using ReadPDF = Outcome (*)(const std::string& bytes, std::vector<PopplerPage>& pages);
inline constexpr const char* pdfModule = "lumetra-pdf.so";
inline constexpr const char* pdfEntry = "lumetraReadPDF";

// What a Word 97 document's main text holds, in order: runs of text, each italic or not, and the
// ends of paragraphs, each kept (a paragraph of the main text) or dropped (the mark that ends a
// table row).
struct WordPiece {
    enum class Kind : uint8_t { text, keep, drop };
    Kind kind = Kind::text;
    bool italic = false;
    std::u16string text;
};

using ReadWord97 = Outcome (*)(const char* path, std::vector<WordPiece>& pieces);
inline constexpr const char* word97Module = "lumetra-word97.so";
inline constexpr const char* word97Entry = "lumetraReadWord97";

// The language code CLD2 gives the UTF-8 text's dominant language; false when it recognises none.
using DominantLanguage = bool (*)(const std::string& utf8, std::string& code);
inline constexpr const char* languageModule = "lumetra-language.so";
inline constexpr const char* languageEntry = "lumetraDominantLanguage";

// Word (.docx) and OpenDocument (.odt) packages. The readers' errors come back as their messages
// (DocumentError's what()), each entry answering false.
enum class PackageKind : int { word, openDocument, neither };
// Which of the two the zip file at `path` is.
using PackageKindOf = bool (*)(const char* path, PackageKind& kind, std::string& error);
// The paragraphs of the package at `path`, of the kind found.
using ReadPackage = bool (*)(const char* path, PackageKind kind, std::vector<Paragraph>& paragraphs,
                             std::string& error);
// A zip archive holding `parts` (name, bytes) deflated, in order.
using PackagePart = std::pair<std::string, std::string_view>;
using PackParts = bool (*)(const std::vector<PackagePart>& parts, std::string& bytes, std::string& error);
inline constexpr const char* packagesModule = "lumetra-packages.so";
inline constexpr const char* packageKindEntry = "lumetraPackageKind";
inline constexpr const char* readPackageEntry = "lumetraReadPackage";
inline constexpr const char* packPartsEntry = "lumetraPackParts";

// Hunspell's dictionaries: one opened from its .aff and .dic files (never nullptr; `encoding` is the
// one its words are written in), a word (in that encoding) looked up, a dictionary let go.
using OpenDictionary = void* (*)(const char* aff, const char* dic, std::string& encoding);
using Spell = bool (*)(void* dictionary, const std::string& word);
using CloseDictionary = void (*)(void* dictionary);
inline constexpr const char* spellingModule = "lumetra-spelling.so";
inline constexpr const char* openDictionaryEntry = "lumetraOpenDictionary";
inline constexpr const char* spellEntry = "lumetraSpell";
inline constexpr const char* closeDictionaryEntry = "lumetraCloseDictionary";

// The entry `symbol` of the module file `name`, loaded once and kept for the process's life;
// nullptr when the module is missing or cannot be loaded.
void* entry(const char* name, const char* symbol);

// The folder the modules are looked for in.
std::filesystem::path folder();

// Tests only: looks for the modules in `folder` from now on (empty: beside the binary again), as if
// the program had been installed without them or with damaged ones.
void lookInFolderForTesting(const std::filesystem::path& folder);

} // namespace lumetra::readerModules
