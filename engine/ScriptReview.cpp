#include "engine/ScriptReview.h"

#include "engine/Cues.h"
#include "engine/Script.h"
#include "engine/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace lumetra {

namespace {

constexpr std::u16string_view checkMarker = u"[[check]]";

std::u16string_view rightTrimmed(std::u16string_view s);

// A block's lines, trimmed at the end, read in place in the script's text: a long speech is neither
// copied nor listed line by line to be read. A block has no blank line.
class BlockLines {
public:
    bool empty() const { return text_.empty(); }
    bool single() const { return text_.find(u'\n') == std::u16string_view::npos; }
    std::u16string_view front() const { return rightTrimmed(text_.substr(0, text_.find(u'\n'))); }
    void dropFront()
    {
        const size_t end = text_.find(u'\n');
        text_ = end == std::u16string_view::npos ? std::u16string_view() : text_.substr(end + 1);
    }
    // The block from its first line to `line`, which follows the lines it holds.
    void extendTo(std::u16string_view line)
    {
        const char16_t* const start = empty() ? line.data() : text_.data();
        text_ = std::u16string_view(start, static_cast<size_t>(line.data() + line.size() - start));
    }
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (BlockLines rest = *this; !rest.empty(); rest.dropFront()) visit(rest.front());
    }

private:
    std::u16string_view text_;
};

struct Block {
    bool cue = false; // the first line opens a speech for parseScript
    BlockLines lines;
};

std::u16string_view rightTrimmed(std::u16string_view s)
{
    size_t e = s.size();
    while (e > 0 && text::isWhiteSpace(s[e - 1])) --e;
    return s.substr(0, e);
}

bool isHeadingLine(std::u16string_view line)
{
    return text::startsWith(line, u"#") || (text::startsWith(line, u".") && !text::startsWith(line, u"..")) ||
           text::trimView(line) == u"===";
}

size_t offsetIn(std::u16string_view text, std::u16string_view line)
{
    return static_cast<size_t>(line.data() - text.data());
}

// Where parseScript stops reading: the first "/*" line that is not inside a speech, since dialogue
// lines are never read as anything else. Everything from there on is the boneyard (its offset in
// `text`, or npos).
size_t boneyardStart(std::u16string_view text)
{
    script::LineWindow lines(text);
    while (!lines.atEnd()) {
        if (text::startsWith(lines.current(), u"/*")) return offsetIn(text, lines.current());
        const bool cue = lines.cue().has_value();
        lines.advance();
        if (cue) {
            while (!lines.atEnd() && !text::isBlank(lines.current())) lines.advance();
        }
    }
    return std::u16string_view::npos;
}

// Calls visit(Block&&) for each block of `text` before offset `end`, in order; only one block is
// held at a time.
template <class Visit>
void forEachBlock(std::u16string_view text, size_t end, Visit visit)
{
    Block block;
    auto startBlock = [&] {
        if (block.lines.empty()) return;
        visit(std::move(block));
        block = Block{};
    };
    script::LineWindow lines(text);
    auto append = [&](std::u16string_view line) {
        // The same cue test as parseScript's, so the review's speeches are exactly its speeches.
        if (block.lines.empty()) block.cue = lines.cue().has_value();
        block.lines.extendTo(line);
    };
    for (; !lines.atEnd() && offsetIn(text, lines.current()) < end; lines.advance()) {
        const std::u16string_view line = rightTrimmed(lines.current());
        if (text::isBlank(line)) {
            startBlock();
        } else if (block.cue) {
            append(line);
        } else if (isHeadingLine(line)) {
            startBlock();
            append(line);
            startBlock();
        } else {
            append(line);
        }
    }
    startBlock();
}

// The lines, each as `shape` gives it, one per line of the result; written into room made once.
template <class Shape>
std::u16string joinedLines(const BlockLines& lines, Shape shape)
{
    size_t size = 0;
    lines.forEach([&](std::u16string_view line) { size += shape(line).size() + 1; });
    std::u16string out;
    out.reserve(size > 0 ? size - 1 : 0);
    bool any = false;
    lines.forEach([&](std::u16string_view line) {
        if (std::exchange(any, true)) out += u'\n';
        out += shape(line);
    });
    return out;
}

std::u16string_view asWritten(std::u16string_view line) { return line; }

// The paragraph a block reads as. Without `withText` its text is left empty (headings excepted): a
// count of what is to check need not copy a long speech.
std::optional<ReviewParagraph> paragraphOf(const Block& block, bool firstBlock, bool withText)
{
    BlockLines lines = block.lines;
    const auto textOf = [withText, &lines](auto shape) {
        return withText ? joinedLines(lines, shape) : std::u16string();
    };
    if (firstBlock && script::titlePagePattern().contains(text::trimView(lines.front())))
        return ReviewParagraph{0, ReviewParagraph::Role::other(), textOf(asWritten), false};

    const bool flagged = text::trimView(lines.front()) == checkMarker;
    if (flagged) {
        lines.dropFront();
        if (lines.empty()) return std::nullopt;
    }
    const std::u16string_view first = lines.front();
    if (lines.single()) {
        if (auto act = script::actHeading(first)) return ReviewParagraph{0, ReviewParagraph::Role::act(), *act, false};
        if (auto scene = script::sceneHeading(first))
            return ReviewParagraph{0, ReviewParagraph::Role::scene(), *scene, false};
    }

    // A speech marked for checking has its cue under the marker, where parseScript sees none; the
    // review still offers it as a speech so the operator can confirm it.
    const std::optional<std::u16string> name =
        (flagged || block.cue) && !lines.single() ? cues::scriptCueName(first) : std::nullopt;
    if (name) {
        lines.dropFront();
        return ReviewParagraph{0, ReviewParagraph::Role::speech(*name), textOf(text::trimView), flagged};
    }

    const std::u16string_view t = text::trimView(first);
    if (cues::isTechnicalLine(t, cues::Technical::review) || t == u"===" ||
        (lines.single() && text::startsWith(t, u"[[") && text::endsWith(t, u"]]")))
        return ReviewParagraph{0, ReviewParagraph::Role::other(), textOf(asWritten), false};

    return ReviewParagraph{0, ReviewParagraph::Role::direction(), textOf([](std::u16string_view line) {
                               const std::u16string_view trimmed = text::trimView(line);
                               return text::startsWith(trimmed, u"!") ? trimmed.substr(1) : trimmed;
                           }),
                           flagged};
}

std::vector<std::u16string> nonEmptyTrimmedLines(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    for (auto piece : text::split(text, u'\n')) {
        std::u16string line = text::trim(piece);
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

std::optional<std::u16string> ReviewParagraph::speaker() const
{
    if (role.kind != Role::Kind::speech) return std::nullopt;
    return role.name;
}

std::optional<std::u16string> ReviewParagraph::fountainText() const
{
    std::optional<std::u16string> written;
    switch (role.kind) {
    case Role::Kind::act:
        return u"#" + text;
    case Role::Kind::scene:
        return u"." + text;
    case Role::Kind::other:
        return text;
    case Role::Kind::direction: {
        auto lines = nonEmptyTrimmedLines(text);
        if (lines.empty()) return std::nullopt;
        for (auto& line : lines) line = u"!" + line;
        written = text::join(lines, u"\n");
        break;
    }
    case Role::Kind::speech: {
        const auto lines = nonEmptyTrimmedLines(text);
        const std::u16string name = text::upper(text::trim(role.name));
        if (lines.empty() || name.empty()) return std::nullopt;
        written = name + u"\n" + text::join(lines, u"\n");
        break;
    }
    }
    if (written && toCheck) written->insert(0, std::u16string(checkMarker) + u"\n");
    return written;
}

namespace {

// Each paragraph of the review in order, the boneyard's last; only one is held at a time.
template <class Visit>
void forEachParagraph(std::u16string_view scriptText, bool withText, Visit visit)
{
    std::u16string storage;
    const std::u16string_view text = script::withoutCarriageReturns(scriptText, storage);
    const size_t boneyard = boneyardStart(text);
    bool first = true;
    forEachBlock(text, boneyard, [&](Block&& block) {
        if (auto paragraph = paragraphOf(block, first, withText)) visit(std::move(*paragraph));
        first = false;
    });
    // The boneyard's lines, joined again, are the rest of the text as read.
    if (boneyard != std::u16string_view::npos) {
        const std::u16string_view rest = text.substr(boneyard);
        visit(ReviewParagraph{0, ReviewParagraph::Role::other(), withText ? std::u16string(rest) : std::u16string(), false});
    }
}

} // namespace

int64_t paragraphsToCheck(std::u16string_view scriptText)
{
    int64_t count = 0;
    forEachParagraph(scriptText, false, [&count](ReviewParagraph&& paragraph) { count += paragraph.toCheck ? 1 : 0; });
    return count;
}

std::vector<ReviewParagraph> reviewParagraphs(std::u16string_view scriptText)
{
    std::vector<ReviewParagraph> result;
    forEachParagraph(scriptText, true, [&result](ReviewParagraph&& paragraph) { result.push_back(std::move(paragraph)); });
    for (size_t i = 0; i < result.size(); ++i) result[i].id = static_cast<int64_t>(i);
    return result;
}

std::u16string reviewFountainText(const std::vector<ReviewParagraph>& paragraphs)
{
    std::vector<std::u16string> written;
    for (const auto& paragraph : paragraphs) {
        if (auto text = paragraph.fountainText()) written.push_back(std::move(*text));
    }
    return text::join(written, u"\n\n") + u"\n";
}

std::vector<SpeakerCount> speakerCounts(const std::vector<ReviewParagraph>& paragraphs)
{
    std::vector<SpeakerCount> counts;
    std::unordered_map<std::u16string, size_t> index;
    for (const auto& paragraph : paragraphs) {
        if (paragraph.role.kind != ReviewParagraph::Role::Kind::speech) continue;
        auto [it, inserted] = index.try_emplace(paragraph.role.name, counts.size());
        if (inserted) counts.push_back({paragraph.role.name, 0});
        ++counts[it->second].speeches;
    }
    std::stable_sort(counts.begin(), counts.end(),
                     [](const SpeakerCount& a, const SpeakerCount& b) { return a.speeches > b.speeches; });
    return counts;
}

std::map<int64_t, SpeechBlockRange> speechBlockRangesByParagraph(const std::vector<ReviewParagraph>& paragraphs)
{
    std::map<int64_t, SpeechBlockRange> ranges;
    int64_t start = 0;
    for (const auto& paragraph : paragraphs) {
        if (paragraph.role.kind != ReviewParagraph::Role::Kind::speech) continue;
        // Under a "[[check]]" line the cue has no blank line above it: parseScript makes no blocks
        // of it, and counting them would shift every later speech onto the wrong titles.
        const int64_t n = paragraph.toCheck
                              ? 0
                              : static_cast<int64_t>(countSpeechGroups(text::split(paragraph.text, u'\n')));
        ranges[paragraph.id] = {start, start + n};
        start += n;
    }
    return ranges;
}

void to_json(nlohmann::json& j, const ReviewParagraph::Role& r)
{
    using Kind = ReviewParagraph::Role::Kind;
    switch (r.kind) {
    case Kind::act: j = {{"kind", "act"}}; break;
    case Kind::scene: j = {{"kind", "scene"}}; break;
    case Kind::direction: j = {{"kind", "direction"}}; break;
    case Kind::speech: j = {{"kind", "speech"}, {"name", utf8(r.name)}}; break;
    case Kind::other: j = {{"kind", "other"}}; break;
    }
}

void to_json(nlohmann::json& j, const ReviewParagraph& p)
{
    j = {{"id", p.id}, {"role", p.role}, {"text", utf8(p.text)}, {"toCheck", p.toCheck}};
}

void to_json(nlohmann::json& j, const SpeechBlockRange& r) { j = {{"lower", r.lower}, {"upper", r.upper}}; }

} // namespace lumetra
