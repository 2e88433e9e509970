#include "engine/fonts/Fonts.h"

#include "engine/Text.h"
#include "engine/fonts/FontconfigValues.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace lumetra {

namespace {

// What fontconfig said about a face, kept to ask for fallbacks in the same spirit.
struct FaceRequest {
    std::string family;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

class HarfBuzzFace;

// Every fontconfig call and every shared cache goes through this one lock: fontconfig's own
// thread safety varies between versions, and the calls are rare next to shaping.
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const HarfBuzzFace> fallbackFace(const HarfBuzzFace& primary, char32_t c);

class HarfBuzzFace final : public FontFace {
public:
    HarfBuzzFace(hb_font_t* font, std::string path, unsigned index, std::string postScriptName, FaceRequest request)
        : font_(font), path_(std::move(path)), index_(index), postScriptName_(std::move(postScriptName)),
          request_(std::move(request))
    {
        upem_ = hb_face_get_upem(hb_font_get_face(font_));
        capHeight_ = measureCapHeight();
        hb_font_make_immutable(font_);
    }
    ~HarfBuzzFace() override { hb_font_destroy(font_); }
    HarfBuzzFace(const HarfBuzzFace&) = delete;
    HarfBuzzFace& operator=(const HarfBuzzFace&) = delete;

    double unitsPerEm() const override { return upem_; }
    double capHeight() const override { return capHeight_; }
    std::string filePath() const override { return path_; }
    unsigned faceIndex() const override { return index_; }
    std::string postScriptName() const override { return postScriptName_; }
    const FaceRequest& request() const { return request_; }

    bool hasGlyph(char32_t c) const
    {
        hb_codepoint_t glyph = 0;
        return hb_font_get_nominal_glyph(font_, c, &glyph) && glyph != 0;
    }

    double advance(std::u16string_view s) const override
    {
        if (s.empty()) return 0;
        Shaped shaped = shape(s);
        if (!shaped.lacksGlyphs()) return shaped.total();

        // Clusters with a missing glyph are measured again, as runs, in fallback faces.
        const auto missing = shaped.missingRanges(s.size());
        double width = shaped.totalExcept(missing);
        for (const auto& [start, end] : missing) width += fallbackAdvance(s.substr(start, end - start));
        return width;
    }

    // The advance in this face alone, notdef boxes included.
    double ownAdvance(std::u16string_view s) const { return s.empty() ? 0 : shape(s).total(); }

    std::unique_ptr<PreparedAdvances> prepare(std::u16string_view s) const override;

    static void releaseSpareBuffers()
    {
        auto& spare = spareBuffers();
        for (hb_buffer_t* b : spare) hb_buffer_destroy(b);
        std::vector<hb_buffer_t*>().swap(spare);
    }

private:
    // Buffers of this thread not in use. A buffer belongs to one thread at a time, which keeps
    // the face shareable; reusing it spares the allocations of a fresh one per measurement.
    static std::vector<hb_buffer_t*>& spareBuffers()
    {
        struct Pool {
            std::vector<hb_buffer_t*> buffers;
            ~Pool()
            {
                for (hb_buffer_t* b : buffers) hb_buffer_destroy(b);
            }
        };
        thread_local Pool pool;
        return pool.buffers;
    }

    // One shaping result, holding its buffer until it goes; shaping inside the fallback while
    // a result lives takes another buffer.
    class Shaped {
    public:
        explicit Shaped(hb_buffer_t* buffer) : buffer_(buffer)
        {
            unsigned count = 0;
            infos_ = hb_buffer_get_glyph_infos(buffer_, &count);
            positions_ = hb_buffer_get_glyph_positions(buffer_, &count);
            count_ = count;
        }
        ~Shaped()
        {
            auto& spare = spareBuffers();
            if (spare.size() < 4) {
                hb_buffer_clear_contents(buffer_);
                spare.push_back(buffer_);
            } else {
                hb_buffer_destroy(buffer_);
            }
        }
        Shaped(const Shaped&) = delete;
        Shaped& operator=(const Shaped&) = delete;

        double total() const
        {
            int64_t sum = 0;
            for (unsigned i = 0; i < count_; ++i) sum += positions_[i].x_advance;
            return static_cast<double>(sum);
        }

        bool lacksGlyphs() const
        {
            for (unsigned i = 0; i < count_; ++i)
                if (infos_[i].codepoint == 0) return true;
            return false;
        }

        // The UTF-16 ranges of the clusters holding a notdef glyph, merged and in text order.
        std::vector<std::pair<size_t, size_t>> missingRanges(size_t length) const
        {
            std::vector<uint32_t> starts;
            std::vector<uint32_t> missingStarts;
            for (unsigned i = 0; i < count_; ++i) {
                starts.push_back(infos_[i].cluster);
                if (infos_[i].codepoint == 0) missingStarts.push_back(infos_[i].cluster);
            }
            std::sort(starts.begin(), starts.end());
            starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
            std::sort(missingStarts.begin(), missingStarts.end());
            missingStarts.erase(std::unique(missingStarts.begin(), missingStarts.end()), missingStarts.end());

            std::vector<std::pair<size_t, size_t>> ranges;
            for (uint32_t start : missingStarts) {
                const auto next = std::upper_bound(starts.begin(), starts.end(), start);
                const size_t end = next == starts.end() ? length : *next;
                if (!ranges.empty() && ranges.back().second == start)
                    ranges.back().second = end;
                else
                    ranges.emplace_back(start, end);
            }
            return ranges;
        }

        unsigned count() const { return count_; }
        const hb_glyph_info_t& info(unsigned i) const { return infos_[i]; }
        const hb_glyph_position_t& position(unsigned i) const { return positions_[i]; }
        hb_script_t script() const
        {
            hb_segment_properties_t properties;
            hb_buffer_get_segment_properties(buffer_, &properties);
            return properties.script;
        }

        double totalExcept(const std::vector<std::pair<size_t, size_t>>& ranges) const
        {
            // The ranges are sorted and disjoint: a search, not a scan, since a long line of words
            // the face lacks has a range per word.
            int64_t sum = 0;
            for (unsigned i = 0; i < count_; ++i) {
                const size_t cluster = infos_[i].cluster;
                const auto after = std::upper_bound(ranges.begin(), ranges.end(), cluster,
                                                    [](size_t c, const auto& r) { return c < r.first; });
                const bool skipped = after != ranges.begin() && cluster < std::prev(after)->second;
                if (!skipped) sum += positions_[i].x_advance;
            }
            return static_cast<double>(sum);
        }

    private:
        hb_buffer_t* buffer_;
        hb_glyph_info_t* infos_ = nullptr;
        hb_glyph_position_t* positions_ = nullptr;
        unsigned count_ = 0;
    };

    Shaped shape(std::u16string_view s) const
    {
        auto& spare = spareBuffers();
        hb_buffer_t* buffer = nullptr;
        if (spare.empty()) {
            buffer = hb_buffer_create();
        } else {
            buffer = spare.back();
            spare.pop_back();
        }
        const auto length = static_cast<int>(s.size());
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(s.data()), length, 0, length);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font_, buffer, nullptr, 0);
        return Shaped(buffer);
    }

    // Each user-perceived character goes to the face that has its first code point (this one
    // when no fallback has it); neighbours in the same face are shaped together.
    double fallbackAdvance(std::u16string_view run) const
    {
        double width = 0;
        const HarfBuzzFace* current = nullptr;
        std::shared_ptr<const HarfBuzzFace> keep;
        size_t groupStart = 0;
        auto flush = [&](size_t end) {
            if (current && end > groupStart)
                width += current->ownAdvance(run.substr(groupStart, end - groupStart)) * upem_ / current->upem_;
        };
        const auto boundaries = text::graphemeBoundaries(run);
        for (size_t k = 0; k + 1 < boundaries.size(); ++k) {
            const char32_t c = text::codePointAt(run, boundaries[k]);
            auto face = fallbackFace(*this, c);
            const HarfBuzzFace* chosen = face ? face.get() : this;
            if (chosen != current) {
                flush(boundaries[k]);
                current = chosen;
                keep = face;
                groupStart = boundaries[k];
            }
        }
        flush(run.size());
        return width;
    }

    double measureCapHeight() const
    {
        hb_position_t position = 0;
        if (hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &position) && position > 0)
            return position;
        hb_codepoint_t glyph = 0;
        hb_glyph_extents_t extents{};
        if (hb_font_get_nominal_glyph(font_, U'H', &glyph) && glyph != 0
            && hb_font_get_glyph_extents(font_, glyph, &extents) && extents.y_bearing > 0)
            return extents.y_bearing;
        hb_ot_metrics_get_position_with_fallback(font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &position);
        if (position > 0) return position;
        return 0.7 * upem_;
    }

    hb_font_t* font_;
    std::string path_;
    unsigned index_;
    std::string postScriptName_;
    FaceRequest request_;
    double upem_ = 1000;
    double capHeight_ = 700;
};

// One shaping of a whole text, read as the shaping of its ranges. HarfBuzz guarantees that cutting
// the text where a cluster starts without HB_GLYPH_FLAG_UNSAFE_TO_BREAK and shaping the pieces
// apart gives the same glyphs and advances as the whole; a range cut only at such places is the
// sum of its clusters' advances. Shaping a range alone also guesses its script from its own first
// letter, so a range whose guess differs from the whole text's (a Greek word in English, a run of
// digits) is not read off. Neither is a range holding a glyph the face lacks: the fallback faces
// measure it.
class ShapedText final : public PreparedAdvances {
public:
    // Read straight from the shaping's glyphs: the per-cluster sums are gathered in the arrays
    // that keep the running sums, with no copy of the glyphs in between.
    ShapedText(std::u16string_view s, hb_script_t script, const hb_glyph_info_t* infos,
               const hb_glyph_position_t* positions, unsigned count)
        : at_(sparePlaces())
    {
        const size_t n = s.size();
        at_.assign(n + 1, Place{0, 0, static_cast<uint32_t>(n), 0, 0});
        // First per cluster start i: at_[i + 1].sum its advance, at_[i + 1].missing its notdef
        // glyphs, at_[i].safe 1 for a start, 2 for an unsafe one.
        for (unsigned g = 0; g < count; ++g) {
            const size_t c = std::min<size_t>(infos[g].cluster, n);
            if (c < n) {
                at_[c + 1].sum += positions[g].x_advance;
                if (infos[g].codepoint == 0) ++at_[c + 1].missing;
            }
            const bool unsafe = hb_glyph_info_get_glyph_flags(&infos[g]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK;
            at_[c].safe = std::max<uint8_t>(at_[c].safe, unsafe ? 2 : 1);
        }
        for (size_t i = 0; i < n; ++i) {
            at_[i + 1].sum += at_[i].sum;
            at_[i + 1].missing += at_[i].missing;
            at_[i].safe = at_[i].safe == 1;
        }
        at_[0].safe = 1;
        at_[n].safe = 1;

        // The first code point at or after i that has a script of its own, and whether that script
        // is the whole text's; a range shaped alone takes the script of its first such code point.
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        for (size_t i = n; i-- > 0;) {
            char32_t c = s[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            // ASCII letters are Latin, the rest of ASCII Common: answered without a lookup.
            const hb_script_t own = c >= 0x80 ? hb_unicode_script(unicode, c)
                                    : ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') ? HB_SCRIPT_LATIN
                                                                                  : HB_SCRIPT_COMMON;
            if (own == HB_SCRIPT_COMMON || own == HB_SCRIPT_INHERITED || own == HB_SCRIPT_UNKNOWN) {
                at_[i].nextScripted = at_[i + 1].nextScripted;
            } else {
                at_[i].nextScripted = static_cast<uint32_t>(i);
                at_[i].sameScript = own == script;
            }
        }
        unscripted_ = script == HB_SCRIPT_INVALID;
    }

    ~ShapedText() override
    {
        constexpr size_t keptPlaces = size_t{1} << 14;
        auto& kept = spares();
        if (at_.capacity() <= keptPlaces && kept.size() < 2) kept.push_back(std::move(at_));
    }
    ShapedText(const ShapedText&) = delete;
    ShapedText& operator=(const ShapedText&) = delete;

    // advance(begin, ends[i]) * scale / unitsPerEm for ascending ends, written to `widths` up to and
    // including the first wider than `limit`, or up to the first range not read off the shaping;
    // returns how many it wrote. What is known of `begin` is looked up once for the row.
    size_t widths(size_t begin, const size_t* ends, size_t count, double scale, double unitsPerEm, double limit,
                  double* widths) const
    {
        if (begin >= at_.size() || !at_[begin].safe) return 0;
        const Place& b = at_[begin];
        const size_t scripted = b.nextScripted;
        const bool scriptedSame = scripted < at_.size() && at_[scripted].sameScript;
        size_t i = 0;
        for (; i < count; ++i) {
            const size_t end = ends[i];
            if (begin >= end || end >= at_.size()) break;
            const Place& e = at_[end];
            if (!e.safe || e.missing != b.missing) break;
            if (scripted < end ? !scriptedSame : !unscripted_) break;
            const double w = static_cast<double>(e.sum - b.sum) * scale / unitsPerEm;
            widths[i] = w;
            if (!(w <= limit)) return i + 1;
        }
        return i;
    }

    std::optional<double> advance(size_t begin, size_t end) const override
    {
        if (begin >= end || end >= at_.size()) return std::nullopt;
        const Place& b = at_[begin];
        const Place& e = at_[end];
        if (!b.safe || !e.safe || e.missing != b.missing) return std::nullopt;
        const size_t scripted = b.nextScripted;
        if (scripted < end ? !at_[scripted].sameScript : !unscripted_) return std::nullopt;
        return static_cast<double>(e.sum - b.sum);
    }

private:
    // What is known at code unit i, in one place: a range's look-ups touch two of them.
    struct Place {
        int64_t sum = 0;           // advances of the clusters starting before i
        uint32_t missing = 0;      // notdef glyphs of the clusters starting before i
        uint32_t nextScripted = 0; // see above; texts are shorter than 2^30
        uint8_t safe = 0;          // a range may start or end at i
        uint8_t sameScript = 0;
    };

public:
    static void releaseSpares() { std::vector<std::vector<Place>>().swap(spares()); }

private:
    // The room of this thread's texts prepared before: a play's speeches are prepared one after
    // another, and a fresh array for each costs more than filling it. Only a short text's room
    // is kept, so a long speech's goes back to the system.
    static std::vector<std::vector<Place>>& spares()
    {
        thread_local std::vector<std::vector<Place>> kept;
        return kept;
    }
    static std::vector<Place> sparePlaces()
    {
        auto& kept = spares();
        if (kept.empty()) return {};
        std::vector<Place> places = std::move(kept.back());
        kept.pop_back();
        return places;
    }

    std::vector<Place> at_;
    bool unscripted_ = false;
};

std::unique_ptr<PreparedAdvances> HarfBuzzFace::prepare(std::u16string_view s) const
{
    if (s.empty() || s.size() > 0x3FFFFFFF) return nullptr;
    Shaped shaped = shape(s);
    if (shaped.count() == 0) return nullptr; // HarfBuzz could not allocate; measure ranges alone
    return std::make_unique<ShapedText>(s, shaped.script(), &shaped.info(0), &shaped.position(0), shaped.count());
}

// The last resort when no font file can be loaded at all: half an em per user-perceived
// character, so that text never measures as nothing and every title seems to fit.
class EstimatedFace final : public FontFace {
public:
    double unitsPerEm() const override { return 1000; }
    double advance(std::u16string_view s) const override { return 500.0 * static_cast<double>(text::graphemeCount(s)); }
    double capHeight() const override { return 700; }
};

std::string asciiLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

using fontconfig::integerOf;
using fontconfig::stringOf;

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Loaded faces by file and index: font files do not change under a running process, and a face
// is immutable, so every context may share it.
std::map<std::pair<std::string, unsigned>, std::shared_ptr<const HarfBuzzFace>>& loadedFaces()
{
    static std::map<std::pair<std::string, unsigned>, std::shared_ptr<const HarfBuzzFace>> faces;
    return faces;
}

// Call with the registry lock held.
std::shared_ptr<const HarfBuzzFace> loadFace(FcPattern* match)
{
    const std::string path = stringOf(match, FC_FILE);
    if (path.empty()) return nullptr;
    const auto index = static_cast<unsigned>(std::max(0, integerOf(match, FC_INDEX, 0)));
    auto& faces = loadedFaces();
    if (auto found = faces.find({path, index}); found != faces.end()) return found->second;

    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) return nullptr;
    hb_face_t* face = hb_face_create(blob, index);
    hb_blob_destroy(blob);
    if (hb_face_get_glyph_count(face) == 0 || hb_face_get_upem(face) == 0) {
        hb_face_destroy(face);
        return nullptr;
    }
    hb_face_make_immutable(face);
    hb_font_t* font = hb_font_create(face);
    hb_face_destroy(face);
    FaceRequest request{stringOf(match, FC_FAMILY), integerOf(match, FC_WEIGHT, FC_WEIGHT_REGULAR),
                        integerOf(match, FC_SLANT, FC_SLANT_ROMAN)};
    auto loaded = std::make_shared<const HarfBuzzFace>(font, path, index, stringOf(match, FC_POSTSCRIPT_NAME),
                                                       std::move(request));
    faces[{path, index}] = loaded;
    return loaded;
}

// Call with the registry lock held.
Pattern bestMatch(FcPattern* pattern)
{
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(nullptr, pattern, &result));
}

// "Bold", "BoldOblique", "LightItalic"... as fontconfig weight and slant.
void addStyle(FcPattern* pattern, std::string style)
{
    style = asciiLower(std::move(style));
    auto has = [&style](const char* word) { return style.find(word) != std::string::npos; };
    int weight = FC_WEIGHT_REGULAR;
    if (has("thin") || has("hairline")) weight = FC_WEIGHT_THIN;
    else if (has("extralight") || has("ultralight")) weight = FC_WEIGHT_EXTRALIGHT;
    else if (has("semibold") || has("demibold") || has("demi")) weight = FC_WEIGHT_DEMIBOLD;
    else if (has("extrabold") || has("ultrabold")) weight = FC_WEIGHT_EXTRABOLD;
    else if (has("black") || has("heavy")) weight = FC_WEIGHT_BLACK;
    else if (has("bold")) weight = FC_WEIGHT_BOLD;
    else if (has("medium")) weight = FC_WEIGHT_MEDIUM;
    else if (has("light")) weight = FC_WEIGHT_LIGHT;
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    if (has("italic")) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    else if (has("oblique")) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_OBLIQUE);
}

// Call with the registry lock held.
std::shared_ptr<const HarfBuzzFace> resolveLocked(const std::string& name)
{
    if (!name.empty()) {
        Pattern byName(FcPatternCreate());
        FcPatternAddString(byName.get(), FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
        if (Pattern match = bestMatch(byName.get());
            match && asciiLower(stringOf(match.get(), FC_POSTSCRIPT_NAME)) == asciiLower(name)) {
            if (auto face = loadFace(match.get())) return face;
        }

        // Another face answered: read the name as "Family-Style".
        const size_t dash = name.rfind('-');
        const std::string family = dash == std::string::npos || dash == 0 ? name : name.substr(0, dash);
        Pattern byFamily(FcPatternCreate());
        FcPatternAddString(byFamily.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        addStyle(byFamily.get(), dash == std::string::npos ? std::string() : name.substr(dash + 1));
        if (Pattern match = bestMatch(byFamily.get()))
            if (auto face = loadFace(match.get())) return face;
    }

    // Fontconfig's substitute could not be loaded: any sans face, then any face at all.
    Pattern sans(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    if (Pattern match = bestMatch(sans.get()))
        if (auto face = loadFace(match.get())) return face;
    Pattern all(FcPatternCreate());
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_POSTSCRIPT_NAME,
                                            static_cast<char*>(nullptr));
    FcFontSet* fonts = FcFontList(nullptr, all.get(), objects);
    FcObjectSetDestroy(objects);
    std::shared_ptr<const HarfBuzzFace> found;
    for (int i = 0; fonts && i < fonts->nfont && !found; ++i) found = loadFace(fonts->fonts[i]);
    if (fonts) FcFontSetDestroy(fonts);
    return found;
}

// Fallback faces per primary face and character; a character no face has is remembered too.
struct FallbackCache {
    std::vector<std::shared_ptr<const HarfBuzzFace>> faces;
    std::map<char32_t, std::shared_ptr<const HarfBuzzFace>> byCharacter;
};

std::shared_ptr<const HarfBuzzFace> fallbackFace(const HarfBuzzFace& primary, char32_t c)
{
    if (primary.hasGlyph(c)) return nullptr;
    std::lock_guard lock(registryMutex());
    static std::map<const HarfBuzzFace*, FallbackCache> caches;
    FallbackCache& cache = caches[&primary];
    if (auto found = cache.byCharacter.find(c); found != cache.byCharacter.end()) return found->second;

    std::shared_ptr<const HarfBuzzFace> chosen;
    for (const auto& face : cache.faces) {
        if (face->hasGlyph(c)) {
            chosen = face;
            break;
        }
    }
    if (!chosen) {
        Pattern pattern(FcPatternCreate());
        const FaceRequest& request = primary.request();
        if (!request.family.empty())
            FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, request.weight);
        FcPatternAddInteger(pattern.get(), FC_SLANT, request.slant);
        FcCharSet* characters = FcCharSetCreate();
        FcCharSetAddChar(characters, c);
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, characters);
        FcCharSetDestroy(characters);
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result);
        for (int i = 0; sorted && i < sorted->nfont && !chosen; ++i) {
            FcCharSet* coverage = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &coverage) != FcResultMatch
                || !FcCharSetHasChar(coverage, c))
                continue;
            Pattern full(FcFontRenderPrepare(nullptr, pattern.get(), sorted->fonts[i]));
            auto face = full ? loadFace(full.get()) : nullptr;
            if (face && face.get() != &primary && face->hasGlyph(c)) chosen = face;
        }
        if (sorted) FcFontSetDestroy(sorted);
        if (chosen) cache.faces.push_back(chosen);
    }
    cache.byCharacter[c] = chosen;
    return chosen;
}

} // namespace

std::shared_ptr<const FontFace> resolveFontFace(std::u16string_view postScriptName)
{
    const std::string name = utf8(text::trim(postScriptName));
    {
        std::lock_guard lock(registryMutex());
        if (FcInit())
            if (auto face = resolveLocked(name)) return face;
    }
    static const auto estimated = std::make_shared<const EstimatedFace>();
    return estimated;
}

FontMetrics makeFont(std::u16string_view name, double sizePx)
{
    // A size of 0, a negative or an undefined one would measure every text as fitting; like the
    // platform font APIs, take the default size of 12 instead.
    constexpr double defaultSizePx = 12;
    return {resolveFontFace(name), std::isfinite(sizePx) && sizePx > 0 ? sizePx : defaultSizePx};
}

double textWidth(std::u16string_view s, const FontMetrics& font)
{
    if (!font.font || s.empty()) return 0;
    return font.font->advance(s) * font.sizePx / font.font->unitsPerEm();
}

PreparedText::PreparedText(std::u16string_view s, FontMetrics font)
    : text_(s),
      font_(std::move(font)),
      unitsPerEm_(font_.font ? font_.font->unitsPerEm() : 1),
      advances_(font_.font ? font_.font->prepare(text_) : nullptr),
      shaped_(dynamic_cast<const ShapedText*>(advances_.get()))
{
}

double PreparedText::width(size_t begin, size_t end)
{
    if (!font_.font || begin >= end || end > text_.size()) return 0;
    const std::optional<double> advance = shaped_ ? static_cast<const ShapedText*>(shaped_)->advance(begin, end)
                                          : advances_ ? advances_->advance(begin, end)
                                                      : std::nullopt;
    if (advance) return *advance * font_.sizePx / unitsPerEm_;
    const uint64_t key = static_cast<uint64_t>(begin) * (text_.size() + 1) + end;
    if (const auto found = shapedAlone_.find(key); found != shapedAlone_.end()) return found->second;
    const double width = textWidth(std::u16string_view(text_).substr(begin, end - begin), font_);
    shapedAlone_.emplace(key, width);
    return width;
}

size_t PreparedText::widths(size_t begin, const size_t* ends, size_t count, double limit, double* widths)
{
    const auto* shaped = static_cast<const ShapedText*>(shaped_);
    size_t i = 0;
    while (i < count) {
        // width's own path, read off the shaping in place where it can be.
        if (shaped && begin < text_.size()) {
            i += shaped->widths(begin, ends + i, count - i, font_.sizePx, unitsPerEm_, limit, widths + i);
            if (i > 0 && !(widths[i - 1] <= limit)) break;
            if (i == count) break;
        }
        const double w = width(begin, ends[i]);
        widths[i++] = w;
        if (!(w <= limit)) break;
    }
    return i;
}

double capHeightRatio(const FontMetrics& font)
{
    if (!font.font) return 0;
    return font.font->capHeight() / font.font->unitsPerEm();
}

void releaseMeasuringSpares()
{
    HarfBuzzFace::releaseSpareBuffers();
    ShapedText::releaseSpares();
}

} // namespace lumetra
