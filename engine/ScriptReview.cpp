#include "engine/ScriptReview.h"

#include "engine/Cues.h"
#include "engine/Script.h"
#include "engine/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_map>

namespace lumetra {

namespace {

constexpr std::u16string_view checkMarker = u"[[check]]";

struct Block {
    size_t firstLine = 0; // index of the block's first line in the script's lines
    bool cue = false;     // the first line opens a speech for parseScript
    std::vector<std::u16string> lines;
};

bool isHeadingLine(std::u16string_view line)
{
    return text::startsWith(line, u"#") || (text::startsWith(line, u".") && !text::startsWith(line, u"..")) ||
           text::trim(line) == u"===";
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
    auto append = [&](size_t i, std::u16string line) {
        if (block.lines.empty()) {
            block.firstLine = i;
            // The same cue test as parseScript's, so the review's speeches are exactly its speeches.
            block.cue = script::cueAt(lines, i).has_value();
        }
        block.lines.push_back(std::move(line));
    };
    for (size_t i = 0; i < end; ++i) {
        std::u16string line = text::rightTrim(lines[i]);
        if (text::isBlank(line)) {
            startBlock();
        } else if (block.cue) {
            append(i, std::move(line));
        } else if (isHeadingLine(line)) {
            startBlock();
            append(i, std::move(line));
            startBlock();
        } else {
            append(i, std::move(line));
        }
    }
    startBlock();
}

std::optional<std::u16string> cueName(const std::vector<std::u16string>& block)
{
    if (block.size() < 2) return std::nullopt;
    return cues::scriptCueName(block.front());
}

std::optional<ReviewParagraph> paragraphOf(Block&& block, bool firstBlock)
{
    std::vector<std::u16string> lines = std::move(block.lines);
    if (firstBlock && script::titlePagePattern().contains(text::trim(lines.front())))
        return ReviewParagraph{0, ReviewParagraph::Role::other(), text::join(lines, u"\n"), false};

    const bool flagged = text::trim(lines.front()) == checkMarker;
    if (flagged) {
        lines.erase(lines.begin());
        if (lines.empty()) return std::nullopt;
    }
    const std::u16string& first = lines.front();
    if (lines.size() == 1) {
        if (auto act = script::actHeading(first)) return ReviewParagraph{0, ReviewParagraph::Role::act(), *act, false};
        if (auto scene = script::sceneHeading(first))
            return ReviewParagraph{0, ReviewParagraph::Role::scene(), *scene, false};
    }

    // A speech marked for checking has its cue under the marker, where parseScript sees none; the
    // review still offers it as a speech so the operator can confirm it.
    const std::optional<std::u16string> name = flagged || block.cue ? cueName(lines) : std::nullopt;
    if (name) {
        std::vector<std::u16string> dialogue;
        for (size_t i = 1; i < lines.size(); ++i) dialogue.push_back(text::trim(lines[i]));
        return ReviewParagraph{0, ReviewParagraph::Role::speech(*name), text::join(dialogue, u"\n"), flagged};
    }

    const std::u16string t = text::trim(first);
    if (cues::isTechnicalLine(t, cues::Technical::review) || t == u"===" ||
        (lines.size() == 1 && text::startsWith(t, u"[[") && text::endsWith(t, u"]]")))
        return ReviewParagraph{0, ReviewParagraph::Role::other(), text::join(lines, u"\n"), false};

    std::vector<std::u16string> direction;
    for (const auto& line : lines) {
        std::u16string trimmed = text::trim(line);
        if (text::startsWith(trimmed, u"!")) trimmed.erase(0, 1);
        direction.push_back(std::move(trimmed));
    }
    return ReviewParagraph{0, ReviewParagraph::Role::direction(), text::join(direction, u"\n"), flagged};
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
void forEachParagraph(std::u16string_view scriptText, Visit visit)
{
    std::u16string storage;
    const std::vector<std::u16string_view> lines = script::scriptLineViews(scriptText, storage);
    const size_t boneyard = boneyardStart(lines);
    bool first = true;
    forEachBlock(lines, boneyard, [&](Block&& block) {
        if (auto paragraph = paragraphOf(std::move(block), first)) visit(std::move(*paragraph));
        first = false;
    });
    if (boneyard < lines.size()) {
        const std::vector<std::u16string> rest(lines.begin() + static_cast<std::ptrdiff_t>(boneyard), lines.end());
        visit(ReviewParagraph{0, ReviewParagraph::Role::other(), text::join(rest, u"\n"), false});
    }
}

} // namespace

int64_t paragraphsToCheck(std::u16string_view scriptText)
{
    int64_t count = 0;
    forEachParagraph(scriptText, [&count](ReviewParagraph&& paragraph) { count += paragraph.toCheck ? 1 : 0; });
    return count;
}

std::vector<ReviewParagraph> reviewParagraphs(std::u16string_view scriptText)
{
    std::vector<ReviewParagraph> result;
    forEachParagraph(scriptText, [&result](ReviewParagraph&& paragraph) { result.push_back(std::move(paragraph)); });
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
