#include "engine/ScriptReview.h"

#include "engine/Cues.h"
#include "engine/Script.h"
#include "engine/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <span>
#include <unordered_map>

namespace lumetra {

namespace {

constexpr std::u16string_view checkMarker = u"[[check]]";

// A block's lines are views of the script's lines, trimmed at the end: a long speech is not copied
// line by line to be read.
struct Block {
    size_t firstLine = 0; // index of the block's first line in the script's lines
    bool cue = false;     // the first line opens a speech for parseScript
    std::vector<std::u16string_view> lines;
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

// Where parseScript stops reading: the first "/*" line that is not inside a speech, since dialogue
// lines are never read as anything else. Everything from there on is the boneyard.
size_t boneyardStart(const std::vector<std::u16string_view>& lines)
{
    const size_t n = lines.size();
    size_t i = 0;
    while (i < n) {
        if (text::startsWith(lines[i], u"/*")) return i;
        if (script::cueAt(lines, i)) {
            ++i;
            while (i < n && !text::isBlank(lines[i])) ++i;
        } else {
            ++i;
        }
    }
    return n;
}

// Calls visit(Block&&) for each block before `end`, in order; only one block is held at a time.
template <class Visit>
void forEachBlock(const std::vector<std::u16string_view>& lines, size_t end, Visit visit)
{
    Block block;
    auto startBlock = [&] {
        if (block.lines.empty()) return;
        visit(std::move(block));
        block = Block{};
    };
    auto append = [&](size_t i, std::u16string_view line) {
        if (block.lines.empty()) {
            block.firstLine = i;
            // The same cue test as parseScript's, so the review's speeches are exactly its speeches.
            block.cue = script::cueAt(lines, i).has_value();
        }
        block.lines.push_back(line);
    };
    for (size_t i = 0; i < end; ++i) {
        const std::u16string_view line = rightTrimmed(lines[i]);
        if (text::isBlank(line)) {
            startBlock();
        } else if (block.cue) {
            append(i, line);
        } else if (isHeadingLine(line)) {
            startBlock();
            append(i, line);
            startBlock();
        } else {
            append(i, line);
        }
    }
    startBlock();
}

// The lines, each as `shape` gives it, one per line of the result; written into room made once.
template <class Shape>
std::u16string joinedLines(std::span<const std::u16string_view> lines, Shape shape)
{
    size_t size = lines.empty() ? 0 : lines.size() - 1;
    for (const auto line : lines) size += shape(line).size();
    std::u16string out;
    out.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += u'\n';
        out += shape(lines[i]);
    }
    return out;
}

std::u16string_view asWritten(std::u16string_view line) { return line; }

// The paragraph a block reads as. Without `withText` its text is left empty (headings excepted): a
// count of what is to check need not copy a long speech.
std::optional<ReviewParagraph> paragraphOf(const Block& block, bool firstBlock, bool withText)
{
    std::span<const std::u16string_view> lines(block.lines);
    const auto textOf = [withText, &lines](auto shape) {
        return withText ? joinedLines(lines, shape) : std::u16string();
    };
    if (firstBlock && script::titlePagePattern().contains(text::trimView(lines.front())))
        return ReviewParagraph{0, ReviewParagraph::Role::other(), textOf(asWritten), false};

    const bool flagged = text::trimView(lines.front()) == checkMarker;
    if (flagged) {
        lines = lines.subspan(1);
        if (lines.empty()) return std::nullopt;
    }
    const std::u16string_view first = lines.front();
    if (lines.size() == 1) {
        if (auto act = script::actHeading(first)) return ReviewParagraph{0, ReviewParagraph::Role::act(), *act, false};
        if (auto scene = script::sceneHeading(first))
            return ReviewParagraph{0, ReviewParagraph::Role::scene(), *scene, false};
    }

    // A speech marked for checking has its cue under the marker, where parseScript sees none; the
    // review still offers it as a speech so the operator can confirm it.
    const std::optional<std::u16string> name =
        (flagged || block.cue) && lines.size() >= 2 ? cues::scriptCueName(first) : std::nullopt;
    if (name) {
        lines = lines.subspan(1);
        return ReviewParagraph{0, ReviewParagraph::Role::speech(*name), textOf(text::trimView), flagged};
    }

    const std::u16string_view t = text::trimView(first);
    if (cues::isTechnicalLine(t, cues::Technical::review) || t == u"===" ||
        (lines.size() == 1 && text::startsWith(t, u"[[") && text::endsWith(t, u"]]")))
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
    const std::vector<std::u16string_view> lines = script::scriptLineViews(scriptText, storage);
    const size_t boneyard = boneyardStart(lines);
    bool first = true;
    forEachBlock(lines, boneyard, [&](Block&& block) {
        if (auto paragraph = paragraphOf(block, first, withText)) visit(std::move(*paragraph));
        first = false;
    });
    // The boneyard's lines, joined again, are the rest of the text as read.
    if (boneyard < lines.size()) {
        const char16_t* const start = lines[boneyard].data();
        const std::u16string_view rest(start, static_cast<size_t>(lines.back().data() + lines.back().size() - start));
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
                              : static_cast<int64_t>(groupSpeechLines(nonEmptyTrimmedLines(paragraph.text)).size());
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
