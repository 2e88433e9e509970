/*
 * Checks how script files are read, from the choice of format to the imported text, with small
 * files built in temporary folders and fixture documents. readAttributedParagraphs or
 * decodePlainText yields the content, and readScriptDocument must give the same text as passing
 * that content to importParagraphs or importPlainText. Failures surface as DocumentError, whose
 * message errorOf turns into a string to compare. The last test redirects the lookup of reader
 * modules for the whole process, so it has to put it back before any other test reads a file.
 */
#include "app/document/LanguageDetection.h"
#include "app/document/ReaderModules.h"
#include "app/document/ScriptDocument.h"
#include "app/editor/SpellChecker.h"
#include "app/exchange/DocxWriter.h"
#include "app/updates/BuildSettings.h"

#include "tests/document/DocumentFixtures.h"
#include "tests/support/Probe.h"

#include "engine/Import.h"
#include "engine/Text.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>

namespace lumetra {
namespace {

using namespace std::string_literals;
using testing::TempFolder;

Paragraph paragraph(const std::string& text, bool isDirection = false) { return {utf16(text), isDirection, u""}; }

// What a document read that failed said, or "" when it did not fail.
template <typename F> std::string errorOf(F&& read)
{
    try {
        read();
    } catch (const DocumentError& e) {
        // Only DocumentError is turned into text. An exception of another type escapes and fails
        // the test, so a reader that leaks a library's own exception is noticed.
        return e.what();
    }
    return {};
}

// The eight bytes that begin every OLE compound file. Word 97 documents and password-protected
// Word 2007 files both start with them, so the signature alone does not settle which of the two a
// file is.
const std::string oleSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s;

TEST(ScriptDocument, ChoosesTheReaderByExtensionAndContent)
{
    TempFolder folder;
    const auto word = testing::wordPackage("<w:p/>");
    const auto odt = testing::openDocumentPackage("<text:p/>");
    // These files hold little more than what recognition needs. Being recognised does not mean
    // being readable: a PDF with nothing but its header line is accepted here, while a similar one
    // is refused when it is actually read. The signature and 504 zeros make 512 bytes, the size of
    // an OLE header.
    const struct {
        std::filesystem::path path;
        DocumentFormat format;
    } cases[] = {
        {folder.zip("Upper.DOCX", word), DocumentFormat::Word},
        {folder.zip("play.odt", odt), DocumentFormat::OpenDocument},
        {folder.file("play.txt", "HAMLET\nWords."), DocumentFormat::PlainText},
        {folder.file("play.fountain", "INT. HOUSE"), DocumentFormat::PlainText},
        {folder.file("noextension", "Text"), DocumentFormat::PlainText},
        {folder.file("empty.txt", ""), DocumentFormat::PlainText},
        {folder.file("play.rtf", "{\\rtf1\\ansi Hello}"), DocumentFormat::Rtf},
        {folder.file("play.doc", oleSignature + std::string(504, '\0')), DocumentFormat::Word97},
        {folder.file("play.pdf", "%PDF-1.4\n"), DocumentFormat::Pdf},
        // Mislabelled files are read as what they are.
        {folder.zip("really-odt.docx", odt), DocumentFormat::OpenDocument},
        {folder.zip("really-docx.doc", word), DocumentFormat::Word},
        {folder.file("really-rtf.txt", "{\\rtf1 Hi}"), DocumentFormat::Rtf},
        {folder.zip("really-docx.txt", word), DocumentFormat::Word},
    };
    for (const auto& c : cases) EXPECT_EQ(documentFormat(c.path), c.format) << c.path.filename();
}

TEST(ScriptDocument, RefusesWhatItCannotReadWithAClearMessage)
{
    TempFolder folder;
    const std::string wrongFormat = "couldn\u2019t be opened because it isn\u2019t in the correct format.";
    auto truncated = testing::wordPackage("<w:p/>");
    const auto damaged = folder.zip("damaged.docx", truncated);
    // A zip keeps its central directory at the end, so cutting off the second half leaves entries
    // that can no longer be listed.
    std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) / 2);
    // The package itself is sound; only the paragraph element inside it is never closed, so the
    // failure has to come from the XML.
    auto badXml = testing::wordPackage("<w:p>");
    // Whole messages are compared, so the file name in them is checked too. The two OLE files
    // differ in what follows the signature: locked.docx holds the stream name EncryptedPackage in
    // UTF-16, with a zero byte after each letter, and gets the password message, while the bare
    // signature in play.doc counts as a wrong format.
    const struct {
        std::filesystem::path path;
        std::string message;
    } cases[] = {
        {folder.file("text.docx", "Just text"), "The file \u201Ctext.docx\u201D " + wrongFormat},
        {folder.file("text.pdf", "Just text"), "The file \u201Ctext.pdf\u201D " + wrongFormat},
        {damaged, "The file \u201Cdamaged.docx\u201D " + wrongFormat},
        {folder.zip("other.docx", {{"readme.txt", "hello"}}), "The file \u201Cother.docx\u201D " + wrongFormat},
        {folder.zip("badxml.docx", badXml), "The file \u201Cbadxml.docx\u201D " + wrongFormat},
        {folder.path() / "missing.txt", "The file \u201Cmissing.txt\u201D couldn\u2019t be opened: No such file or directory."},
        {folder.file("cut.rtf", "{\\rtf1 Hi"), "The file \u201Ccut.rtf\u201D " + wrongFormat},
        {folder.file("play.doc", oleSignature), "The file \u201Cplay.doc\u201D " + wrongFormat},
        // A Word 2007 file saved with a password is an OLE file holding the encrypted package.
        {folder.file("locked.docx", oleSignature + "....E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0"s),
         "The file \u201Clocked.docx\u201D is protected with a password. Save it without a password and import it again."},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf([&] { readAttributedParagraphs(c.path); }), c.message) << c.path.filename();
    // A folder can't be read as text. Only the presence of a message is checked, not its wording.
    EXPECT_NE(errorOf([&] { readPlainText(folder.path()); }), "");
}

TEST(ScriptDocument, DamagedWord97FilesAreRefusedNotCrashedOn)
{
    // Each crashed libwv, and the application with it: one byte changed in a real document.
    const struct {
        const char* fixture;
        // Position in the fixture of the structure named beside each case. It holds for these
        // exact files: if play.doc or fields.doc is saved again, the offsets have to be found
        // anew.
        size_t offset;
        // A std::string rather than a character pointer, because one case consists of four zero
        // bytes and would otherwise be empty.
        std::string bytes;
    } cases[] = {
        {"play.doc", 5381, "\xFF"},             // paragraph bin table far outside the table stream
        {"fields.doc", 2932, "\xC4"},           // paragraph bin table running past the text
        {"fields.doc", 4678, "\0\0\0\0"s},      // empty paragraph bin table
    };
    TempFolder folder;
    const std::string wrongFormat = "The file \u201Cdamaged.doc\u201D couldn\u2019t be opened because it isn\u2019t in the correct format.";
    for (const auto& c : cases) {
        std::string bytes = testing::readFile(testing::testData(std::string("documents/") + c.fixture));
        // As many bytes are replaced as are put in, so the file keeps its size and everything
        // after the damage stays where it was.
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        EXPECT_EQ(errorOf([&] { readAttributedParagraphs(folder.file("damaged.doc", bytes)); }), wrongFormat)
            << c.fixture << " at " << c.offset;
    }
}

TEST(ScriptDocument, RefusesEncryptedPackages)
{
    TempFolder folder;
    const std::string encrypted = "is protected with a password";
    // The third argument encrypts the zip entries with a password, so here the encryption shows in
    // the package itself.
    EXPECT_NE(errorOf([&] { readAttributedParagraphs(folder.zip("aes.docx", testing::wordPackage("<w:p/>"), "secret")); })
                  .find(encrypted),
              std::string::npos);
    auto odt = testing::openDocumentPackage("<text:p/>");
    // OpenDocument declares encryption in its manifest instead. An encryption-data element under
    // content.xml must be enough for the refusal, although no password was given for the zip
    // entries.
    odt.emplace_back("META-INF/manifest.xml",
                     R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
                     R"(<manifest:file-entry manifest:full-path="content.xml"><manifest:encryption-data/></manifest:file-entry></manifest:manifest>)");
    EXPECT_NE(errorOf([&] { readAttributedParagraphs(folder.zip("locked.odt", odt)); }).find(encrypted), std::string::npos);
}

TEST(ScriptDocument, RefusesAZipBomb)
{
    TempFolder folder;
    auto entries = testing::wordPackage("");
    // 65 << 20 is 65 MB, just over the 64 MB limit in the message. The index depends on the order
    // in which wordPackage lists its entries.
    entries[2].second = std::string(65 << 20, ' '); // a few kilobytes once deflated
    const auto bomb = folder.zip("bomb.docx", entries);
    // Makes sure the packed file is under 1 MB, so the refusal can only come from the unpacked
    // size and not from the limit on the file itself.
    EXPECT_LT(std::filesystem::file_size(bomb), 1u << 20);
    EXPECT_EQ(errorOf([&] { readAttributedParagraphs(bomb); }),
              "The file \u201Cbomb.docx\u201D couldn\u2019t be opened because its text unpacks to more than 64 MB.");
}

// A 200 MB file opened as text took over 4 GB: a file above the limit is refused before it is
// read, in every format, with the limit in the message.
TEST(ScriptDocument, RefusesFilesLargerThanAnyPlay)
{
    TempFolder folder;
    for (const char* name : {"huge.txt", "huge.fountain", "huge.rtf", "huge.docx", "huge.pdf", "huge.doc"}) {
        const auto file = folder.file(name, "{\\rtf1 ");
        // One byte over the limit is the smallest size that must be refused. All six files begin
        // with the same unfinished RTF group, so the size message has to come ahead of any
        // complaint about the contents.
        std::filesystem::resize_file(file, maxScriptFileBytes + 1); // sparse: no disk taken
        const std::string message = std::string("The file \u201C") + name
                                    + "\u201D couldn\u2019t be opened because it is larger than 50 MB, far more than any play.";
        EXPECT_EQ(errorOf([&] { readScriptDocument(file); }), message);
    }
}

TEST(ScriptDocument, SurvivesHostileNesting)
{
    // 5000 pairs give 10,000 nested elements, all properly closed, so only the depth can be the
    // reason for refusal. A reader that followed them by unbounded recursion could overflow the
    // stack and take the test program down instead of returning a message.
    std::string body;
    for (int i = 0; i < 5000; ++i) body += "<w:sdt><w:sdtContent>";
    for (int i = 0; i < 5000; ++i) body += "</w:sdtContent></w:sdt>";
    TempFolder folder;
    EXPECT_NE(errorOf([&] { readAttributedParagraphs(folder.zip("deep.docx", testing::wordPackage(body))); }), "");
}

TEST(ScriptDocument, DecodesPlainText)
{
    // A byte order mark selects UTF-8 or UTF-16 and is dropped from the text. In the little-endian
    // case, the last two units are D83D and DF00, which pair up as U+1F700. The big-endian case
    // ends on D83D alone and the next one on half a unit; each leftover becomes one U+FFFD rather
    // than an error.
    const struct {
        // Several cases contain zero bytes, so they need the s suffix to keep their full length.
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D", u"Café “quoted”"},
        {"\xEF\xBB\xBFWith BOM", u"With BOM"},
        // Not UTF-8: Windows-1252, whose 0x80-0x9F are punctuation rather than control characters;
        // the few it leaves undefined are controls, and dropped as the others are.
        {"Caf\xE9 \x93quoted\x94 \x96 \x85\x80\x81", u"Café “quoted” – …€"},
        {"\xFF\xFEH\0\xE9\0=\xD8\x00\xDF"s, u"Hé\U0001F700"},
        {"\xFE\xFF\0H\0\xE9\xD8\x3D"s, u"Hé\uFFFD"},
        {"\xFF\xFEH\0!"s, u"H\uFFFD"},
        {"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodePlainText(c.bytes), c.text) << c.bytes;

    TempFolder folder;
    // C0 can't occur in UTF-8, so the whole file is taken as Windows-1252, where C0 is À and F4 is
    // ô.
    EXPECT_EQ(readPlainText(folder.file("latin.txt", "\xC0 bient\xF4t")), u"À bientôt");
}

TEST(ScriptDocument, ListsImportableTypesAndDeclaresOurOwn)
{
    // The vectors are compared element by element, so the order of the types is checked as well.
    EXPECT_EQ(importableContentTypes(),
              (std::vector<std::string>{"text/x-fountain", "text/plain", "application/rtf", "application/pdf",
                                        "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                                        "application/msword", "application/vnd.oasis.opendocument.text"}));

    pugi::xml_document declaration;
    ASSERT_TRUE(declaration.load_file(LUMETRA_TEST_DATA "/../../app/resources/lumetra-mime.xml"));
    std::map<std::string, std::string> globs;
    // pugixml returns empty strings for a missing node or attribute, so a type without a glob
    // shows up as an empty pattern in the comparison below instead of crashing the test.
    for (pugi::xml_node type : declaration.child("mime-info").children("mime-type"))
        globs[type.attribute("type").value()] = type.child("glob").attribute("pattern").value();
    // The map is compared whole: declaring a further type in the resource file makes this fail
    // until it is listed here.
    EXPECT_EQ(globs, (std::map<std::string, std::string>{{"application/x-lumetra-project", "*.lumetra"},
                                                         {"text/x-fountain", "*.fountain"}}));
}

TEST(ScriptDocument, HandsParagraphsOrTextToTheImport)
{
    TempFolder folder;
    const auto docx = testing::testData("documents/play.docx");
    // The expected text comes from running the two steps by hand, so this checks only how they are
    // joined. A change in the import rules affects both sides alike.
    EXPECT_EQ(readScriptDocument(docx), importParagraphs(readAttributedParagraphs(docx)));
    // The quotation marks are Windows-1252 bytes, so the text must pass through decodePlainText
    // before the import; handing over the raw bytes would give a different result.
    const std::string play = "MARIANNE\n\x93Where\x94 have you been?\n\nJULIEN\nIn the garden.\n";
    EXPECT_EQ(readScriptDocument(folder.file("play.fountain", play)), importPlainText(decodePlainText(play)));
    const auto rtf = folder.file("play.rtf", "{\\rtf1 MARIANNE\\par Where have you been?\\par}");
    EXPECT_EQ(readScriptDocument(rtf), importParagraphs(readAttributedParagraphs(rtf)));
    EXPECT_EQ(errorOf([&] { readScriptDocument(folder.file("cut.pdf", "%PDF-1.7\n")); }),
              "The file \u201Ccut.pdf\u201D couldn\u2019t be opened because it isn\u2019t in the correct format.");
}

// play.docx, play.odt, play.doc and play.rtf were written by a word processor from play.fodt (same
// folder): headings, styles, a footnote, a table, tracked changes, a line break.
TEST(ScriptDocument, ReadsFilesWrittenByAWordProcessor)
{
    // One list serves all four formats, so the readers have to agree with each other. Empty
    // paragraphs are kept, each table cell is a paragraph of its own, row by row, and the footnote
    // leaves no trace. Only paragraphs entirely in italics carry the direction flag.
    const std::vector<Paragraph> expected = {
        paragraph("ACT ONE"), paragraph(""), paragraph("MARIANNE"), paragraph("Where have you been?"), paragraph(""),
        paragraph("Enters slowly, carrying a lamp.", true), paragraph(""), paragraph("JULIEN"),
        paragraph("I was in the garden with your mother."), paragraph("He laughs and leaves.", true),
        paragraph("Kept text added"), paragraph("A1"), paragraph("B1"), paragraph("A2"), paragraph("B2"),
        paragraph("Ça, c’est « fin »."),
    };
    EXPECT_EQ(readAttributedParagraphs(testing::testData("documents/play.docx")), expected);
    EXPECT_EQ(readAttributedParagraphs(testing::testData("documents/play.odt")), expected);
    EXPECT_EQ(readAttributedParagraphs(testing::testData("documents/play.doc")), expected);
    EXPECT_EQ(readAttributedParagraphs(testing::testData("documents/play.rtf")), expected);
}

// fields.doc and fields.rtf come from fields.fodt: a header with a page number, a footer, a link,
// a page-number field in the text and non-Latin scripts.
TEST(ScriptDocument, LeavesOutHeadersAndFieldInstructions)
{
    // The field's stored result stays in the text, which is where the 1 in the second paragraph
    // comes from. The link keeps its visible words and loses its address. The third paragraph
    // mixes Cyrillic, Greek and Japanese.
    const std::vector<Paragraph> expected = {paragraph("Visit the site today."), paragraph("Page 1 of the script."),
                                             paragraph("Привет, Ελλάδα — 日本語")};
    EXPECT_EQ(readAttributedParagraphs(testing::testData("documents/fields.doc")), expected);
    EXPECT_EQ(readAttributedParagraphs(testing::testData("documents/fields.rtf")), expected);
}

TEST(ScriptDocument, RefusesDamagedAndLockedWord97Files)
{
    TempFolder folder;
    const std::string doc = testing::readFile(testing::testData("documents/fields.doc"));
    // The flag in the file information block that marks an encrypted document.
    std::string locked = doc;
    // The block begins with the number A5EC, stored low byte first. It is searched for because its
    // place depends on how the OLE file lays out its streams.
    const size_t fib = locked.find("\xEC\xA5"s);
    // Without this stop, a failed search would go on unnoticed: npos + 0x0B wraps round to 10, and
    // the line below would alter the OLE header instead.
    ASSERT_NE(fib, std::string::npos);
    // The 16-bit flags start at 0x0A, low byte first, so bit 8, the encryption flag, is the lowest
    // bit of byte 0x0B. The OR leaves the neighbouring flags as they were.
    locked[fib + 0x0B] = char(locked[fib + 0x0B] | 0x01);
    const std::string wrongFormat = "couldn\u2019t be opened because it isn\u2019t in the correct format.";
    // The cuts range from half the file to its last 512 bytes: a small loss at the end must be
    // refused too, not read as a shorter play.
    const struct {
        std::string name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"locked.doc", locked, "is protected with a password. Save it without a password and import it again."},
        {"half.doc", doc.substr(0, doc.size() / 2), wrongFormat},
        {"nearly.doc", doc.substr(0, doc.size() - 512), wrongFormat},
        {"empty.doc", oleSignature + std::string(4096, '\0'), wrongFormat},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { readAttributedParagraphs(folder.file(c.name, c.bytes)); }),
                  "The file \u201C" + c.name + "\u201D " + c.message)
            << c.name;
}

// PDF, Word 97, Word and OpenDocument are read, Word written, languages recognised and spelling
// checked by modules that an installation could lack, have damaged, or hold from another build (an
// update installed while the application runs): their files are refused with a message, the Word
// export fails with one, a language goes unrecognised and nothing is flagged, the other formats
// still read, and a module found again is used again.
TEST(ScriptDocument, WithoutItsReaderModuleAFormatIsRefusedClearly)
{
    // Taken before the lookup is redirected, so that the copies made below come from the real
    // modules.
    const std::filesystem::path installed = readerModules::folder();
    // The destructor restores the lookup even when an ASSERT returns early or an exception leaves
    // the test; otherwise later tests in the same process would search the wrong folder.
    struct LookBesideTheBinaryAgain {
        ~LookBesideTheBinaryAgain() { readerModules::lookInFolderForTesting({}); }
    } restore;
    const auto pdf = testing::testData("documents/play.pdf");
    const auto doc = testing::testData("documents/play.doc");
    const auto docx = testing::testData("documents/play.docx");
    const auto odt = testing::testData("documents/play.odt");
    const auto rtf = testing::testData("documents/play.rtf");
    const std::u16string french = u"Le matin, nous sommes allés au marché pour acheter du pain et des fromages.";
    const auto texts = [&] {
        return std::vector<std::u16string>{readScriptDocument(pdf), readScriptDocument(doc), readScriptDocument(docx),
                                           readScriptDocument(odt)};
    };
    const std::vector<std::u16string> installedTexts = texts();
    // Makes sure the baseline holds real text. Otherwise the comparison at the end could succeed
    // on two sets of empty strings.
    for (const std::u16string& text : installedTexts) ASSERT_NE(text.find(u"MARIANNE"), std::u16string::npos);
    ASSERT_EQ(dominantLanguage(french), u"fr");
    // A new checker is made at each call, so the answer does not come from one built while the
    // modules were in place.
    const auto flagged = [] {
        SpellChecker checker({LUMETRA_TEST_DATA "/hunspell"});
        return checker.hasSpellingIssue(u"Good nihgt", u"en", {});
    };
    ASSERT_TRUE(flagged());
    ASSERT_NO_THROW(docx::package({{u"Good night"}}));

    // The module's bytes with its build's name changed, as another build's would be.
    const auto ofAnotherBuild = [&](const char* module) {
        std::string bytes = testing::readFile((installed / module).string());
        const std::string build = buildSettings::version().toStdString();
        std::string other = build;
        // Only the last character changes, so the length stays the same and nothing else in the
        // library moves: a version ending in 3 then ends in 0, and one ending in 0 ends in 1. The
        // version must not be empty, as back() needs a character.
        other.back() = other.back() == '0' ? '1' : '0';
        size_t replaced = 0;
        for (size_t at = bytes.find(build); at != std::string::npos; at = bytes.find(build, at + 1), ++replaced)
            bytes.replace(at, build.size(), other);
        // If the version were not found in the module, the copy would be identical to the
        // installed one and the case would prove nothing.
        EXPECT_GT(replaced, 0u);
        return bytes;
    };
    const auto copy = [&](const char* from) { return testing::readFile((installed / from).string()); };
    const char* const modules[] = {readerModules::pdfModule, readerModules::word97Module, readerModules::packagesModule,
                                   readerModules::languageModule, readerModules::spellingModule};
    const size_t count = std::size(modules);
    // The cases go from no file at all to a real library with only its version altered. In the
    // third, each module gets the bytes of the next one in the list and the last gets those of the
    // first, so a library that loads but is the wrong one has to be noticed.
    const struct {
        const char* what;
        std::function<std::optional<std::string>(size_t)> module; // the bytes of modules[i]; nothing: no file
    } cases[] = {
        {"no modules", [](size_t) { return std::nullopt; }},
        {"files that are no libraries",
         [](size_t i) {
             // Odd positions get the ELF signature followed by zeros, which passes a glance at the
             // first bytes but can't be loaded. The literal is split because E is a hexadecimal
             // digit and would otherwise become part of the escape.
             return i % 2 ? std::string("\x7F" "ELF", 4) + std::string(4096, '\0') : std::string("not a library");
         }},
        {"each module under another's name", [&](size_t i) { return copy(modules[(i + 1) % count]); }},
        {"modules of another build", [&](size_t i) { return ofAnotherBuild(modules[i]); }},
    };
    const auto missing = [](const std::string& name, const std::string& format) {
        return "The file \u201C" + name + "\u201D couldn\u2019t be read because Lumetra\u2019s " + format +
               " reader is missing or belongs to another version. Restart Lumetra; if the file still can\u2019t be "
               "read, reinstall Lumetra.";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        for (size_t i = 0; i < count; ++i)
            if (const auto bytes = c.module(i)) folder.file(modules[i], *bytes);
        // Called once the folder is filled, so the first lookup already finds the files of this
        // case.
        readerModules::lookInFolderForTesting(folder.path());
        EXPECT_EQ(errorOf([&] { readScriptDocument(pdf); }), missing("play.pdf", "PDF"));
        EXPECT_EQ(errorOf([&] { readScriptDocument(doc); }), missing("play.doc", "Word 97"));
        EXPECT_EQ(errorOf([&] { readScriptDocument(docx); }), missing("play.docx", "Word"));
        EXPECT_EQ(errorOf([&] { readScriptDocument(odt); }), missing("play.odt", "OpenDocument"));
        // RTF needs none of these modules, so it must still read in every case.
        EXPECT_FALSE(readAttributedParagraphs(rtf).empty());
        // The export reports failure with its own exception type, which errorOf does not catch.
        try {
            docx::package({{u"Good night"}});
            ADD_FAILURE() << "the Word export was written";
        } catch (const docx::WriteError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The Word document could not be written: Lumetra\u2019s Word writer is missing or belongs to "
                      "another version. Restart Lumetra; if it still can\u2019t be written, reinstall Lumetra.");
        }
        // Language recognition and spelling give no error when their module is unusable: the
        // answer is simply no language and no issue, so the script stays usable.
        EXPECT_EQ(dominantLanguage(french), std::nullopt);
        EXPECT_FALSE(flagged());
    }
    // An empty path brings back the normal lookup; until then it still points at the folder of the
    // last case. The checks that follow show that earlier failures are not remembered.
    readerModules::lookInFolderForTesting({});
    EXPECT_EQ(texts(), installedTexts);
    EXPECT_EQ(dominantLanguage(french), u"fr");
    EXPECT_TRUE(flagged());
    TempFolder folder;
    // Writing a document and reading it back shows that both directions work again.
    const auto exported = readAttributedParagraphs(folder.file("export.docx", docx::package({{u"Good night"}})));
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].text, u"Good night");
}

} // namespace
} // namespace lumetra
