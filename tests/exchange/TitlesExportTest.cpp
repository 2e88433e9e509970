/*
 * Checks what an export of titles writes. The CSV, Fountain and Word texts are first compared as
 * strings built from exchangeProject(); exportTitles then writes files, which are read back by the
 * app's own readers and, where it is installed, by LibreOffice. The language list, the format
 * names and the options view, which supply the arguments of an export, are tested on the way. The
 * last test makes writing fail and checks that the old file survives.
 */
#include "app/document/ScriptDocument.h"
#include "app/modules/ZipArchive.h"
#include "app/exchange/DocxWriter.h"
#include "app/exchange/ExportChoice.h"
#include "app/exchange/ExportOptionsView.h"
#include "app/exchange/TitlesExchange.h"
#include "app/exchange/TitlesExport.h"
#include "engine/Text.h"

#include "ExchangeFixtures.h"
#include "tests/support/FullDisk.h"

#include <QComboBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>

namespace lumetra {
namespace {

using testing::exchangeProject;
using testing::title;

// Reads in binary, so that a file before and after a failed export can be compared byte for byte.
std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path tempPath(const QTemporaryDir& dir, const char* name)
{
    return std::filesystem::path(dir.filePath(QString::fromLatin1(name)).toStdString());
}

TEST(ExportLanguages, TheTitlesOwnTextFirstThenEveryAddedLanguage)
{
    Project project = exchangeProject();
    // The first value names the language and the second is what an export is given. It is nullopt
    // for the titles' own text, even when that language is known.
    EXPECT_EQ(exportLanguages(project), (std::vector<ExportLanguage>{{u"en", std::nullopt}, {u"fr", u"fr"}, {u"de", u"de"}}));
    // With no language set for the titles, the word "titles" takes the place of the code, as it
    // does in the CSV header.
    project.titlesLanguage.reset();
    project.languages.reset();
    EXPECT_EQ(exportLanguages(project), (std::vector<ExportLanguage>{{u"titles", std::nullopt}}));
    EXPECT_EQ(ExportOptionsView::languageEntry({u"titles", std::nullopt}, std::nullopt), "Language of the titles");
    EXPECT_EQ(ExportOptionsView::languageEntry({u"fr", u"fr"}, std::nullopt).isEmpty(), false);
}

TEST(ExportFormats, RawValuesLabelsAndFileTypes)
{
    EXPECT_EQ(exportFormat("csv"), ExportFormat::csv);
    // The lookup goes by the format's raw value, not by file extension: Word files end in "docx",
    // yet no format has that value.
    EXPECT_EQ(exportFormat("docx"), std::nullopt);
    EXPECT_EQ(label(ExportFormat::word), "Word, one language");
    EXPECT_EQ(contentType(ExportFormat::fountain).extension, "fountain");
    EXPECT_EQ(withExportExtension(QStringLiteral("play.docx"), ExportFormat::csv), "play.csv");
    // An extension that is not an export type counts as part of the name and is kept: "play.v2"
    // becomes "play.v2.docx".
    EXPECT_EQ(withExportExtension(QStringLiteral("play.v2"), ExportFormat::word), "play.v2.docx");
    Project project;
    EXPECT_EQ(suggestedExportName(project), "Titles");
    project.scriptName = u"play.docx";
    // The script's extension is dropped, because the panel adds the one of the chosen format.
    EXPECT_EQ(suggestedExportName(project), "play");
}

TEST(CSVExport, EveryLanguageInColumnsWithAByteOrderMarkAndQuotedFields)
{
    const std::u16string csv = csvExport(exchangeProject(), u',', u"Character");
    // The lines of a title are joined by a space. Title 2 holds the separator and quotes, so its
    // field is quoted and the inner quotes are doubled. Title 4 has no text but keeps its row, so
    // the numbers still match the titles on import.
    EXPECT_EQ(utf8(csv), "\xEF\xBB\xBF"
                         "#,Character,en,fr,de\r\n"
                         "1,ANNA,Good morning. Did you sleep?,Bonjour. Tu as dormi ?,\r\n"
                         "2,ANNA,\"The wind, \"\"again\"\"; all night\",,Der Wind\r\n"
                         "3,,Exit.,,\r\n"
                         "4,BEN,,,\r\n"
                         "5,ANNA,Coffee first.,D'abord le café.,\r\n");
    Project bare = exchangeProject();
    // Without a language of its own, the column of the titles' text is headed "titles", which
    // csvColumnLanguage accepts on the way back.
    bare.titlesLanguage.reset();
    const std::u16string semicolons = csvExport(bare, u';', u"Character");
    EXPECT_TRUE(text::startsWith(semicolons, u"\uFEFF#;Character;titles;fr;de\r\n"));
    EXPECT_NE(semicolons.find(u"2;ANNA;\"The wind, \"\"again\"\"; all night\";;Der Wind\r\n"), std::u16string::npos);
}

TEST(CSVExport, TheSeparatorFollowsTheLocalesDecimalSeparator)
{
    // German and French write 1,5 with a comma, so their columns are split by semicolons. English
    // and Japanese write 1.5 and keep the comma.
    EXPECT_EQ(csvSeparator("de_DE"), u';');
    EXPECT_EQ(csvSeparator("fr_FR"), u';');
    EXPECT_EQ(csvSeparator("en_US"), u',');
    EXPECT_EQ(csvSeparator("ja_JP"), u',');
}

TEST(FountainExport, TitlesOfOneSpeechJoinAndEverythingElseStandsAlone)
{
    Project project = exchangeProject();
    // The same speaker again after another speech is a new speech.
    project.titles.push_back(title({u"  And   then", u"we talk."}, u"ANNA", 2));
    // Titles 1 and 2 form one speech, and so do title 5 and the added one, whose extra blanks are
    // reduced to single spaces. "Exit." has no speaker and gets the "!" that marks action in
    // Fountain. Title 4 has a speaker but no text and is left out.
    EXPECT_EQ(utf8(fountainExport(project, std::nullopt)), "ANNA\nGood morning. Did you sleep? The wind, \"again\"; all night\n\n"
                                                         "!Exit.\n\n"
                                                         "ANNA\nCoffee first. And then we talk.\n");
    // A title with no text in the language adds only a space to its speech.
    EXPECT_EQ(utf8(fountainExport(project, u"fr")), "ANNA\nBonjour. Tu as dormi ?\n\nANNA\nD'abord le café.\n");
}

TEST(WordExport, NumberedHeadingsInSmallGreyBoldAndTextsInLargeBlack)
{
    const std::string xml = wordExportDocumentXml(exchangeProject(), u"fr");
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(xml.c_str()));
    std::vector<std::pair<std::string, std::string>> paragraphs; // size, text
    for (const auto& p : document.child("w:document").child("w:body").children("w:p")) {
        // The size is read from the properties of the paragraph mark, not from those of the run.
        // w:sz counts half points: 18 is 9 pt and 26 is 13 pt.
        const auto properties = p.child("w:pPr").child("w:rPr");
        std::string size = properties.child("w:sz").attribute("w:val").value();
        // The colour is noted for bold paragraphs only, so a heading reads "18 bold 808080" and a
        // text just "26".
        if (properties.child("w:b")) size += " bold " + std::string(properties.child("w:color").attribute("w:val").value());
        paragraphs.emplace_back(size, p.child("w:r").child_value("w:t"));
    }
    // Each title gives two paragraphs, even without French text: the empty one keeps its place
    // under the number. A title without a speaker has the bare number as its heading.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"18 bold 808080", "1 · ANNA"}, {"26", "Bonjour. Tu as dormi ?"},
        {"18 bold 808080", "2 · ANNA"}, {"26", ""},
        {"18 bold 808080", "3"}, {"26", ""},
        {"18 bold 808080", "4 · BEN"}, {"26", ""},
        {"18 bold 808080", "5 · ANNA"}, {"26", "D'abord le café."},
    };
    EXPECT_EQ(paragraphs, expected);
}

TEST(WordExport, CharactersXMLForbidsAreLeftOutSoTheFileAlwaysOpens)
{
    Project project;
    // The zero character is appended on its own, since a string built from a literal would end
    // there. The second line starts with half a surrogate pair, which has no valid UTF-8 form.
    project.titles = {
        title({std::u16string(u"bell\u0007 nul") + u'\0' + u"\uFFFE end\tx", u"\xD800lone"}, u"A<B>&", std::nullopt)};
    const std::string xml = wordExportDocumentXml(project, std::nullopt);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(xml.c_str())) << xml;
    const auto body = document.child("w:document").child("w:body");
    // The parser undoes the escaping, so getting the name back whole shows that "<", ">" and "&"
    // were escaped.
    EXPECT_STREQ(body.first_child().child("w:r").child_value("w:t"), "1 · A<B>&");
    // The bell, the zero, U+FFFE and the lone surrogate vanish without a gap, while the tab turns
    // into a space. The last space is the one that joins the two lines.
    EXPECT_STREQ(body.first_child().next_sibling().child("w:r").child_value("w:t"), "bell nul end x lone");
    EXPECT_TRUE(text::isValidUtf8(xml));
}

TEST(WordExport, ThePackageReadsBackThroughTheWordReader)
{
    QTemporaryDir dir;
    const auto path = tempPath(dir, "titles.docx");
    exportTitles(exchangeProject(), ExportFormat::word, std::nullopt, path);
    const ZipArchive zip(path);
    // The document part has to equal the XML built directly, so that XML must come out the same on
    // every call for the same project.
    EXPECT_EQ(zip.read("word/document.xml"), wordExportDocumentXml(exchangeProject(), std::nullopt));
    EXPECT_TRUE(zip.contains("[Content_Types].xml"));
    EXPECT_EQ(documentFormat(path), DocumentFormat::Word);
    std::vector<std::u16string> texts;
    for (const Paragraph& p : readAttributedParagraphs(path))
        if (!p.text.empty()) texts.push_back(p.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"1 · ANNA", u"Good morning. Did you sleep?", u"2 · ANNA",
                                                  u"The wind, \"again\"; all night", u"3", u"Exit.", u"4 · BEN",
                                                  u"5 · ANNA", u"Coffee first."}));
}

// A real word processor opens what we write: LibreOffice, when it is installed, converts it to text.
TEST(WordExport, AWordProcessorOpensIt)
{
    // convertWithOffice also returns nothing when LibreOffice is absent. Ruling that out first
    // makes an empty result below a real failure.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    exportTitles(exchangeProject(), ExportFormat::word, u"fr", tempPath(dir, "titles.docx"));
    const auto converted = testing::convertWithOffice(tempPath(dir, "titles.docx"), QStringLiteral("txt:Text"),
                                                      QStringLiteral("txt"), dir.filePath(QStringLiteral("out")));
    ASSERT_TRUE(converted);
    const std::string text = slurp(*converted);
    // Looks for two pieces only, as the layout of the converted text is up to LibreOffice.
    EXPECT_NE(text.find("1 · ANNA"), std::string::npos) << text;
    EXPECT_NE(text.find("D'abord le café."), std::string::npos) << text;
}

TEST(ExportOptions, CSVDisablesTheLanguagePickerAndKeepsItsChoice)
{
    ExportChoice choice;
    choice.setLanguage(u"de");
    ExportOptionsView view(choice, exportLanguages(exchangeProject()), u"en");
    // The entries follow exportLanguages: the titles' own text, French, then German at 2. The view
    // takes over a language set before it was built.
    EXPECT_EQ(view.languagePicker()->currentIndex(), 2);
    view.formatPicker()->setCurrentIndex(1);
    EXPECT_EQ(choice.format(), ExportFormat::csv);
    // CSV has a column for every language, so there is nothing to pick. The choice underneath must
    // survive, because going back to Word uses it again.
    EXPECT_FALSE(view.languagePicker()->isEnabled());
    view.formatPicker()->setCurrentIndex(0);
    EXPECT_TRUE(view.languagePicker()->isEnabled());
    EXPECT_EQ(choice.language(), u"de");
    view.languagePicker()->setCurrentIndex(0);
    // Entry 0 is the titles' own text, which the choice holds as nullopt rather than as "en".
    EXPECT_EQ(choice.language(), std::nullopt);
}

TEST(TitlesExchange, AFailedExportLeavesTheOldFileWholeAndSaysWhy)
{
    QTemporaryDir dir;
    const auto path = tempPath(dir, "titles.csv");
    const Project project = exchangeProject();
    exportTitles(project, ExportFormat::csv, std::nullopt, path);
    const std::string old = slurp(path);
    ASSERT_FALSE(old.empty());

    // Stays empty if nothing is thrown, so the search for the file name below also fails when the
    // export wrongly succeeds.
    std::string message;
    {
        // Lives only in this block, so that the checks after it run without the simulated full
        // disk.
        const testing::FullDisk disk(4);
        try {
            // Another format goes to the same path, so even a partly replaced file would differ
            // from the old bytes.
            exportTitles(project, ExportFormat::fountain, std::nullopt, path);
        } catch (const FileWriteError& error) {
            message = error.what();
        }
    }
    EXPECT_NE(message.find("titles.csv"), std::string::npos) << message;
    EXPECT_EQ(slurp(path), old);
    // Counts everything in the folder: the old CSV has to be the only entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 1)
        << "no temporary file is left";

    EXPECT_THROW(exportTitles(project, ExportFormat::csv, std::nullopt, tempPath(dir, "missing/titles.csv")),
                 FileWriteError);
}

} // namespace
} // namespace lumetra
