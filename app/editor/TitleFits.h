#pragma once

// What the titles list derives from the project: every title's number and how its text in the
// shown language fits the display. Fits are cached per title and reused while the title's lines
// are unchanged, so an edit re-measures one title; the cache goes only with the measuring
// context, which is rebuilt only when the settings or the narrowest-letter preference change.
// Qt-free.

#include "app/document/Project.h"
#include "app/document/ProjectChange.h"
#include "app/document/ShiftedPositions.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumetra {

// Too long for the display: more lines than allowed or wider than the line (with a hair of slack
// for rounding). A blank fit (no lines) is never too long.
inline bool isTooLong(const Fit& fit) { return !fit.fits(); }

class TitleFits {
public:
    // Builds the measuring context of a project's settings and the narrowest letter width; tests
    // and benchmarks count with it.
    using MeasureFactory = std::function<MeasureContext(const ProjectSettings&, double minLetterWidthPx)>;

    struct MeasureKey {
        ProjectSettings settings; // the venue takes part too: a venue change also rebuilds
        double minLetterWidthPx = 6.0;

        bool operator==(const MeasureKey&) const = default;
    };

    // Without a factory titles are measured in the settings' font on the device (deviceMeasureContext).
    explicit TitleFits(MeasureFactory factory = {});

    // Numbers and fits of every title. A title with no text in the shown language but text in
    // another gets no fit; a blank title gets a blank fit.
    void recompute(const Project& project, const std::optional<std::u16string>& language, double minLetterWidthPx);
    // The same after a change that touched only `titles` (absent: none): titles changed in place
    // are fitted again, one by one, and the rest is kept. True when that was all; false when the
    // change moved titles or the measuring context, and everything was recomputed.
    bool update(const Project& project, const std::optional<std::u16string>& language, double minLetterWidthPx,
                const std::optional<TitlesChange>& titles)
    {
        return apply(project, language, minLetterWidthPx, titles) == Updated::inPlace;
    }
    // How update() went: titles changed in place only; titles came or went and the numbers after
    // them were shifted (only the touched titles read); or everything was recomputed.
    enum class Updated { inPlace, shifted, recomputed };
    // `before`, the titles the change began with, names the titles that went without a walk over
    // the others; without it a change that removed titles is recomputed.
    Updated apply(const Project& project, const std::optional<std::u16string>& language, double minLetterWidthPx,
                  const std::optional<TitlesChange>& titles, const Titles* before = nullptr);

    // 0 for a title without a number.
    int64_t number(const Uuid& id) const;
    std::optional<Fit> fit(const Uuid& id) const;
    bool numbered(const Uuid& id) const { return numbers_.contains(id); }
    // Every title's number (a walk over all of them).
    std::unordered_map<Uuid, int64_t> numbers() const;
    // Every fit by title (a walk over all of them).
    std::unordered_map<Uuid, Fit> fits() const;
    // How many of the fits are too long, kept as fits come and go so that the status bar's count
    // after a one-title change costs nothing.
    int64_t tooLongCount() const { return tooLong_; }
    // How many titles' measured lines are kept for reuse.
    size_t cachedCount() const;
    const std::optional<MeasureContext>& measure() const { return measure_; }
    const std::optional<MeasureKey>& cachedMeasureKey() const { return cachedMeasureKey_; }

    // The live fit of a draft while it is typed; the cache keeps the stored lines' fit.
    void setFit(const Uuid& id, const Fit& fit);
    void removeFit(const Uuid& id);

private:
    // A title's lines as last measured and their widest line's ratio, at the title's position: a
    // long play has one for every title, so they sit in one array rather than a map node each.
    // The rest of the fit is the lines' count and the measuring context's.
    struct Slot {
        PackedLines lines;
        double ratio = -1; // negative: no fit (no text in the shown language, text in another)

        bool measured() const { return !(ratio < 0); }
    };
    Fit fitOf(const Slot& slot) const;
    void measureInto(Slot& slot, const PackedLines& lines) const;
    // The title's fit from its slot when its lines are the measured ones; measured otherwise.
    void fitTitle(size_t position, const TitleItem& title, const std::optional<std::u16string>& language);
    const Slot* slotOf(const Uuid& id) const;
    void count(const std::optional<Fit>& fit, int sign)
    {
        if (fit && isTooLong(*fit)) tooLong_ += sign;
    }

    MeasureFactory factory_;
    ShiftedPositions numbers_;
    std::vector<Slot> slots_; // by position: number - 1
    // Fits set apart from the slots (a draft's, or none where the title's was removed); few.
    std::unordered_map<Uuid, std::optional<Fit>> drafts_;
    int64_t tooLong_ = 0;
    std::optional<MeasureKey> cachedMeasureKey_;
    std::optional<MeasureContext> measure_;
};

} // namespace lumetra
