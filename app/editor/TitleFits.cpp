/*
 * Measures titles against the display and keeps the results, so that an edit measures again just
 * what it touched. numbers_ gives an id its place counted from 1, slots_ holds the measured lines
 * at that place minus one, and drafts_ overrides a slot by id. apply takes the cheapest route a
 * change allows and falls back on recompute, which rebuilds all three. tooLong_ is a running
 * count: code that alters one fit takes the old fit out of it first and adds the new one
 * afterwards.
 */
#include "app/editor/TitleFits.h"

#include "engine/fonts/Fonts.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace lumetra {

TitleFits::TitleFits(MeasureFactory factory) : factory_(std::move(factory))
{
    // Calling an empty std::function throws, so the device's measuring is put in its place once,
    // here.
    if (!factory_)
        factory_ = [](const ProjectSettings& settings, double minLetterWidthPx) {
            return deviceMeasureContext(settings.device, settings.style, minLetterWidthPx);
        };
}

void TitleFits::recompute(const Project& project, const std::optional<std::u16string>& language,
                          double minLetterWidthPx)
{
    MeasureKey key{project.settings, minLetterWidthPx};
    const bool reuse = cachedMeasureKey_ == key && measure_;
    if (!reuse) {
        measure_ = factory_(project.settings, minLetterWidthPx);
        cachedMeasureKey_ = std::move(key);
    }

    // The new numbers and slots are built aside because the old ones are still read in the loop. A
    // title that moved from fifth to second place is found through its old number 5 in slots_[4]
    // and lands in slots[1].
    ShiftedPositions numbers;
    numbers.reserve(project.titles.size());
    std::vector<Slot> slots(project.titles.size());
    for (size_t i = 0; i < project.titles.size(); ++i) {
        const TitleItem& title = project.titles[i];
        if (!numbers.insert(title.id, int64_t(i) + 1)) continue; // an id twice: the first one counts
        const PackedLines& lines = title.linesIn(language);
        if (lines.empty() && title.hasText()) continue;
        Slot& slot = slots[i];
        // Most titles are unchanged: their measured slot moves over without a copy.
        if (reuse) {
            const int64_t was = numbers_.find(title.id).value_or(0);
            if (was >= 1 && size_t(was) <= slots_.size()) {
                Slot& old = slots_[size_t(was - 1)];
                // Under the same measuring context equal lines have the same ratio, so the
                // comparison of lines, not the place, decides whether the slot may be used.
                if (old.measured() && old.lines == lines) {
                    slot = std::move(old);
                    // Moving a slot copies its ratio, so the old one would still pass as measured
                    // although its lines are gone.
                    old = Slot{};
                    continue;
                }
            }
        }
        measureInto(slot, lines);
    }

    numbers_ = std::move(numbers);
    slots_ = std::move(slots);
    drafts_.clear();
    // Comes last: the slots are the new ones and no draft overrides them, so they alone give the
    // count.
    tooLong_ = int64_t(std::count_if(slots_.begin(), slots_.end(), [this](const Slot& slot) { return slot.measured() && isTooLong(fitOf(slot)); }));
}

TitleFits::Updated TitleFits::apply(const Project& project, const std::optional<std::u16string>& language,
                                    double minLetterWidthPx, const std::optional<TitlesChange>& titles,
                                    const Titles* beforeTitles)
{
    const MeasureKey key{project.settings, minLetterWidthPx};
    // The key holds the settings and the letter width but not the language, and slots don't record
    // theirs. A switch of language therefore has to go through recompute.
    if (!(cachedMeasureKey_ == key && measure_)) {
        recompute(project, language, minLetterWidthPx);
        return Updated::recomputed;
    }
    if (!titles) return Updated::inPlace;
    if (!titles->inPlace()) {
        // Titles came or went: the numbers after them shift in place, the titles that went lose
        // their fits and the ones that came are fitted, and every other title keeps what it had
        // without being read. A change that does not match the titles numbered so far (nothing to
        // rely on then) has everything recomputed.
        const auto shiftTitles = [&](const TitlesChange& change) {
            const size_t now = project.titles.size();
            // Checked before the subtraction below, which is unsigned and would wrap. With 10
            // titles now, 3 removed and 2 inserted, there were 11 before.
            if (change.first + change.inserted > now || now + change.removed < change.inserted) return false;
            const size_t before = now + change.removed - change.inserted;
            // Both stores must describe the list before the change. A list with an id twice has
            // fewer numbers than slots and so ends in a recompute.
            if (numbers_.size() != before || slots_.size() != before || change.first + change.removed > before) return false;
            const auto lastGone = int64_t(change.first + change.removed);
            std::vector<Uuid> gone;
            gone.reserve(change.removed);
            if (beforeTitles && beforeTitles->size() == before) {
                // The titles that went are read from the list before; the rest are not read.
                for (size_t i = change.first; i < change.first + change.removed; ++i) {
                    const Uuid& id = (*beforeTitles)[i].id;
                    // Each title that went must still hold the number of its old position. This
                    // loop runs to its end before anything is altered.
                    if (number(id) != int64_t(i) + 1) return false;
                    gone.push_back(id);
                }
            } else if (change.removed > 0) {
                return false; // which titles went is not known
            }
            for (const Uuid& id : gone) {
                // The old fit is found through the draft or the number, so it leaves the count
                // before either is erased.
                count(fit(id), -1);
                drafts_.erase(id);
                numbers_.erase(id);
            }
            // If the third title was replaced by two, lastGone is 3 and the numbers from 4 on move
            // by +1: title 4 becomes 5.
            numbers_.shift(lastGone + 1, int64_t(change.inserted) - int64_t(change.removed));
            const auto at = slots_.begin() + std::ptrdiff_t(change.first);
            slots_.erase(at, at + std::ptrdiff_t(change.removed));
            // begin() is taken anew because the erase invalidated the iterator. The new slots
            // start unmeasured, so fitTitle has nothing to take out of the count for them.
            slots_.insert(slots_.begin() + std::ptrdiff_t(change.first), change.inserted, Slot{});
            for (size_t i = change.first; i < change.first + change.inserted; ++i) {
                const TitleItem& title = project.titles[i];
                // The number goes in before fitTitle, which looks the title up by it. A failure
                // here leaves the stores half changed; that is why a false result must be followed
                // by recompute.
                if (!numbers_.insert(title.id, int64_t(i) + 1)) return false; // an id twice
                fitTitle(i, title, language);
            }
            return numbers_.size() == now;
        };
        if (shiftTitles(*titles)) return Updated::shifted;
        recompute(project, language, minLetterWidthPx);
        return Updated::recomputed;
    }
    // In place only while every touched title keeps its place (and so its number).
    const size_t end = titles->first + titles->inserted;
    if (end > project.titles.size()) {
        recompute(project, language, minLetterWidthPx);
        return Updated::recomputed;
    }
    for (size_t i = titles->first; i < end; ++i) {
        // All places are checked before any title is fitted. After a swap of titles 2 and 3 the id
        // at index 1 still has number 3 instead of 2, and everything is recomputed.
        if (number(project.titles[i].id) != int64_t(i) + 1) {
            recompute(project, language, minLetterWidthPx);
            return Updated::recomputed;
        }
    }
    for (size_t i = titles->first; i < end; ++i) fitTitle(i, project.titles[i], language);
    return Updated::inPlace;
}

std::unordered_map<Uuid, int64_t> TitleFits::numbers() const
{
    return numbers_.all();
}

std::unordered_map<Uuid, Fit> TitleFits::fits() const
{
    std::unordered_map<Uuid, Fit> out;
    out.reserve(numbers_.size() + drafts_.size());
    for (const auto& [id, number] : numbers_.all()) {
        const Slot& slot = slots_[size_t(number - 1)];
        if (slot.measured() && !drafts_.contains(id)) out.emplace(id, fitOf(slot));
    }
    // A draft with a fit is listed even for an id without a number; one without a fit leaves its
    // title out, since the loop above skipped it.
    for (const auto& [id, draft] : drafts_)
        if (draft) out.insert_or_assign(id, *draft);
    return out;
}

size_t TitleFits::cachedCount() const
{
    return size_t(std::count_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.measured(); }));
}

void TitleFits::fitTitle(size_t position, const TitleItem& title, const std::optional<std::u16string>& language)
{
    // Takes out the fit shown until now, which may be a draft's. The title must already be
    // numbered for this position, or the slot's old fit would stay in the count.
    count(fit(title.id), -1);
    drafts_.erase(title.id);
    Slot& slot = slots_[position];
    const PackedLines& lines = title.linesIn(language);
    if (lines.empty() && title.hasText()) {
        slot = Slot{};
        return;
    }
    // Drafts don't touch the slot, so a title whose typing ended with its stored lines unchanged
    // is not measured again.
    if (!slot.measured() || !(slot.lines == lines)) measureInto(slot, lines);
    count(fitOf(slot), 1);
}

void TitleFits::setFit(const Uuid& id, const Fit& fit)
{
    count(this->fit(id), -1);
    const Slot* slot = slotOf(id);
    // A draft equal to the stored fit needs no override, which keeps drafts_ small.
    if (slot && slot->measured() && fitOf(*slot) == fit) drafts_.erase(id);
    else drafts_.insert_or_assign(id, fit);
    count(fit, 1);
}

void TitleFits::removeFit(const Uuid& id)
{
    const std::optional<Fit> shown = fit(id);
    if (!shown) return;
    count(shown, -1);
    const Slot* slot = slotOf(id);
    // A measured slot needs an override that says "no fit": erasing the draft would bring the
    // slot's fit back. Without a measured slot there is nothing to hide.
    if (slot && slot->measured()) drafts_.insert_or_assign(id, std::nullopt);
    else drafts_.erase(id);
}

const TitleFits::Slot* TitleFits::slotOf(const Uuid& id) const
{
    // Number 0 means unknown and gives null. The pointer holds just until slots_ is changed or
    // replaced.
    const int64_t number = this->number(id);
    return number >= 1 && size_t(number) <= slots_.size() ? &slots_[size_t(number - 1)] : nullptr;
}

Fit TitleFits::fitOf(const Slot& slot) const
{
    Fit fit;
    fit.ratio = slot.ratio;
    fit.lineCount = int64_t(slot.lines.size());
    fit.maxLines = measure_ ? measure_->maxLines : 0;
    return fit;
}

void TitleFits::measureInto(Slot& slot, const PackedLines& lines) const
{
    // Needs a measuring context: recompute sets one first, and apply goes on to fit titles only
    // when one is there.
    const Fit fit(lines, *measure_);
    slot.lines = lines;
    slot.ratio = fit.ratio;
}

int64_t TitleFits::number(const Uuid& id) const
{
    return numbers_.find(id).value_or(0);
}

std::optional<Fit> TitleFits::fit(const Uuid& id) const
{
    // A draft entry decides even when it holds no fit; looking on in the slot would undo
    // removeFit.
    if (const auto draft = drafts_.find(id); draft != drafts_.end()) return draft->second;
    const Slot* slot = slotOf(id);
    if (!slot || !slot->measured()) return std::nullopt;
    return fitOf(*slot);
}

} // namespace lumetra
