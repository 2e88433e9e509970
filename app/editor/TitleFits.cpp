#include "app/editor/TitleFits.h"

#include "engine/fonts/Fonts.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace lumetra {

TitleFits::TitleFits(MeasureFactory factory) : factory_(std::move(factory))
{
    if (!factory_)
        factory_ = [](const ProjectSettings& settings, double minLetterWidthPx) {
            return deviceMeasureContext(settings.device, settings.style, minLetterWidthPx);
        };
}

void TitleFits::recompute(const Project& project, const std::optional<std::u16string>& language,
                          double minLetterWidthPx)
{
    MeasureKey key{project.settings, minLetterWidthPx};
    if (!(cachedMeasureKey_ == key && measure_)) {
        measure_ = factory_(project.settings, minLetterWidthPx);
        cachedMeasureKey_ = std::move(key);
        fitCache_.clear();
    }

    ShiftedPositions numbers;
    std::unordered_map<Uuid, Fit> fits;
    std::unordered_map<Uuid, CachedFit> cache;
    numbers.reserve(project.titles.size());
    fits.reserve(project.titles.size());
    cache.reserve(project.titles.size());

    for (size_t i = 0; i < project.titles.size(); ++i) {
        const TitleItem& title = project.titles[i];
        numbers.insert(title.id, int64_t(i) + 1);
        // Most titles are unchanged: their cached entry moves over without a copy.
        const PackedLines* lines = &title.linesIn(language);
        if (lines->empty() && title.hasText()) continue;
        auto cached = fitCache_.find(title.id);
        if (cached != fitCache_.end() && cached->second.lines == *lines) {
            fits.emplace(title.id, cached->second.fit);
            cache.emplace(title.id, std::move(cached->second));
        } else {
            const Fit fit(*lines, *measure_);
            fits.emplace(title.id, fit);
            cache.insert_or_assign(title.id, CachedFit{*lines, fit});
        }
    }

    fitCache_ = std::move(cache);
    numbers_ = std::move(numbers);
    fits_ = std::move(fits);
    tooLong_ = int64_t(std::count_if(fits_.begin(), fits_.end(), [](const auto& entry) { return isTooLong(entry.second); }));
}

TitleFits::Updated TitleFits::apply(const Project& project, const std::optional<std::u16string>& language,
                                    double minLetterWidthPx, const std::optional<TitlesChange>& titles,
                                    const Titles* beforeTitles)
{
    const MeasureKey key{project.settings, minLetterWidthPx};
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
            if (change.first + change.inserted > now || now + change.removed < change.inserted) return false;
            const size_t before = now + change.removed - change.inserted;
            if (numbers_.size() != before || change.first + change.removed > before) return false;
            const auto lastGone = int64_t(change.first + change.removed);
            std::vector<Uuid> gone;
            gone.reserve(change.removed);
            if (beforeTitles && beforeTitles->size() == before) {
                // The titles that went are read from the list before; the rest are not read.
                for (size_t i = change.first; i < change.first + change.removed; ++i) {
                    const Uuid& id = (*beforeTitles)[i].id;
                    if (number(id) != int64_t(i) + 1) return false;
                    gone.push_back(id);
                }
            } else if (change.removed > 0) {
                return false; // which titles went is not known
            }
            for (const Uuid& id : gone) {
                numbers_.erase(id);
                removeFit(id);
                fitCache_.erase(id);
            }
            numbers_.shift(lastGone + 1, int64_t(change.inserted) - int64_t(change.removed));
            for (size_t i = change.first; i < change.first + change.inserted; ++i) {
                const TitleItem& title = project.titles[i];
                if (!numbers_.insert(title.id, int64_t(i) + 1)) return false; // an id twice
                fitTitle(title, language);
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
        if (number(project.titles[i].id) != int64_t(i) + 1) {
            recompute(project, language, minLetterWidthPx);
            return Updated::recomputed;
        }
    }
    for (size_t i = titles->first; i < end; ++i) fitTitle(project.titles[i], language);
    return Updated::inPlace;
}

std::unordered_map<Uuid, int64_t> TitleFits::numbers() const
{
    return numbers_.all();
}

void TitleFits::fitTitle(const TitleItem& title, const std::optional<std::u16string>& language)
{
    const PackedLines& lines = title.linesIn(language);
    if (lines.empty() && title.hasText()) {
        removeFit(title.id);
        fitCache_.erase(title.id);
        return;
    }
    auto cached = fitCache_.find(title.id);
    if (cached != fitCache_.end() && cached->second.lines == lines) {
        setFit(title.id, cached->second.fit);
        return;
    }
    const Fit fit(lines, *measure_);
    setFit(title.id, fit);
    fitCache_.insert_or_assign(title.id, CachedFit{lines, fit});
}

void TitleFits::setFit(const Uuid& id, const Fit& fit)
{
    auto [it, added] = fits_.try_emplace(id, fit);
    if (!added) {
        tooLong_ -= isTooLong(it->second) ? 1 : 0;
        it->second = fit;
    }
    tooLong_ += isTooLong(fit) ? 1 : 0;
}

void TitleFits::removeFit(const Uuid& id)
{
    auto it = fits_.find(id);
    if (it == fits_.end()) return;
    tooLong_ -= isTooLong(it->second) ? 1 : 0;
    fits_.erase(it);
}

int64_t TitleFits::number(const Uuid& id) const
{
    return numbers_.find(id).value_or(0);
}

std::optional<Fit> TitleFits::fit(const Uuid& id) const
{
    auto it = fits_.find(id);
    if (it == fits_.end()) return std::nullopt;
    return it->second;
}

} // namespace lumetra
