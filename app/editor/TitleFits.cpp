#include "app/editor/TitleFits.h"

namespace lumetra {

TitleFits::TitleFits(MeasureFactory factory) : factory_(std::move(factory))
{
    if (!factory_) factory_ = [](const ProjectSettings& settings) { return settings.measureContext(); };
}

void TitleFits::recompute(const Project& project, const std::optional<std::u16string>& language,
                          double minLetterWidthPx)
{
    MeasureKey key{project.settings, minLetterWidthPx};
    if (!(cachedMeasureKey_ == key && measure_)) {
        measure_ = factory_(project.settings);
        cachedMeasureKey_ = std::move(key);
        fitCache_.clear();
    }

    std::unordered_map<Uuid, int64_t> numbers;
    std::unordered_map<Uuid, Fit> fits;
    std::unordered_map<Uuid, CachedFit> cache;
    numbers.reserve(project.titles.size());
    fits.reserve(project.titles.size());
    cache.reserve(project.titles.size());

    for (size_t i = 0; i < project.titles.size(); ++i) {
        const TitleItem& title = project.titles[i];
        numbers[title.id] = int64_t(i) + 1;
        std::vector<std::u16string> lines = title.linesIn(language);
        if (lines.empty() && title.hasText()) continue;
        Fit fit;
        auto cached = fitCache_.find(title.id);
        if (cached != fitCache_.end() && cached->second.lines == lines)
            fit = cached->second.fit;
        else
            fit = Fit(lines, *measure_);
        fits[title.id] = fit;
        cache[title.id] = CachedFit{std::move(lines), fit};
    }

    fitCache_ = std::move(cache);
    numbers_ = std::move(numbers);
    fits_ = std::move(fits);
}

int64_t TitleFits::number(const Uuid& id) const
{
    auto it = numbers_.find(id);
    return it == numbers_.end() ? 0 : it->second;
}

std::optional<Fit> TitleFits::fit(const Uuid& id) const
{
    auto it = fits_.find(id);
    if (it == fits_.end()) return std::nullopt;
    return it->second;
}

} // namespace lumetra
