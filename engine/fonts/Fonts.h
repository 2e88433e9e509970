#pragma once

// Text measurement in real fonts: fontconfig finds the face for a PostScript name, HarfBuzz shapes
// and measures it. The engine core never sees either library; it receives width functions.

#include <memory>
#include <string>
#include <string_view>

namespace lumetra {

struct TextStyle;

// One font face, independent of size. Implementations are immutable once made and safe to use
// from several threads at once; tests supply faces with known advances.
class FontFace {
public:
    virtual ~FontFace() = default;

    virtual double unitsPerEm() const = 0;
    // The advance of the string shaped as one line, in font units: unhinted, trailing spaces
    // included, characters the face lacks measured in a fallback face. Not additive over pieces.
    virtual double advance(std::u16string_view s) const = 0;
    // The height of a capital letter in font units; positive for every real face.
    virtual double capHeight() const = 0;
    // The font file the output surface must draw with, and the face inside it; empty when none.
    virtual std::string filePath() const { return {}; }
    virtual unsigned faceIndex() const { return 0; }
    // The PostScript name of the face, empty when unknown.
    virtual std::string postScriptName() const { return {}; }
};

// A face at a size in pixels.
struct FontMetrics {
    std::shared_ptr<const FontFace> font;
    double sizePx = 0;
};

// The face with that PostScript name; when none has it, the face of the same family with the
// weight and slant its style names ("Helvetica-Bold": the bold of Helvetica's metric twin), else
// fontconfig's substitute. Always a face that measures real widths, never zero advances.
std::shared_ptr<const FontFace> resolveFontFace(std::u16string_view postScriptName);

// The face resolved for `name` at `sizePx`; a size that is not a positive number is taken as 12.
FontMetrics makeFont(std::u16string_view name, double sizePx);
// The typographic width in pixels of the string laid out as one line.
double textWidth(std::u16string_view s, const FontMetrics& font);
// The cap height divided by the size.
double capHeightRatio(const FontMetrics& font);
// The width of the sample sentence in the style's font, per code unit, in pixels.
double averageGlyphWidth(const TextStyle& style);

} // namespace lumetra
