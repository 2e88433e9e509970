#pragma once

// The script page: a script text read as a reader sees it on paper, headings, directions,
// centred text and speeches without the markup. Each speech carries the speech indices that
// parseScript gives it, so the page's speeches can be paired with the titles.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

struct ScriptElement {
    enum class Kind { act, scene, action, centered, speech };

    struct Line {
        std::u16string text;      // without markup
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

std::vector<ScriptElement> scriptPageElements(std::u16string_view text);

// Appends the pending action lines as one action element (lines joined with LF), when there are
// any, and empties the list.
void flushActionElement(std::vector<std::u16string>& pending, std::vector<ScriptElement>& elements);

} // namespace lumetra
