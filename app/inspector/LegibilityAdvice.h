#pragma once

// The legibility advice under the inspector's sections: how tall the capitals are against what the
// farthest seat needs, the font size that meets it, and the warning about letters narrower than
// the display draws sharply. The figures come from the engine; the advice itself is a plain
// function of them, so its boundaries are tested without fonts or a screen.

#include "app/document/Project.h"
#include "engine/Legibility.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace lumetra::inspector {

// What the advice is worked out from, computed afresh from the current settings.
struct LegibilityFigures {
    std::optional<Legibility> legibility;
    std::optional<double> neededFontSizePx; // whole pixels; absent without legibility or when no finite size does
    double letterWidthPx = 0;               // the style's average letter width, device pixels

    bool operator==(const LegibilityFigures&) const = default;
};

// Measures the style's font: its capital-height ratio and average letter width.
LegibilityFigures legibilityFigures(const ProjectSettings& settings);

// The sizes the advice's button may offer: a whole number of pixels from 1 up to the largest
// whole number a double holds exactly. The Size field takes any positive size, so a large venue
// is offered sizes beyond the slider's 400.
inline constexpr double smallestOfferedSizePx = 1;
inline constexpr double largestOfferedSizePx = 9007199254740992.0; // 2^53

struct AdviceItem {
    enum class Kind { capitals, sizeButton, letterWarning };
    Kind kind = Kind::capitals;
    bool ok = false;    // the check mark rather than the warning
    QString text;
    double sizePx = 0;  // a button: the size it writes

    bool operator==(const AdviceItem&) const = default;
};

// In order: the capitals line, the "Use N px" button, the narrow-letter warning; each only when
// its condition holds. Numbers are written in `locale`.
std::vector<AdviceItem> legibilityAdvice(const LegibilityFigures& figures, const TextStyle& style,
                                         double minLetterWidthPx, const QLocale& locale);

} // namespace lumetra::inspector
