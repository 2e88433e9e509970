/*
 * Reads sample documents through the probe and checks both the parsed structure and the script
 * text made from it. The read-document command prints a list of paragraphs for an ODT, and for a
 * PDF an object that also holds the pages with their placed lines. The import-file command turns
 * the same play, stored in several formats, into script text. Both commands report a file that
 * can't be opened with the same message.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lumetra::testing {
namespace {

TEST(ReadDocumentProbe, PrintsParagraphsOrTheReadError)
{
    const auto result = runProbe({"read-document", testData("documents/play.odt")}, "");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto paragraphs = nlohmann::json::parse(result.out);
    ASSERT_EQ(paragraphs.size(), 16u);
    // The whole object is compared, so an added or missing key fails here as well as a wrong
    // value.
    EXPECT_EQ(paragraphs[5], (nlohmann::json{{"text", "Enters slowly, carrying a lamp."}, {"isDirection", true}, {"style", ""}}));

    const auto missing = runProbe({"read-document", "/nonexistent/play.docx"}, "");
    EXPECT_EQ(missing.exitCode, 1);
    // The message carries just the file's name, not its folder, with typographic quotes and the
    // system's own reason at the end.
    EXPECT_EQ(missing.err, "The file \u201Cplay.docx\u201D couldn\u2019t be opened: No such file or directory.\n");
}

TEST(ReadDocumentProbe, PrintsThePagesAndParagraphsOfAPDF)
{
    const auto result = runProbe({"read-document", testData("documents/play.pdf")}, "");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    // Stops the test here if the page count is wrong, before the first page is indexed.
    ASSERT_EQ(json.at("pages").size(), 1u);
    const auto& line = json.at("pages")[0].at("lines")[0];
    EXPECT_EQ(line.at("runs"), nlohmann::json::parse(R"([{"text": "ACT ONE", "size": 18.0, "italic": false, "bold": true}])"));
    EXPECT_NEAR(line.at("minX").get<double>(), 56.8, 0.1);
    // PDF measures y upward from the foot of the page, so a heading at the top has a large value.
    EXPECT_GT(line.at("y").get<double>(), 700);
    // The PDF line was read as an 18 point bold run; as a paragraph it comes out with a heading
    // style.
    EXPECT_EQ(json.at("paragraphs")[0], (nlohmann::json{{"text", "ACT ONE"}, {"isDirection", false}, {"style", "Heading 1"}}));
}

TEST(ImportFileProbe, PrintsTheScriptTextOfAFile)
{
    const auto text = runProbe({"import-file", testData("documents/play.odt")}, "");
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("#ACT ONE\n"), std::string::npos);
    // Accented letters, the curly apostrophe and the guillemets show that the text's encoding
    // survives the import.
    EXPECT_NE(text.out.find("\u00C7a, c\u2019est \u00AB fin \u00BB."), std::string::npos);

    for (const char* file : {"documents/play.rtf", "documents/play.doc"}) {
        const auto rich = runProbe({"import-file", testData(file)}, "");
        ASSERT_EQ(rich.exitCode, 0) << rich.err;
        // RTF and DOC must give the ODT's script text byte for byte. For the PDF below, just the
        // heading line is checked.
        EXPECT_EQ(rich.out, text.out) << file;
    }
    const auto pdf = runProbe({"import-file", testData("documents/play.pdf")}, "");
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
    EXPECT_NE(pdf.out.find("#ACT ONE\n"), std::string::npos);

    const auto missing = runProbe({"import-file", "/nonexistent/play.txt"}, "");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "The file \u201Cplay.txt\u201D couldn\u2019t be opened: No such file or directory.\n");
}

} // namespace
} // namespace lumetra::testing
