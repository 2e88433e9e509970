#pragma once

// The script text: the one plain-text form (close to Fountain) in which every play is kept, and
// its reader into speech blocks.

#include "engine/Text.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumetra {

struct SpeechBlock {
    std::u16string act;
    std::u16string scene;
    std::u16string who;
    std::u16string text;

    bool operator==(const SpeechBlock&) const = default;
};

struct Title {
    std::u16string act;
    std::u16string scene;
    std::u16string who;
    std::vector<std::u16string> lines;

    bool operator==(const Title&) const = default;
};

void to_json(nlohmann::json& j, const SpeechBlock& b);
void from_json(const nlohmann::json& j, SpeechBlock& b);
void to_json(nlohmann::json& j, const Title& t);
void from_json(const nlohmann::json& j, Title& t);

namespace script {

// The shared patterns of the grammar, compiled once.
const text::Regex& wholeLineParentheticalPattern();
const text::Regex& inlineDirectionPattern();
const text::Regex& titlePagePattern();

// The two preparations every reader makes: CRs removed, one leading U+FEFF dropped, cut at LF.
std::vector<std::u16string> scriptLines(std::u16string_view text);
// The same lines one at a time, without keeping them all; each view lasts until the next call.
void forEachScriptLine(std::u16string_view text, const std::function<void(std::u16string_view)>& visit);
// The same lines as views: of `text` itself when it has nothing to remove, else of `storage`, which
// must outlive them. A long play is then not copied line by line.
std::vector<std::u16string_view> scriptLineViews(std::u16string_view text, std::u16string& storage);
// The text those lines are cut from: `text` itself when it has no CR and no leading mark, else
// `storage` holding it without them.
std::u16string_view withoutCarriageReturns(std::u16string_view text, std::u16string& storage);

// The lines of a text one after another, each with its neighbours: a long play is read in place,
// never as a list of all its lines. Lines are cut at LF as text::split cuts them.
class LineWindow {
public:
    explicit LineWindow(std::u16string_view text);

    bool atEnd() const { return !hasCurrent_; }
    std::u16string_view current() const { return current_; }
    void advance();
    // The cue test on the current line (cueAt's), which sees the lines on either side of it.
    std::optional<std::u16string> cue() const;
    // Where the run of lines from the current one ends: at the next blank line or the text's end.
    const char16_t* runEnd() const;

private:
    bool take(std::u16string_view& line);

    std::u16string_view text_;
    size_t position_ = 0;
    bool finished_ = false;
    std::u16string_view previous_, current_, next_;
    bool hasPrevious_ = false, hasCurrent_ = false, hasNext_ = false;
};

// The cue test shared by every reader: line i (right-trimmed) opens a speech. Returns the
// speaker (group 1 trimmed) or nothing.
std::optional<std::u16string> cueAt(const std::vector<std::u16string>& lines, size_t i);
std::optional<std::u16string> cueAt(const std::vector<std::u16string_view>& lines, size_t i);

// Whether a right-trimmed line is an act or a scene heading, and its heading text.
std::optional<std::u16string> actHeading(std::u16string_view rightTrimmedLine);
std::optional<std::u16string> sceneHeading(std::u16string_view rightTrimmedLine);

} // namespace script

// One item of a dialogue line cut at its inline directions: a piece of text, or a break.
struct InlineBreak {
    bool operator==(const InlineBreak&) const = default;
};
using InlineItem = std::variant<std::u16string, InlineBreak>;

std::vector<SpeechBlock> parseScript(std::u16string_view text);
// The same blocks one at a time, in order, none kept: a long play's speeches are never all held.
// The reading stops when `visit` answers false.
void forEachSpeechBlock(std::u16string_view text, const std::function<bool(SpeechBlock&&)>& visit);
std::vector<std::vector<std::u16string>> groupSpeechLines(const std::vector<std::u16string>& lines);
// How many groups groupSpeechLines makes of these lines, read where they are: a speech as long as a
// play is not copied to be counted.
size_t countSpeechGroups(std::span<const std::u16string_view> lines);
std::vector<InlineItem> splitInlineDirections(std::u16string_view line);
std::u16string joinSpeechLines(const std::vector<std::u16string>& lines);
std::u16string trimTrailingWhitespace(std::u16string_view s);
// Drops characters of the set at both ends; a character is a whole user-perceived character.
std::u16string trimCharacters(std::u16string_view s, std::u16string_view set);

} // namespace lumetra
