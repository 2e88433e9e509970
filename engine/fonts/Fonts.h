#pragma once

// Text measurement in real fonts: fontconfig finds the face for a PostScript name, HarfBuzz shapes
// and measures it. The engine core never sees either library; it receives width functions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumetra {

struct DisplayDevice;
struct MeasureContext;
struct TextStyle;

// Advances of ranges of one text, taken from a single shaping of the whole text.
class PreparedAdvances {
public:
    virtual ~PreparedAdvances() = default;
    // The face's advance of the text's code units [begin, end) shaped on their own, bit for bit;
    // nothing when this range cannot be read off the whole text's shaping.
    virtual std::optional<double> advance(size_t begin, size_t end) const = 0;
};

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
    // The text shaped once, for reading advances of its ranges; null when the face cannot.
    virtual std::unique_ptr<PreparedAdvances> prepare(std::u16string_view) const { return nullptr; }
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

// What this thread keeps between measurements (shaping buffers, prepared texts' room) goes back:
// for a job that measures a whole script once on a pool thread that lives on.
void releaseMeasuringSpares();

// The face resolved for `name` at `sizePx`; a size that is not a positive number is taken as 12.
FontMetrics makeFont(std::u16string_view name, double sizePx);
// The typographic width in pixels of the string laid out as one line.
double textWidth(std::u16string_view s, const FontMetrics& font);
// Widths of many ranges of one text: each equals textWidth of that range alone, bit for bit. The
// text is shaped once; a range whose ends the shaping marks safe to break is summed from it, any
// other range is shaped alone, once. Cheap to query, so the cutting asks it for every candidate
// line. An instance serves one thread at a time; make one per text and thread.
class PreparedText {
public:
    PreparedText(std::u16string_view s, FontMetrics font);

    // textWidth(s.substr(begin, end - begin), font); needs begin <= end <= the text's size.
    double width(size_t begin, size_t end);
    // width(begin, ends[i]) for ascending ends, written to `widths` up to and including the first
    // wider than `limit` (or not a number); returns how many it wrote.
    size_t widths(size_t begin, const size_t* ends, size_t count, double limit, double* widths);

private:
    std::u16string text_;
    FontMetrics font_;
    double unitsPerEm_ = 1; // the face's, asked once
    std::unique_ptr<PreparedAdvances> advances_;
    const PreparedAdvances* shaped_ = nullptr; // advances_ when shaped here: read without a virtual call
    std::unordered_map<uint64_t, double> shapedAlone_; // by (begin, end)
};

// The cap height divided by the size.
double capHeightRatio(const FontMetrics& font);
// The width of the sample sentence in the style's font, per code unit, in pixels.
double averageGlyphWidth(const TextStyle& style);

// The one way titles are measured for a display: the device and the style of a project's
// settings, in the style's font, in pixels; letters averaging narrower than minLetterWidthPx (the
// operator's preference, 0 for no limit) are measured as that wide. The caller reads the
// preference; nothing here does.
MeasureContext deviceMeasureContext(const DisplayDevice& device, const TextStyle& style, double minLetterWidthPx);

} // namespace lumetra
