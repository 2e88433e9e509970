/*
 * Follows translated texts on their way back into a project. Column headers become language codes,
 * CSV rows or numbered documents become ImportedTitles, and applyImportedTitles puts those into
 * the titles; importTitles does it all for one file. Texts find their title by its number, counted
 * from 1. applyImportedTitles changes the project it is given and returns the number of changed
 * titles, while importTitles hands back a changed copy in its outcome. The last test sends whole
 * exports through the import again.
 */
#include "app/document/DocumentError.h"
#include "app/exchange/TitlesExchange.h"
#include "app/exchange/TitlesExport.h"
#include "app/exchange/TitlesImport.h"
#include "engine/Text.h"

#include "ExchangeFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace lumetra {
namespace {

using testing::exchangeProject;

// Short lines, so that the texts in these tests have to be wrapped.
MeasureContext narrow() { return MeasureContext::forCharacterCount(20, 2); }

std::filesystem::path writeFile(const QTemporaryDir& dir, const char* name, const std::string& bytes)
{
    const std::filesystem::path path(dir.filePath(QString::fromLatin1(name)).toStdString());
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Gives the nested braces in the calls below a type.
std::vector<CSVRow> rows(std::initializer_list<CSVRow> list) { return list; }

TEST(CSVColumnLanguage, CodesNamesAndTheTitlesColumn)
{
    Project project = exchangeProject();
    project.languages->push_back({u"zh-Hant", std::nullopt, std::nullopt, std::nullopt});
    // A header may be a code, the language's own name or its English name, in either case and with
    // blanks around it. "titles" stands for the titles' own language, here "en". Other headers
    // give nothing, and their column is not imported.
    const std::vector<std::pair<std::u16string, std::optional<std::u16string>>> cases = {
        {u"titles", u"en"}, {u" Titles\t", u"en"}, {u"en", u"en"}, {u"FR", u"fr"}, {u"  fr ", u"fr"},
        {u"Français", u"fr"}, {u"français", u"fr"}, {u"French", u"fr"}, {u"Deutsch", u"de"}, {u"zh-Hant", u"zh-Hant"},
        {u"Character", std::nullopt}, {u"Notes", std::nullopt}, {u"", std::nullopt}, {u"xx", std::nullopt},
    };
    for (const auto& [header, code] : cases) EXPECT_EQ(csvColumnLanguage(header, project), code) << utf8(header);
    project.titlesLanguage.reset();
    EXPECT_EQ(csvColumnLanguage(u"titles", project), u"titles");
}

TEST(CSVImport, TheNumberColumnAndEveryLanguageColumnWithText)
{
    const Project project = exchangeProject();
    // All of these are accepted as the header of the number column, which does not have to come
    // first.
    for (const std::u16string number : {u"#", u"No", u" NR ", u"n.", u"N"}) {
        // Rows may be shorter than the header. "+2" counts as 2, but "abc", an empty cell and a
        // number too large for 64 bits cause just their own row to be skipped. Title 1 appears
        // twice, so "Un bis" wins over "Un".
        const auto read = titlesFromCSVRows(
            rows({{u"Character", number, u"fr", u"Notes", u"de"}, {u"ANNA", u"1", u"Un", u"x", u""}, {u"", u"+2", u"Deux"},
                  {u"", u"abc", u"skipped"}, {u"", u"", u"skipped"}, {u"", u"99999999999999999999", u"skipped"},
                  {u"", u" 1 ", u"Un bis", u"", u""}}),
            project);
        // A column whose cells are all blank changes nothing and is dropped; a later row replaces.
        EXPECT_EQ(read, (std::vector<ImportedTitles>{{u"fr", {{1, u"Un bis"}, {2, u"Deux"}}}})) << utf8(number);
    }
    // "Number" is not an accepted header, so no row can be matched to a title. In the next case
    // the numbers are there but no column is a language.
    EXPECT_TRUE(titlesFromCSVRows(rows({{u"Number", u"fr"}, {u"1", u"Un"}}), project).empty());
    EXPECT_TRUE(titlesFromCSVRows(rows({{u"#", u"Character"}, {u"1", u"ANNA"}}), project).empty());
    EXPECT_TRUE(titlesFromCSVRows({}, project).empty());
    EXPECT_TRUE(titlesFromCSVRows(rows({{}}), project).empty());
}

TEST(ApplyImportedTitles, AnUnchangedRoundTripChangesNothingAndKeepsHandSetLineBreaks)
{
    Project project = exchangeProject();
    // Hand-set breaks that the wrapping would not make.
    project.titles[0].lines = {u"Good", u"morning. Did you sleep?"};
    const Project before = project;
    QTemporaryDir dir;
    // The CSV holds each text joined by spaces, so the hand-set breaks are not in the file. They
    // survive because a title whose words are the same is left as it is.
    const auto csv = writeFile(dir, "back.csv", text::toUtf8(csvExport(project, u';', u"Character")));
    const auto outcome = importTitles(project, csv, narrow());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->changed, 0);
    EXPECT_EQ(outcome->project, before);
    // The first language column is reported even though nothing changed.
    EXPECT_EQ(outcome->firstCode, u"en");
}

TEST(ApplyImportedTitles, ChangedTextsAreWrappedCountedAndBlankOnesRemoved)
{
    Project project = exchangeProject();
    // The project has titles 1 to 5, so 0, 6 and -1 match none and are passed over without an
    // error.
    const NumberedTexts french = {{0, u"ignored"}, {1, u"  Bonjour.\n  Tu  as dormi ?"}, {2, u"Le vent, encore, toute la nuit"},
                                  {5, u""}, {6, u"ignored"}, {-1, u"ignored"}};
    // The two changes are title 2, which gets its first French text, and title 5, which loses its
    // own. Title 1 has the same words and does not count.
    EXPECT_EQ(applyImportedTitles(project, french, u"fr", u"back.csv", narrow()), 2);
    EXPECT_EQ(project.titles[0].linesIn(u"fr"), (std::vector<std::u16string>{u"Bonjour.", u"Tu as dormi ?"}))
        << "same words, other spaces: unchanged";
    // "Le vent, encore," has 16 characters; with " toute" it would have 22, more than the 20 of
    // narrow().
    EXPECT_EQ(project.titles[1].linesIn(u"fr"), (std::vector<std::u16string>{u"Le vent, encore,", u"toute la nuit"}));
    // French was the only translation of this title, so the whole table goes instead of staying
    // behind empty.
    EXPECT_EQ(project.titles[4].translations, std::nullopt) << "an empty cell removes the translation";

    // Title 4 has no text to begin with, so blanking it is no change and only title 3 counts.
    EXPECT_EQ(applyImportedTitles(project, {{3, u""}, {4, u""}}, u"en", u"back.csv", narrow()), 1);
    EXPECT_TRUE(project.titles[2].lines.empty()) << "the titles' own text becomes blank";

    // Number 42 matches no title, yet the language is added, with the file's name as its script
    // name.
    EXPECT_EQ(applyImportedTitles(project, {{42, u"Hola"}}, u"es", u"back.csv", narrow()), 0);
    // Stops the test on a wrong list, before back() is read below.
    ASSERT_EQ(project.languageCodes(), (std::vector<std::u16string>{u"fr", u"de", u"es"}));
    EXPECT_EQ(project.languages->back().scriptName, u"back.csv");
    EXPECT_EQ(project.languages->back().scriptText, std::nullopt);
}

TEST(ReadImportedTitles, ACSVInWindows1252WithSemicolons)
{
    QTemporaryDir dir;
    // The bytes E9, 96 and E8 are é, an en dash and è in Windows-1252 and do not form valid UTF-8
    // here. The upper-case extension is still taken as CSV, and the semicolon inside quotes does
    // not split the field.
    const auto path = writeFile(dir, "Back.CSV", "#;Personnage;fr\r\n1;ANNA;Caf\xE9 \x96 cr\xE8me\r\n2;;\"Un; deux\"\r\n");
    EXPECT_EQ(readImportedTitles(path, exchangeProject()),
              (std::vector<ImportedTitles>{{u"fr", {{1, u"Café – crème"}, {2, u"Un; deux"}}}}));
}

TEST(ReadImportedTitles, TextFilesAreUTF8OnlyAndNeedNumberedHeadings)
{
    QTemporaryDir dir;
    const Project project = exchangeProject();
    // The same kind of byte that a CSV may hold makes a text file unreadable, and that is an
    // error, not an empty result.
    EXPECT_THROW(readImportedTitles(writeFile(dir, "latin.txt", "1\nCaf\xE9\n"), project), DocumentError);
    EXPECT_TRUE(readImportedTitles(writeFile(dir, "plain.txt", "No headings here.\nNone at all.\n"), project).empty());
    // A file that can be read but has no numbered titles gives no outcome, which callers must tell
    // apart from an outcome with 0 changes.
    EXPECT_FALSE(importTitles(project, writeFile(dir, "empty.csv", ""), narrow()).has_value());
    EXPECT_EQ(noNumberedTitlesMessage(), "No numbered titles were found. Titles come back by number: keep the headings "
                                         "(Word) or the # column (CSV) as Lumetra wrote them.");
    EXPECT_THROW(readImportedTitles(dir.filePath(QStringLiteral("missing.docx")).toStdString(), project), DocumentError);
}

TEST(ReadImportedTitles, ADocumentsLanguageDecidesWhereItsTextsGo)
{
    QTemporaryDir dir;
    Project project = exchangeProject();
    // The file names no language, so the sentences have to be long enough for it to be recognised
    // from them.
    const auto french = writeFile(dir, "fr.txt",
                                  "Traduction\n1 · ANNA\nBonjour, as-tu bien dormi cette nuit malgré le vent ?\n"
                                  "2 · ANNA\nLe vent soufflait encore et encore pendant toute la nuit.\n");
    const auto read = readImportedTitles(french, project);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].code, u"fr");
    const auto english = writeFile(dir, "en.txt", "1\nGood morning, did you sleep well in spite of the wind last night?\n");
    EXPECT_EQ(readImportedTitles(english, project).at(0).code, u"en");
}

TEST(ReadImportedTitles, WithoutARecognisedLanguageTheTextsAreTheTitlesOwn)
{
    QTemporaryDir dir;
    Project project = exchangeProject();
    // Numbers and punctuation that match the German texts, and empty texts that match nothing:
    // neither decides, the texts are the titles' own.
    project.titles[0].translations = Translations{{u"de", {u"1914 !"}}};
    const auto numbers = writeFile(dir, "numbers.txt", "1\n1914 !\n2\n1918 ?\n");
    EXPECT_EQ(readImportedTitles(numbers, project).at(0).code, u"en");
    // Headings without texts still count as numbered titles, so an entry comes back and needs a
    // code.
    const auto blank = writeFile(dir, "blank.txt", "1\n\n2\n\n");
    EXPECT_EQ(readImportedTitles(blank, project).at(0).code, u"en");
    project.titlesLanguage.reset();
    EXPECT_EQ(readImportedTitles(blank, project).at(0).code, u"titles");
}

TEST(TitlesRoundTrip, WordAndCSVExportsComeBackUnchangedAndEditsArrive)
{
    QTemporaryDir dir;
    Project project = exchangeProject();
    // Long enough texts in two languages for the recogniser.
    project.titles[0].lines = {u"Good morning, did you sleep", u"well in spite of the wind?"};
    project.titles[0].setLines({u"Bonjour, as-tu bien dormi", u"malgré le vent de la nuit ?"}, u"fr");
    project.titles[1].setLines({u"Le vent soufflait encore", u"pendant toute la nuit."}, u"fr");
    const MeasureContext context = MeasureContext::forCharacterCount(40, 2);
    for (const std::u16string code : {u"en", u"fr"}) {
        // The titles' own text is exported as nullopt but comes back under its code, "en".
        const std::optional<std::u16string> language = code == u"en" ? std::nullopt : std::optional(code);
        const auto docx = dir.filePath(QStringLiteral("titles.docx")).toStdString();
        exportTitles(project, ExportFormat::word, language, docx);
        const auto outcome = importTitles(project, docx, context);
        ASSERT_TRUE(outcome) << utf8(code);
        EXPECT_EQ(outcome->firstCode, code);
        // Both documents hold each text on one line, so 0 changes also means that the line breaks
        // set above were kept.
        EXPECT_EQ(outcome->changed, 0) << utf8(code);
        EXPECT_EQ(outcome->project, project) << utf8(code);
    }
    // The French export after a word processor saved it again (LibreOffice 7.4: its own styles, runs
    // and parts), unchanged and with the second title edited before saving.
    const std::filesystem::path data = LUMETRA_TEST_DATA "/exchange";
    // resaved.docx holds the French texts set at the top of this test. Changing them there without
    // a new file would show up here as changed titles.
    const auto resaved = importTitles(project, data / "resaved.docx", context);
    ASSERT_TRUE(resaved);
    EXPECT_EQ(resaved->firstCode, u"fr");
    EXPECT_EQ(resaved->changed, 0);
    EXPECT_EQ(resaved->project, project);
    const auto edited = importTitles(project, data / "resaved-edited.docx", context);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->changed, 1);
    // Joined before comparing, because the edited text is wrapped anew and its breaks are not the
    // point here.
    EXPECT_EQ(text::join(edited->project.titles[1].linesIn(u"fr"), u" "), u"Et le vent soufflait encore pendant toute la nuit.");
    // A translator's edit in the CSV comes back; nothing else moves.
    std::u16string csv = csvExport(project, u',', u"Character");
    const size_t at = csv.find(u"Le vent soufflait encore");
    // Replaces the 7 characters of "Le vent". If the text were not found, `at` would be npos and
    // replace would throw.
    csv.replace(at, 7, u"Et le vent");
    const auto path = writeFile(dir, "edited.csv", text::toUtf8(csv));
    const auto outcome = importTitles(project, path, context);
    ASSERT_TRUE(outcome);
    // The file also carries the unedited English, French and German cells; a count of 1 shows that
    // none of them was taken as a change.
    EXPECT_EQ(outcome->changed, 1);
    EXPECT_EQ(text::join(outcome->project.titles[1].linesIn(u"fr"), u" "), u"Et le vent soufflait encore pendant toute la nuit.");
}

} // namespace
} // namespace lumetra
