/*
 * Exports the sample project in several formats, then imports translations from a file into the
 * same project. The expected texts depend on the sample file, whose second title is blank and
 * whose third has no French yet. The import case writes its own file to a temporary folder and
 * checks both what was read and what changed in the project.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace lumetra::testing {
namespace {

using nlohmann::json;

TEST(TitlesExchangeProbe, ExportsEachFormat)
{
    const std::string project = readFile(testData("project/full.json"));
    // With this locale the fields are separated by semicolons, so the commas inside the texts need
    // no quotes.
    const auto csv = runProbe({"export", "--format", "csv", "--locale", "de_DE"}, project);
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // The output starts with the UTF-8 byte order mark; the # after it is no hex digit and so ends
    // the escape. The blank second title keeps its row, so the numbers stay equal to positions in
    // the project.
    EXPECT_EQ(csv.out, "\xEF\xBB\xBF#;Character;en;fr;de;zh-Hant\r\n"
                       "1;HAMLET;To be, or not to be: that is the question.;Être ou ne pas être, telle est la question.;"
                       "Sein oder Nichtsein, das ist hier die Frage.;\r\n"
                       "2;;;;;\r\n"
                       "3;;Please switch off your phones.;;;\r\n");
    // Just the first title has French text, so the other two are left out.
    const auto fountain = runProbe({"export", "--format", "fountain", "--language", "fr"}, project);
    EXPECT_EQ(fountain.out, "HAMLET\nÊtre ou ne pas être, telle est la question.\n");
    const auto word = runProbe({"export", "--format", "word"}, project);
    EXPECT_NE(word.out.find("<w:t xml:space=\"preserve\">1 · HAMLET</w:t>"), std::string::npos) << word.out;
    EXPECT_EQ(runProbe({"export", "--format", "pdf"}, project).exitCode, 1);
}

TEST(TitlesExchangeProbe, ImportsTitlesIntoTheProject)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("lumetra-import-titles-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "back.csv").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the probe opens it.
    std::ofstream(file, std::ios::binary) << "#;fr\r\n1;Être ou ne pas être, telle est la question.\r\n3;Éteignez vos téléphones.\r\n";
    const auto result = runProbe({"import-titles", file}, readFile(testData("project/full.json")));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json out = json::parse(result.out);
    EXPECT_EQ(out["read"], json::parse(R"({"fr": {"1": "Être ou ne pas être, telle est la question.",
                                                  "3": "Éteignez vos téléphones."}})"));
    // Row 1 repeats the French the project already has, so title 3 is the one change.
    EXPECT_EQ(out["changed"], 1);
    // Row numbers start at 1: row 3 is index 2.
    EXPECT_EQ(out["project"]["titles"][2]["translations"]["fr"], json::array({"Éteignez vos téléphones."}));
    EXPECT_EQ(runProbe({"import-titles", (dir / "none.docx").string()}, readFile(testData("project/full.json"))).exitCode, 1);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace lumetra::testing
