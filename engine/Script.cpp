/*
 * Cuts a script's plain text into speeches, and each speech into groups of lines. A cue line opens
 * a speech, the lines down to the next blank one are its words, and a direction in parentheses
 * ends one group so that the next words start another. forEachSpeechBlock does all this over a
 * moving window of three lines and hands over each group with the act and scene last read.
 * groupSpeechLines and countSpeechGroups divide lines already at hand by the same rules, so the
 * three have to change together.
 */
#include "engine/Script.h"

#include "engine/Cues.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace lumetra {

namespace script {

const text::Regex& wholeLineParentheticalPattern()
{
    // Static, so the pattern is built once, at the first call. Inner parentheses are shut out, so
    // that "(aside)" matches but "(a) and (b)" does not.
    static const text::Regex pattern(u"^\\([^()]*\\)$");
    return pattern;
}

const text::Regex& inlineDirectionPattern()
{
    // Group 1 is the sentence end, or the line's start, that must stand before the direction; it
    // stays with the speech. The direction begins with a small letter and has at most 29
    // characters: "Go. (aside) Now" holds one, "Go (aside) now" does not.
    static const text::Regex pattern(u"(^|[.!?\u2026\u201D\"])\\s*\\(([a-z][^()]{0,28})\\)\\s*");
    return pattern;
}

const text::Regex& titlePagePattern()
{
    static const text::Regex pattern(u"^[A-Za-z][A-Za-z ]*:");
    return pattern;
}

void forEachScriptLine(std::u16string_view text, const std::function<void(std::u16string_view)>& visit)
{
    // Line by line, so that a long play is never copied whole on the way.
    std::u16string line;
    bool first = true;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u'\n', start);
        // The last piece runs to the text's end, so a text that ends in a newline gives one more,
        // empty line, and an empty text gives a single empty line.
        const std::u16string_view piece = text.substr(start, end == std::u16string_view::npos ? end : end - start);
        line.clear();
        for (char16_t c : piece) {
            if (c != u'\r') line.push_back(c);
        }
        // The mark counts only where it leads the text (CRs aside).
        if (first && !line.empty() && line.front() == u'\uFEFF') line.erase(0, 1);
        first = false;
        // The view reads a buffer that the next line overwrites: a visitor that keeps the line
        // must copy it, as scriptLines does.
        visit(line);
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
}

std::vector<std::u16string> scriptLines(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    forEachScriptLine(text, [&](std::u16string_view line) { lines.emplace_back(line); });
    return lines;
}

namespace {

// text::rightTrim's text, in place.
std::u16string_view rightTrimmed(std::u16string_view s)
{
    size_t e = s.size();
    while (e > 0 && text::isWhiteSpace(s[e - 1])) --e;
    return s.substr(0, e);
}

} // namespace

// Gives back `text` itself when it holds no CR and no leading mark. Otherwise the result is a view
// of the cleaned copy in `storage`, which must then outlive it and stay unchanged.
std::u16string_view withoutCarriageReturns(std::u16string_view text, std::u16string& storage)
{
    size_t skip = 0;
    while (skip < text.size() && text[skip] == u'\r') ++skip;
    const bool mark = skip < text.size() && text[skip] == u'\uFEFF';
    if (mark || text.find(u'\r') != std::u16string_view::npos) {
        storage.clear();
        storage.reserve(text.size());
        for (char16_t c : text) {
            if (c != u'\r') storage.push_back(c);
        }
        // Only CRs can stand before the mark, so it is the copy's first unit.
        if (mark) storage.erase(0, 1);
        text = storage;
    }
    return text;
}

std::vector<std::u16string_view> scriptLineViews(std::u16string_view text, std::u16string& storage)
{
    return text::split(withoutCarriageReturns(text, storage), u'\n');
}

namespace {

// A cue needs a blank line or the text's start above it, and a line with words directly below: a
// name before a blank line or on the last line is none. Whether the line itself reads as a name is
// left to cues::scriptCueName.
template <class Lines>
std::optional<std::u16string> cueIn(const Lines& lines, size_t i)
{
    if (i >= lines.size()) return std::nullopt;
    if (i > 0 && !text::isBlank(lines[i - 1])) return std::nullopt;
    if (i + 1 >= lines.size() || text::isBlank(lines[i + 1])) return std::nullopt;
    return cues::scriptCueName(text::rightTrim(lines[i]));
}

} // namespace

std::optional<std::u16string> cueAt(const std::vector<std::u16string>& lines, size_t i) { return cueIn(lines, i); }

std::optional<std::u16string> cueAt(const std::vector<std::u16string_view>& lines, size_t i) { return cueIn(lines, i); }

// However many signs lead the line, they are dropped: "## ACT II" gives "ACT II". Signs alone give
// an empty heading, which is still a heading and not nullopt.
std::optional<std::u16string> actHeading(std::u16string_view line)
{
    if (!text::startsWith(line, u"#")) return std::nullopt;
    const size_t first = line.find_first_not_of(u'#');
    return text::trim(first == std::u16string_view::npos ? std::u16string_view() : line.substr(first));
}

// One full stop marks a scene; a line that opens with two or more, such as "...and then", is not
// taken for a heading.
std::optional<std::u16string> sceneHeading(std::u16string_view line)
{
    if (!text::startsWith(line, u".") || text::startsWith(line, u"..")) return std::nullopt;
    return text::trim(line.substr(1));
}

} // namespace script

void to_json(nlohmann::json& j, const SpeechBlock& b)
{
    j = {{"act", utf8(b.act)}, {"scene", utf8(b.scene)}, {"who", utf8(b.who)}, {"text", utf8(b.text)}};
}

void from_json(const nlohmann::json& j, SpeechBlock& b)
{
    b.act = utf16(j.at("act").get<std::string>());
    b.scene = utf16(j.at("scene").get<std::string>());
    b.who = utf16(j.at("who").get<std::string>());
    b.text = utf16(j.at("text").get<std::string>());
}

void to_json(nlohmann::json& j, const Title& t)
{
    auto lines = nlohmann::json::array();
    for (const auto& line : t.lines) lines.push_back(utf8(line));
    j = {{"act", utf8(t.act)}, {"scene", utf8(t.scene)}, {"who", utf8(t.who)}, {"lines", lines}};
}

void from_json(const nlohmann::json& j, Title& t)
{
    t.act = utf16(j.at("act").get<std::string>());
    t.scene = utf16(j.at("scene").get<std::string>());
    t.who = utf16(j.at("who").get<std::string>());
    const auto& lines = j.at("lines");
    // Iterating a non-array would read a lone string as one line.
    if (!lines.is_array()) throw nlohmann::json::type_error::create(302, "lines must be an array", &j);
    // The lines are appended below, so those `t` held before must go first.
    t.lines.clear();
    for (const auto& line : lines) t.lines.push_back(utf16(line.get<std::string>()));
}

std::vector<SpeechBlock> parseScript(std::u16string_view text)
{
    std::vector<SpeechBlock> blocks;
    forEachSpeechBlock(text, [&blocks](SpeechBlock&& block) {
        blocks.push_back(std::move(block));
        return true;
    });
    return blocks;
}

namespace script {

// The line after the current one is loaded too, because cue() has to look one line ahead.
LineWindow::LineWindow(std::u16string_view text) : text_(text)
{
    hasCurrent_ = take(current_);
    hasNext_ = hasCurrent_ && take(next_);
}

void LineWindow::advance()
{
    previous_ = current_;
    hasPrevious_ = true;
    // With no next line this repeats an old view; hasCurrent_ tells whether current_ counts.
    current_ = next_;
    hasCurrent_ = hasNext_;
    hasNext_ = hasCurrent_ && take(next_);
}

// Lays out the lines at hand as a short list, so that cueIn tests them just as it tests a whole
// script. A missing neighbour is left out, and cueIn then sees the text's start or end there.
std::optional<std::u16string> LineWindow::cue() const
{
    struct Lines {
        const std::u16string_view* items;
        size_t count;
        size_t size() const { return count; }
        std::u16string_view operator[](size_t i) const { return items[i]; }
    };
    std::u16string_view around[3];
    size_t count = 0;
    if (hasPrevious_) around[count++] = previous_;
    const size_t at = count;
    around[count++] = current_;
    if (hasNext_) around[count++] = next_;
    return cueIn(Lines{around, count}, at);
}

// Scans ahead, without moving the window, for the end of the run of lines that are not blank. The
// result is the start of the blank line that stops the run, or the text's end; if the current line
// is blank, it is that line's own start.
const char16_t* LineWindow::runEnd() const
{
    size_t at = static_cast<size_t>(current_.data() - text_.data());
    while (at < text_.size()) {
        const size_t end = std::min(text_.find(u'\n', at), text_.size());
        if (text::isBlank(text_.substr(at, end - at))) break;
        // After a last line without a newline this is one past the text's size, which the min
        // below brings back.
        at = end + 1;
    }
    return text_.data() + std::min(at, text_.size());
}

// The piece after the last newline is still a line, even when empty; finished_ is set with it, and
// later calls answer false and leave `line` as it was.
bool LineWindow::take(std::u16string_view& line)
{
    if (finished_) return false;
    const size_t end = text_.find(u'\n', position_);
    if (end == std::u16string_view::npos) {
        line = text_.substr(position_);
        finished_ = true;
    } else {
        line = text_.substr(position_, end - position_);
        position_ = end + 1;
    }
    return true;
}

} // namespace script

namespace {

bool isAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// One line of a group joined to the text before it: after a space, or straight on where a word
// was hyphenated across the line's end. `any` tells whether the text holds a line yet.
void appendSpeechLine(std::u16string& text, bool& any, std::u16string_view line)
{
    if (any) {
        const size_t n = text.size();
        // The hyphen itself is kept: "well-" and "known" give "well-known". A capital in "Known",
        // or a dash after a space as in "Oh -", gets the usual space.
        const bool hyphenated = n >= 2 && text[n - 1] == u'-' && isAsciiLetter(text[n - 2]) && !line.empty() &&
                                line[0] >= u'a' && line[0] <= u'z';
        if (!hyphenated) text.push_back(u' ');
    }
    any = true;
    text += line;
}

} // namespace

// A line between speeches that is neither a heading nor a cue is passed over. `visit` stops the
// whole reading by answering false.
void forEachSpeechBlock(std::u16string_view text, const std::function<bool(SpeechBlock&&)>& visit)
{
    std::u16string storage;
    script::LineWindow lines(script::withoutCarriageReturns(text, storage));
    std::u16string act, scene;
    while (!lines.atEnd()) {
        // A view: most lines are dialogue, read again below, and need no copy here.
        const std::u16string_view line = script::rightTrimmed(lines.current());
        // Tested only between speeches: within a speech's run of lines such a line is read as
        // words.
        if (text::startsWith(line, u"/*")) break;
        if (auto heading = script::actHeading(line)) {
            // Act and scene each hold until the next heading of their own kind; a new act leaves
            // the scene as it was.
            act = std::move(*heading);
            lines.advance();
            continue;
        }
        if (auto heading = script::sceneHeading(line)) {
            scene = std::move(*heading);
            lines.advance();
            continue;
        }
        // Read before the window moves on, while the name is still the current line. The advance
        // comes before the test, so that a line that is no cue is passed too.
        auto who = lines.cue();
        lines.advance();
        if (!who) continue;
        // The speech's groups (groupSpeechLines) are joined as its lines are read, never held as
        // lines first: a speech as long as a play is held once, not three times.
        // Each group is given room for the rest of the speech at once, which its text never
        // outgrows: grown by doubling, a long speech would take up to three times its size.
        std::u16string joined;
        bool any = false;
        const char16_t* const speechEnd = lines.atEnd() ? nullptr : lines.runEnd();
        const auto append = [&](std::u16string_view piece) {
            // Enough room because trimming only shortens lines, and a joining space takes the
            // place of the newline between them.
            if (!any) joined.reserve(static_cast<size_t>(speechEnd - lines.current().data()));
            appendSpeechLine(joined, any, piece);
        };
        // An empty group makes no block: a direction at the speech's start, or two in a row, hand
        // over nothing and the reading goes on. A group of 400 units gives back its spare room
        // when that is more than 164 units.
        const auto handOver = [&] {
            if (!any) return true;
            any = false;
            // A group that ends early hands over only what it holds.
            if (joined.capacity() - joined.size() > joined.size() / 4 + 64) joined.shrink_to_fit();
            // The exchange leaves `joined` empty, so the next group starts afresh and reserves its
            // own room.
            return visit({act, scene, *who, std::exchange(joined, {})});
        };
        for (; !lines.atEnd() && !text::isBlank(lines.current()); lines.advance()) {
            const std::u16string_view line = text::trimView(lines.current());
            if (line.find(u'(') == std::u16string_view::npos) {
                if (!line.empty()) append(line);
                continue;
            }
            // Needed besides the inline pattern, which takes only short directions in small
            // letters: "(Exit the King)" is caught here alone.
            if (script::wholeLineParentheticalPattern().fullMatch(line)) {
                if (!handOver()) return;
                continue;
            }
            for (const auto& item : splitInlineDirections(line)) {
                if (const auto* piece = std::get_if<std::u16string>(&item))
                    append(*piece);
                else if (!handOver())
                    return;
            }
        }
        if (!handOver()) return;
    }
}

// The list has a last group to append to at every step. A new one is opened only when that one
// holds lines, so no group but the last can be empty, and it is dropped at the end; lines without
// words give no groups.
std::vector<std::vector<std::u16string>> groupSpeechLines(const std::vector<std::u16string>& lines)
{
    std::vector<std::vector<std::u16string>> groups(1);
    auto startGroup = [&groups] {
        if (!groups.back().empty()) groups.emplace_back();
    };
    for (const auto& raw : lines) {
        std::u16string line = text::trim(raw);
        // Both kinds of direction are in parentheses: most lines have none and skip the patterns.
        if (line.find(u'(') == std::u16string::npos) {
            if (!line.empty()) groups.back().push_back(std::move(line));
            continue;
        }
        if (script::wholeLineParentheticalPattern().fullMatch(line)) {
            startGroup();
            continue;
        }
        for (auto& item : splitInlineDirections(line)) {
            if (auto* piece = std::get_if<std::u16string>(&item))
                groups.back().push_back(std::move(*piece));
            else
                startGroup();
        }
    }
    if (groups.back().empty()) groups.pop_back();
    return groups;
}

// Counts the groups groupSpeechLines would return without keeping them. The first piece after a
// break opens a group, so breaks in a row, or at either end, add nothing.
size_t countSpeechGroups(std::span<const std::u16string_view> lines)
{
    size_t groups = 0;
    bool open = false;
    const auto piece = [&] {
        if (!open) ++groups;
        open = true;
    };
    for (const std::u16string_view raw : lines) {
        const std::u16string_view line = text::trimView(raw);
        if (line.find(u'(') == std::u16string_view::npos) {
            if (!line.empty()) piece();
            continue;
        }
        if (script::wholeLineParentheticalPattern().fullMatch(line)) {
            open = false;
            continue;
        }
        for (const auto& item : splitInlineDirections(line)) {
            if (std::holds_alternative<std::u16string>(item))
                piece();
            else
                open = false;
        }
    }
    return groups;
}

std::vector<InlineItem> splitInlineDirections(std::u16string_view line)
{
    std::vector<InlineItem> items;
    size_t d = 0;
    for (const auto& m : script::inlineDirectionPattern().findAll(line)) {
        // In "Go. (aside) Now" the match starts at the stop, offset 2, and group 1 is one unit
        // long, so the piece ends at 3 and keeps its stop; `d` then moves to 12, the start of
        // "Now".
        const size_t pieceEnd = static_cast<size_t>(m.start(0) + m.groups[1].length());
        std::u16string piece = text::trim(line.substr(d, pieceEnd > d ? pieceEnd - d : 0));
        // A direction that leads the line has nothing before it and leaves just its break.
        if (!piece.empty()) items.emplace_back(std::move(piece));
        items.emplace_back(InlineBreak{});
        d = static_cast<size_t>(m.end(0));
    }
    std::u16string rest = text::trim(line.substr(std::min(d, line.size())));
    if (!rest.empty()) items.emplace_back(std::move(rest));
    return items;
}


std::u16string joinSpeechLines(const std::vector<std::u16string>& lines)
{
    std::u16string text;
    // A flag rather than a test for empty text: after an empty first line the next one still gets
    // its space.
    bool any = false;
    for (const auto& line : lines) appendSpeechLine(text, any, line);
    return text;
}

std::u16string trimTrailingWhitespace(std::u16string_view s) { return text::rightTrim(s); }

// Compares whole grapheme clusters by canonical equivalence, so an accented letter matches in
// composed and decomposed form, and a letter is not cut from its combining mark.
std::u16string trimCharacters(std::u16string_view s, std::u16string_view set)
{
    const auto members = text::graphemes(set);
    auto inSet = [&members](std::u16string_view c) {
        for (auto m : members)
            if (text::canonicallyEqual(m, c)) return true;
        return false;
    };
    const auto clusters = text::graphemes(s);
    size_t b = 0, e = clusters.size();
    while (b < e && inSet(clusters[b])) ++b;
    while (e > b && inSet(clusters[e - 1])) --e;
    // Also covers an empty `s`, for which there is no cluster to index below.
    if (b == e) return {};
    // The clusters are views into `s`, so pointer differences give offsets in it.
    const size_t start = static_cast<size_t>(clusters[b].data() - s.data());
    const size_t end = static_cast<size_t>(clusters[e - 1].data() - s.data()) + clusters[e - 1].size();
    return std::u16string(s.substr(start, end - start));
}

} // namespace lumetra
