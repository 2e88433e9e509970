#pragma once

// The script page: a script text read as a reader sees it on paper, headings, directions,
// centred text and speeches without the markup. Each speech carries the speech indices that
// parseScript gives it, so the page's speeches can be paired with the titles.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

struct ScriptElement {
    enum class Kind { act, scene, action, centered, speech };

    struct Line {
        std::u16string_view text; // without markup; views the text the page was made from (see ScriptPageText)
        bool isDirection = false; // a whole-line parenthetical

        bool operator==(const Line&) const = default;
    };

    // Half-open: lower ..< upper.
    struct Range {
        int64_t lower = 0;
        int64_t upper = 0;

        bool empty() const { return lower >= upper; }
        bool operator==(const Range&) const = default;
    };

    int64_t id = 0; // position in the list
    Kind kind = Kind::action;
    std::u16string text; // heading, action lines joined with LF, centred text, or the speaker
    std::vector<Line> lines;
    Range blocks;

    bool operator==(const ScriptElement&) const = default;
};

// A page's elements and what their lines view besides the script text. A line is the script's own
// characters nearly always, so it views them rather than copying a long play line by line; a line
// that lost markup or a CR views `rewritten`. The lines are valid while both the script text the
// page was made from and `rewritten` live.
struct ScriptPageText {
    std::vector<ScriptElement> elements;
    std::shared_ptr<const std::u16string> rewritten;
};

ScriptPageText scriptPage(std::u16string_view text);

// Appends the pending action lines as one action element (lines joined with LF), when there are
// any, and empties the list.
void flushActionElement(std::vector<std::u16string>& pending, std::vector<ScriptElement>& elements);

} // namespace lumetra
