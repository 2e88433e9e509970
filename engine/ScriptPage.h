#pragma once

// The script page: a script text read as a reader sees it on paper, headings, directions,
// centred text and speeches without the markup. Each speech carries the speech indices that
// parseScript gives it, so the page's speeches can be paired with the titles.

#include "engine/PackedLine.h"

#include <cstdint>
#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

struct ScriptElement {
    enum class Kind { act, scene, action, centered, speech };

    struct Line {
        Line() = default;
        Line(PackedLine text, bool isDirection) : text(text), isDirection(isDirection) {}
        Line(std::u16string_view text, bool isDirection) : text(text), isDirection(isDirection) {}

        PackedLine text; // without markup; views the text the page was made from (see ScriptPageText)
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

// One element as its page holds it: the text and lines are the page's (or the script text's), valid
// while the page lives.
struct ScriptElementView {
    int64_t id = 0;
    ScriptElement::Kind kind = ScriptElement::Kind::action;
    std::u16string_view text;
    std::span<const ScriptElement::Line> lines;
    ScriptElement::Range blocks;

    bool operator==(const ScriptElementView& other) const;
    // The element as a value of its own; its lines still view what this view's lines view.
    ScriptElement element() const;
};

// A page's elements, held compactly: a long play has tens of thousands of them. Every element's
// text sits in one buffer (a speaker named a thousand times is held once) and every line in one list.
// A line is the script's own characters nearly always, so it views them rather than copying a long
// play line by line; a line that lost markup or a CR views `rewritten()`. The lines are valid while
// both the script text the page was made from and this page (or a copy of it) live.
class ScriptPageText {
public:
    ScriptPageText() = default;
    // Elements made elsewhere; their lines keep viewing what they view.
    explicit ScriptPageText(const std::vector<ScriptElement>& elements);

    bool empty() const { return elements_.empty(); }
    size_t size() const { return elements_.size(); }
    ScriptElementView operator[](size_t i) const;
    // Every element as a value of its own.
    std::vector<ScriptElement> elements() const;
    // The characters of the lines that are not the script's own (null when there are none).
    const std::shared_ptr<const std::u16string>& rewritten() const { return rewritten_; }
    // The lines that view `text` view the same code units in `latin1` instead: the script the page
    // was made from, held one byte a code unit, which the page's holder keeps in place of `text`.
    void viewLatin1(std::u16string_view text, std::string_view latin1);

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ScriptElementView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ScriptElementView;
        Iterator() = default;
        Iterator(const ScriptPageText* page, size_t at) : page_(page), at_(at) {}
        ScriptElementView operator*() const { return (*page_)[at_]; }
        Iterator& operator++()
        {
            ++at_;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const ScriptPageText* page_ = nullptr;
        size_t at_ = 0;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, elements_.size()}; }

private:
    friend class ScriptPageBuilder;

    struct Element {
        uint32_t textAt = 0;
        uint32_t textLength = 0;
        uint32_t firstLine = 0;
        uint32_t lineCount = 0;
        int64_t blocksLower = 0;
        int32_t blocksLength = 0; // upper - lower
        ScriptElement::Kind kind = ScriptElement::Kind::action;
    };

    std::vector<Element> elements_;
    std::vector<ScriptElement::Line> lines_;
    std::u16string texts_;
    std::vector<int64_t> ids_; // empty when each element's id is its place in the list
    std::shared_ptr<const std::u16string> rewritten_;
};

ScriptPageText scriptPage(std::u16string_view text);

} // namespace lumetra
