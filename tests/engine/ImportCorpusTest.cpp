#include "engine/Import.h"
#include "engine/Script.h"

#include "tests/support/Probe.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

// The real corpus writes "Name:" on a line of its own with the speech below. Laid out the two
// ways documents mark speakers, its speeches must come back from the import as speeches.
namespace lumetra {
namespace {

struct CorpusSpeech {
    std::u16string name;
    std::vector<std::u16string> lines;
};

const std::vector<CorpusSpeech>& corpusSpeeches()
{
    static const std::vector<CorpusSpeech> speeches = [] {
        const std::u16string corpus = utf16(testing::readFile(LUMETRA_CORPUS "/shakespeare-excerpts.txt"));
        std::vector<CorpusSpeech> result;
        bool inSpeech = false;
        for (const auto& line : script::scriptLines(corpus)) {
            if (text::isBlank(line)) {
                inSpeech = false;
            } else if (!inSpeech && text::endsWith(line, u":")) {
                result.push_back({line.substr(0, line.size() - 1), {}});
                inSpeech = true;
            } else if (!result.empty()) {
                result.back().lines.push_back(text::trim(line));
            }
        }
        return result;
    }();
    return speeches;
}

// How many speeches come back in order with their speaker and their whole text. Some cannot: a
// name met only once is no accepted name in the own-line convention (its speech continues the one
// before), nor in the colon convention when it has two words (its paragraph is flagged); and a
// few speeches of the corpus are empty.
size_t matchingSpeeches(const std::vector<SpeechBlock>& blocks, const std::vector<SpeechBlock>& expected)
{
    size_t matched = 0;
    size_t b = 0;
    for (const auto& speech : expected) {
        for (size_t look = b; look < blocks.size() && look < b + 50; ++look) {
            if (blocks[look].who == speech.who && blocks[look].text == speech.text) {
                ++matched;
                b = look + 1;
                break;
            }
        }
    }
    return matched;
}

TEST(ImportCorpus, ColonParagraphsBecomeSpeeches)
{
    const auto& speeches = corpusSpeeches();
    ASSERT_GT(speeches.size(), 7000u);
    std::u16string document;
    std::vector<SpeechBlock> expected;
    for (const auto& s : speeches) {
        const std::u16string speech = joinSpeechLines(s.lines);
        document += s.name + u": " + speech + u"\n";
        expected.push_back({{}, {}, text::upper(s.name), speech});
    }
    const std::u16string script = importPlainText(document);
    const auto blocks = parseScript(script);
    const size_t matched = matchingSpeeches(blocks, expected);
    EXPECT_GE(matched * 100, expected.size() * 97) << matched << " of " << expected.size();
}

TEST(ImportCorpus, OwnLineParagraphsBecomeSpeeches)
{
    const auto& speeches = corpusSpeeches();
    std::u16string document;
    std::vector<SpeechBlock> expected;
    for (const auto& s : speeches) {
        document += text::upper(s.name) + u"\n";
        for (const auto& line : s.lines) document += line + u"\n";
        expected.push_back({{}, {}, text::upper(s.name), joinSpeechLines(s.lines)});
    }
    const std::u16string script = importPlainText(document);
    const auto blocks = parseScript(script);
    const size_t matched = matchingSpeeches(blocks, expected);
    EXPECT_GE(matched * 100, expected.size() * 96) << matched << " of " << expected.size();
}

// As it stands the corpus follows neither convention ("Name:" alone is no colon cue); whatever the
// import makes of it, every line must survive as a direction or in a speech.
TEST(ImportCorpus, NameAloneOnItsLineLosesNothing)
{
    const std::u16string corpus = utf16(testing::readFile(LUMETRA_CORPUS "/shakespeare-excerpts.txt"));
    const std::u16string script = importPlainText(corpus);
    std::unordered_set<std::u16string> written;
    for (auto line : text::split(script, u'\n')) written.emplace(line);
    size_t lost = 0;
    for (const auto& line : script::scriptLines(corpus)) {
        static const text::Regex spaces(u"\\s+"); // the import collapses white space
        const std::u16string t = spaces.replaceAll(text::trim(line), u" ");
        if (t.empty() || written.contains(t) || written.contains(u"!" + t) || speakers::colonCuePattern().contains(t)) continue;
        if (++lost <= 5) ADD_FAILURE() << "lost: " << utf8(t);
    }
    EXPECT_EQ(lost, 0u);
}

} // namespace
} // namespace lumetra
