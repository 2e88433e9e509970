/*
 * Rebuilds the paragraphs of a play from positioned lines of text. paragraphsFromPDF estimates the
 * body size, cuts pages into column blocks in reading order, removes page numbers and running
 * headers, and classifies each remaining line as direction, heading, speech or plain text. Speaker
 * names are counted over all blocks before the Assembler starts, since it relies on those totals
 * to recognise names that are not set apart. The Assembler then joins lines, carrying an open
 * paragraph from one block to the next, and a last pass repairs names with stray spaces. The JSON
 * functions at the end convert the input types.
 */
#include "engine/PDFLayout.h"

#include "engine/Text.h"

#include <nlohmann/json.hpp>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

namespace lumetra {

namespace {

const text::Regex& digitRunPattern()
{
    static const text::Regex pattern(u"[0-9]+");
    return pattern;
}

// Pieces between runs of White_Space characters, empty pieces dropped.
std::vector<std::u16string> whiteSpaceWords(std::u16string_view s)
{
    std::vector<std::u16string> words;
    std::u16string current;
    const int32_t length = static_cast<int32_t>(s.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        // U16_NEXT moves i past a whole surrogate pair, so the units from start to i are always
        // one complete code point.
        UChar32 c;
        U16_NEXT(s.data(), i, length, c);
        if (text::isWhiteSpace(static_cast<char32_t>(c))) {
            if (!current.empty()) words.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it must be cleared before it is
            // used again.
            current.clear();
        } else {
            current.append(s.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

// A user-perceived character is a letter when its base character is one.
bool isLetter(std::u16string_view character)
{
    return !character.empty() && u_isalpha(static_cast<UChar32>(text::firstCodePoint(character)));
}

bool isVisible(const PDFRun& run) { return !text::isBlank(run.text); }

// The body size is the one that sets the most characters, not the most runs, so a few large
// headings do not win. Without visible text it is 12.
double bodySizeOf(const std::vector<PDFPageText>& pages)
{
    // Sizes in the order first met; a later size wins only with a strictly larger total.
    std::vector<std::pair<double, size_t>> totals;
    for (const auto& page : pages)
        for (const auto& line : page.lines)
            for (const auto& run : line.runs) {
                if (!isVisible(run)) continue;
                // Rounding to the nearest half groups nearly equal sizes: 11.8 counts as 12.
                // Halves are exact in a double, so the == below is reliable.
                const double size = std::round(run.size * 2) / 2;
                auto it = std::find_if(totals.begin(), totals.end(), [size](const auto& t) { return t.first == size; });
                if (it == totals.end()) it = totals.insert(totals.end(), {size, 0});
                it->second += text::graphemeCount(run.text);
            }
    std::optional<std::pair<double, size_t>> best;
    for (const auto& total : totals)
        if (!best || total.second > best->second) best = total;
    return best ? best->first : 12.0;
}

using Block = std::vector<PDFLine>;

// Adds one block for a page read as a single column, or two, left before right. A page without
// text still adds an empty block, which later steps must allow for.
void appendBlocks(const PDFPageText& page, std::vector<Block>& blocks)
{
    Block kept, left, right;
    for (const auto& line : page.lines)
        if (!line.text().empty()) kept.push_back(line);
    const double half = page.width * 0.5;
    bool wideLined = false;
    for (const auto& line : kept) {
        if (line.minX < half) {
            left.push_back(line);
            // A line that starts on the left and ends well past the middle shows that the text
            // runs across the page. At width 600 the middle is 300 and the limit 330.
            if (line.maxX > half + page.width * 0.05) wideLined = true;
        } else {
            right.push_back(line);
        }
    }
    // y grows upwards, so the larger y comes first. The sorts are stable and keep the given order
    // of lines at the same height.
    const auto byHeight = [](const PDFLine& a, const PDFLine& b) { return a.y > b.y; };
    // Two columns need at least five lines on each side; a few short lines on the right do not
    // split a page.
    if (left.size() < 5 || right.size() < 5 || wideLined) {
        std::stable_sort(kept.begin(), kept.end(), byHeight);
        blocks.push_back(std::move(kept));
    } else {
        std::stable_sort(left.begin(), left.end(), byHeight);
        std::stable_sort(right.begin(), right.end(), byHeight);
        blocks.push_back(std::move(left));
        blocks.push_back(std::move(right));
    }
}

// A running header or footer differs from page to page only in its numbers.
std::u16string headerKey(const PDFLine& line)
{
    return text::trim(digitRunPattern().replaceAll(line.text(), u""));
}

struct LineRecord {
    PDFLine line;
    Paragraph paragraph;
    bool isSpeaker = false;
    bool gapBreak = false;
};

// Takes the text before the first ": ". A colon without a space after it does not end a name.
std::optional<std::u16string> speakerPrefix(std::u16string_view text)
{
    const size_t colon = text.find(u": ");
    if (colon == std::u16string_view::npos) return std::nullopt;
    return std::u16string(text.substr(0, colon));
}

// Classifies the lines of one block, leaves out running headers and footers, and adds the speaker
// names it finds to prefixCounts, which gathers totals over all blocks.
std::vector<LineRecord> lineRecords(const Block& block, double bodySize, double headerThreshold,
                                    const std::map<std::u16string, size_t>& keyCounts,
                                    std::map<std::u16string, size_t>& prefixCounts)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < block.size(); ++i) gaps.push_back(block[i - 1].y - block[i].y);
    std::sort(gaps.begin(), gaps.end());
    // Takes the gap two fifths of the way up the sorted list, so that wide paragraph gaps do not
    // raise it. Gaps of 14, 14, 14, 14 and 28 give index 2, a typical gap of 14 and a threshold of
    // 21, so only the 28 is a break.
    const double typicalGap = gaps.empty() ? 1.5 * bodySize : gaps[gaps.size() * 2 / 5];
    const double gapThreshold = 1.5 * typicalGap;

    std::vector<LineRecord> records;
    for (size_t i = 0; i < block.size(); ++i) {
        const PDFLine& line = block[i];
        // Only the first and last line of a block can be dropped, the same two positions that
        // keyCounts was built from.
        if (i == 0 || i + 1 == block.size()) {
            const std::u16string key = headerKey(line);
            const auto count = keyCounts.find(key);
            if (text::graphemeCount(line.text()) < 60 && !key.empty() && count != keyCounts.end() &&
                static_cast<double>(count->second) >= headerThreshold)
                continue;
        }
        auto [paragraph, isSpeaker] = lineParagraph(line, bodySize);
        if (isSpeaker) {
            if (auto prefix = speakerPrefix(paragraph.text)) ++prefixCounts[*prefix];
        }
        // The gap is measured from the previous line of the block even when that line was dropped
        // as a header.
        const bool gapBreak = i > 0 && block[i - 1].y - line.y > gapThreshold;
        records.push_back({line, std::move(paragraph), isSpeaker, gapBreak});
    }
    return records;
}

bool beginsWithLowerCaseLetter(std::u16string_view s)
{
    return !s.empty() && u_islower(static_cast<UChar32>(text::firstCodePoint(s)));
}

// Joins a line to the paragraph it continues, closing up a word hyphenated at the line end.
void joinLine(std::u16string& last, const std::u16string& next)
{
    // "won-" and "der" become "wonder". A capital after the hyphen, or a dash that does not follow
    // a letter, takes the ordinary path: "Jean-" and "Paul" become "Jean- Paul".
    if (text::endsWith(last, u"-") && beginsWithLowerCaseLetter(next)) {
        const std::u16string_view before = std::u16string_view(last).substr(0, last.size() - 1);
        const auto characters = text::graphemes(before);
        if (!characters.empty() && isLetter(characters.back())) {
            last.pop_back();
            last += next;
            return;
        }
    }
    last += u" ";
    last += next;
}

// Joins classified lines into paragraphs. Blocks must be added in reading order, because open_ and
// the last paragraph carry over between them, and take() comes last since it moves the result out.
class Assembler {
public:
    Assembler(double bodySize, const std::map<std::u16string, size_t>& prefixCounts) : bodySize_(bodySize)
    {
        // A name must have introduced at least three lines before the first-word rule trusts it.
        for (const auto& [prefix, count] : prefixCounts)
            if (count >= 3) frequentSpeakers_.push_back(prefix);
    }

    void addBlock(const std::vector<LineRecord>& records)
    {
        // The median left edge of the speaker lines is worked out anew for each block, because
        // each column has its own indent.
        std::vector<double> indents;
        for (const auto& record : records)
            if (record.isSpeaker) indents.push_back(record.line.minX);
        std::sort(indents.begin(), indents.end());
        hasSpeakers_ = !indents.empty();
        speakerIndent_ = indents.empty() ? 0 : indents[indents.size() / 2];

        for (const auto& record : records) {
            Paragraph p = record.paragraph;
            if (record.gapBreak) {
                // A wide gap leaves an empty paragraph as a separator, and the line after it never
                // continues the text before it.
                result_.push_back({});
                if (record.isSpeaker) {
                    append(std::move(p), true);
                } else if (p.isDirection) {
                    append(std::move(p), false);
                } else if (!applyFirstWordRule(record, p)) {
                    append(std::move(p), false);
                }
            } else if (record.isSpeaker) {
                append(std::move(p), true);
            } else if (p.isDirection) {
                if (open_)
                    continueWith(std::move(p));
                else
                    append(std::move(p), false);
            } else if (!applyFirstWordRule(record, p)) {
                if (open_)
                    continueWith(std::move(p));
                else
                    append(std::move(p), false);
            }
        }
    }

    std::vector<Paragraph> take() { return std::move(result_); }

private:
    void append(Paragraph p, bool open)
    {
        result_.push_back(std::move(p));
        open_ = open;
    }

    // A line that starts with the name of a frequent speaker, at the speakers' indent, starts a speech
    // even when its name is set like the rest of the line.
    bool applyFirstWordRule(const LineRecord& record, Paragraph& p)
    {
        // Every refusal comes before p is changed, so the caller can still use p after false.
        // After true, p has been moved into the result.
        if (!hasSpeakers_ || !p.style.empty()) return false;
        // With a body size of 12 the line must start less than 6 units from the speakers' indent.
        if (!(std::abs(record.line.minX - speakerIndent_) < 0.5 * bodySize_)) return false;
        std::u16string_view textView = p.text;
        const size_t start = textView.find_first_not_of(u' ');
        if (start == std::u16string_view::npos) return false;
        const size_t end = std::min(textView.find(u' ', start), textView.size());
        const std::u16string word = text::upper(textView.substr(start, end - start));
        if (std::find(frequentSpeakers_.begin(), frequentSpeakers_.end(), word) == frequentSpeakers_.end()) return false;
        if (end >= textView.size()) return false; // the word is the whole text
        // With HAMLET among the frequent speakers, "Hamlet To be" becomes "HAMLET: To be"; end is
        // the position of the space, which is skipped.
        p.text = word + u": " + std::u16string(textView.substr(end + 1));
        append(std::move(p), true);
        return true;
    }

    // Called only while a paragraph is open. A styled line such as a heading starts a paragraph of
    // its own and closes the open one.
    void continueWith(Paragraph p)
    {
        if (!p.style.empty() || result_.empty()) {
            append(std::move(p), false);
            return;
        }
        Paragraph& last = result_.back();
        // A direction joins the speech only while a parenthesis is still open there, as when "(He
        // turns" runs on into the next line. Otherwise it stands alone.
        if (p.isDirection && !hasUnclosedParenthesis(last.text)) {
            append(std::move(p), false);
            return;
        }
        joinLine(last.text, p.text);
        open_ = true;
    }

    double bodySize_;
    std::vector<std::u16string> frequentSpeakers_;
    bool hasSpeakers_ = false;
    double speakerIndent_ = 0;
    bool open_ = false; // the last paragraph may take more lines, across columns and pages
    std::vector<Paragraph> result_;
};

// A missing key throws from at(); a value of another kind throws here, with the key in the
// message. Integers are accepted as well as fractions.
double number(const nlohmann::json& j, const char* key)
{
    const auto& value = j.at(key);
    if (!value.is_number()) throw std::invalid_argument(std::string(key) + " must be a number");
    return value.get<double>();
}

bool boolean(const nlohmann::json& j, const char* key)
{
    const auto& value = j.at(key);
    if (!value.is_boolean()) throw std::invalid_argument(std::string(key) + " must be true or false");
    return value.get<bool>();
}

} // namespace

// Runs are joined before the text is split, so a word set in two runs, "Ham" and "let", stays one
// word.
std::u16string PDFLine::text() const
{
    std::u16string joined;
    for (const auto& run : runs) joined += run.text;
    return text::join(whiteSpaceWords(joined), u" ");
}

std::vector<Paragraph> paragraphsFromPDF(const std::vector<PDFPageText>& pages)
{
    const double bodySize = bodySizeOf(pages);

    std::vector<Block> blocks;
    for (const auto& page : pages) appendBlocks(page, blocks);
    for (auto& block : blocks) {
        // Page numbers go before the headers are counted; otherwise a number at the edge of a
        // block would hide the running header next to it.
        std::erase_if(block, [](const PDFLine& line) {
            const std::u16string t = line.text();
            return text::graphemeCount(t) < 5 && isPageNumberText(t);
        });
    }

    std::map<std::u16string, size_t> keyCounts;
    for (const auto& block : blocks) {
        if (block.empty()) continue;
        ++keyCounts[headerKey(block.front())];
        // A block of one line has the same first and last line, which must count once.
        if (block.size() > 1) ++keyCounts[headerKey(block.back())];
    }
    // A header must appear at least three times and in a quarter as many places as there are
    // blocks: 8 blocks need 3, 40 blocks need 10.
    const double headerThreshold = std::max(3.0, 0.25 * static_cast<double>(blocks.size()));

    std::map<std::u16string, size_t> prefixCounts;
    std::vector<std::vector<LineRecord>> records;
    // This loop must finish for all blocks before the Assembler is built, because its constructor
    // reads the final prefixCounts.
    for (const auto& block : blocks) records.push_back(lineRecords(block, bodySize, headerThreshold, keyCounts, prefixCounts));

    Assembler assembler(bodySize, prefixCounts);
    for (const auto& block : records) assembler.addBlock(block);
    std::vector<Paragraph> result = assembler.take();
    mergeSpacedSpeakerNames(result);
    return result;
}

// Tests the whole line first: all italic is a direction, all bold at 1.3 times the body size or
// more is a heading. Otherwise leading words in small type or capitals are taken as a speaker's
// name, and the flag returned is true when one is found.
LineParagraph lineParagraph(const PDFLine& line, double bodySize)
{
    std::vector<const PDFRun*> visible;
    for (const auto& run : line.runs)
        if (isVisible(run)) visible.push_back(&run);
    if (!visible.empty()) {
        if (std::all_of(visible.begin(), visible.end(), [](const PDFRun* r) { return r->italic; }))
            return {{line.text(), true, {}}, false};
        if (std::all_of(visible.begin(), visible.end(),
                        [bodySize](const PDFRun* r) { return r->bold && r->size >= 1.3 * bodySize; }))
            return {{line.text(), false, u"Heading 1"}, false};
    }

    struct Word {
        std::u16string text;
        double size;
        bool italic;
    };
    // Words are split run by run, so each keeps its own size and slant; a word divided between two
    // runs counts as two here.
    std::vector<Word> words;
    for (const auto& run : line.runs)
        for (auto& word : whiteSpaceWords(run.text)) words.push_back({std::move(word), run.size, run.italic});

    const double smallLimit = 0.9 * bodySize;
    enum class Mode { undecided, smallType, capitals } mode = Mode::undecided;
    size_t taken = 0;
    for (const auto& word : words) {
        const auto characters = text::graphemes(word.text);
        if (!std::all_of(characters.begin(), characters.end(), isLetter)) break;
        // A single capital is not enough, so in "HAMLET O that this" the name stops after HAMLET
        // and the speech begins with "O".
        const bool capitals = characters.size() >= 2 && text::upper(word.text) == word.text && !word.italic;
        const bool small = word.size <= smallLimit && !word.italic;
        // The first word fixes how the name is set, small type taking precedence, and the first
        // word set otherwise ends it. At body size 12, small means 10.8 or less.
        if (mode == Mode::undecided) {
            if (!capitals && !small) break;
            mode = small ? Mode::smallType : Mode::capitals;
        } else if (mode == Mode::smallType ? !small : !capitals) {
            break;
        }
        ++taken;
    }
    while (taken >= 2 && text::graphemeCount(words[taken - 1].text) == 1) --taken;
    // One-letter words at the end of the name have been given back to the speech by now. What
    // remains must be one to three words with at least one word of speech after them, so a line
    // wholly in capitals is left as plain text.
    if (taken == 0 || taken > 3 || taken >= words.size()) return {{line.text(), false, {}}, false};

    std::vector<std::u16string> name, speech;
    for (size_t i = 0; i < words.size(); ++i) (i < taken ? name : speech).push_back(words[i].text);
    return {{text::upper(text::join(name, u" ")) + u": " + text::join(speech, u" "), false, {}}, true};
}

// Empty text also passes, so a caller that cares must rule it out first.
bool isPageNumberText(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Only the totals are compared, not the order, so ")(" counts as closed.
bool hasUnclosedParenthesis(std::u16string_view text)
{
    return std::count(text.begin(), text.end(), u'(') > std::count(text.begin(), text.end(), u')');
}

// Repairs names broken by letter spacing: with "HAMLET" 40 times and "H AMLET" twice, the two
// become "HAMLET". On equal counts the spaced form stays, which protects real names of several
// words.
void mergeSpacedSpeakerNames(std::vector<Paragraph>& paragraphs)
{
    // The counts are complete before any text changes, so the outcome does not depend on the order
    // of the paragraphs.
    std::map<std::u16string, size_t> counts;
    for (const auto& p : paragraphs)
        if (auto prefix = speakerPrefix(p.text)) ++counts[*prefix];
    for (auto& p : paragraphs) {
        const auto prefix = speakerPrefix(p.text);
        if (!prefix || prefix->find(u' ') == std::u16string::npos) continue;
        std::u16string squeezed = *prefix;
        std::erase(squeezed, u' ');
        const auto squeezedCount = counts.find(squeezed);
        if (squeezedCount != counts.end() && counts[*prefix] < squeezedCount->second)
            p.text = squeezed + p.text.substr(prefix->size());
    }
}

void to_json(nlohmann::json& j, const PDFRun& r)
{
    j = {{"text", utf8(r.text)}, {"size", r.size}, {"italic", r.italic}, {"bold", r.bold}};
}

// All four fields are required; a missing one throws instead of falling back to a default.
void from_json(const nlohmann::json& j, PDFRun& r)
{
    r.text = utf16(j.at("text").get<std::string>());
    r.size = number(j, "size");
    r.italic = boolean(j, "italic");
    r.bold = boolean(j, "bold");
}

void to_json(nlohmann::json& j, const PDFLine& l)
{
    j = {{"runs", l.runs}, {"minX", l.minX}, {"maxX", l.maxX}, {"y", l.y}};
}

void from_json(const nlohmann::json& j, PDFLine& l)
{
    // Each element goes through the from_json for PDFRun, so one bad run makes the whole line
    // fail.
    l.runs = j.at("runs").get<std::vector<PDFRun>>();
    l.minX = number(j, "minX");
    l.maxX = number(j, "maxX");
    l.y = number(j, "y");
}

void to_json(nlohmann::json& j, const PDFPageText& p) { j = {{"width", p.width}, {"lines", p.lines}}; }

void from_json(const nlohmann::json& j, PDFPageText& p)
{
    p.width = number(j, "width");
    p.lines = j.at("lines").get<std::vector<PDFLine>>();
}

} // namespace lumetra
