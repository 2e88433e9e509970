#pragma once

// Cutting the text of a speech into titles and laying a title out in lines. What a title may hold
// comes from a MeasureContext; its width function is the only thing that knows about fonts.

#include "engine/Script.h"
#include "engine/WordRules.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

using WidthFunction = std::function<double(std::u16string_view)>;

// Widths of ranges [begin, end) of one text, in code units; each the width of that range alone.
using RangeWidthFunction = std::function<double(size_t begin, size_t end)>;

// The widths of the ranges [begin, ends[i]) of one text, ends ascending, written to `widths` up to
// and including the first wider than `limit` (or not a number); returns how many it wrote, at
// least one when count > 0. Each is the range's width as the RangeWidthFunction gives it.
using RowWidthFunction =
    std::function<size_t(size_t begin, const size_t* ends, size_t count, double limit, double* widths)>;

// A prepared text's widths: of ranges one by one, and, when `row` is set, of the ranges from one
// start in one call, which spares the cutting a call per candidate line.
struct PreparedWidths {
    PreparedWidths() = default;
    PreparedWidths(RangeWidthFunction range) : range(std::move(range)) {}

    RangeWidthFunction range;
    RowWidthFunction row;

    double operator()(size_t begin, size_t end) const { return range(begin, end); }
};

// A width function that can also prepare a text so that many of its ranges are measured cheaply
// (a font shapes the text once). Stored as a MeasureContext's width, it still measures strings
// like any width function; the cutting and the line layouts find it there and measure their
// candidate lines as ranges of the speech. prepare(text)(begin, end) must equal
// measure(text.substr(begin, end - begin)) exactly, and the function prepare returns must not
// outlive the call that uses it nor be shared between threads. A context whose width is replaced
// by another function measures through that function alone.
struct PreparableWidth {
    WidthFunction measure;
    std::function<PreparedWidths(std::u16string_view text)> prepare;

    double operator()(std::u16string_view s) const { return measure(s); }
};

struct MeasureContext {
    // The largest signed integer: a title may hold any number of code units.
    static constexpr int64_t noTitleCap = std::numeric_limits<int64_t>::max();

    int64_t nominalChars;  // about how many characters a line holds; scales the cutting's thresholds
    double maxWidth;       // usable width of a line, in the unit of `width`
    int64_t maxLines;      // at least 1
    int64_t maxTitleChars; // UTF-16 code units; noTitleCap for none
    WidthFunction width;   // width of a string laid out as one line

    // Stores maxLines as 1 when it is less than 1.
    MeasureContext(int64_t nominalChars, double maxWidth, int64_t maxLines, int64_t maxTitleChars,
                   WidthFunction width);

    // Measures by UTF-16 code units: a line holds `charactersPerLine` of them.
    static MeasureContext forCharacterCount(int64_t charactersPerLine, int64_t maxLines,
                                            int64_t maxTitleChars = noTitleCap);
};

// The cost of ending a title between words[index - 1] and words[index]; 1 <= index < words.size().
double breakPenalty(const std::vector<std::u16string>& words, size_t index);

struct LineLayout {
    std::vector<std::u16string> lines;
    double cost = 0;

    bool operator==(const LineLayout&) const = default;
};

// The cheapest layout of words[start, count) in exactly k lines no wider than `limit`; on equal
// cost the first in enumeration order (shorter earlier lines) wins.
std::optional<LineLayout> layoutLines(size_t start, size_t k, const std::vector<std::u16string>& words,
                                      size_t count, const MeasureContext& context, double limit);

// Lines and cost; no lines (cost 1e9) when the text fits no layout of at most maxLines lines.
struct WrapResult {
    std::optional<std::vector<std::u16string>> lines;
    double cost = 0;

    bool operator==(const WrapResult&) const = default;
};
WrapResult bestWrap(std::u16string_view text, const MeasureContext& context);

// Fills lines word by word (words cut at U+0020). Never drops text; may exceed any line count.
std::vector<std::u16string> greedyWrap(std::u16string_view text, double maxWidth, const WidthFunction& width);

// bestWrap's lines, or greedyWrap's when there are none.
std::vector<std::u16string> wrapTitle(std::u16string_view text, const MeasureContext& context);

// The titles of one speech, in order: the cheapest cut at word boundaries.
std::vector<std::u16string> splitIntoTitles(std::u16string_view text, const MeasureContext& context);

std::vector<Title> makeTitles(const std::vector<SpeechBlock>& blocks, const MeasureContext& context);

// Positions (ascending) of titles with more than maxLines lines or a line wider than maxWidth.
std::vector<size_t> overflowingTitles(const std::vector<Title>& titles, const MeasureContext& context);

} // namespace lumetra
