/*
 * Finds, stores and substitutes a title's text by language, and derives fits and hashes from it.
 * The title's own lines stand apart from its translations, which sit in a vector sorted by code
 * and created on the first insertion. TitleItem's methods reach coded text through Translations,
 * whose keys come from one mutex-guarded pool shared by the whole process.
 */
#include "app/document/Project.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace lumetra {

bool TitleItem::hasText() const
{
    if (!lines.empty()) return true;
    if (!translations) return false;
    return std::any_of(translations->begin(), translations->end(), [](const auto& entry) { return !entry.second.empty(); });
}

const PackedLines& TitleItem::linesIn(const std::optional<std::u16string>& code) const
{
    // The result is a reference, so a missing translation needs an empty list that outlives the
    // call.
    static const PackedLines none;
    if (!code) return lines;
    if (!translations) return none;
    auto it = translations->find(*code);
    return it == translations->end() ? none : it->second;
}

void TitleItem::setLines(PackedLines newLines, const std::optional<std::u16string>& code)
{
    if (!code) {
        lines = std::move(newLines);
        return;
    }
    if (!newLines.empty()) {
        if (!translations) translations.emplace();
        (*translations)[*code] = std::move(newLines);
        return;
    }
    if (!translations) return;
    translations->erase(*code);
    // Equality tells an empty map from none, so a title that lost its last translation equals one
    // that never had any only if the map goes too.
    if (translations->empty()) translations.reset();
}

std::optional<FallbackLines> TitleItem::fallbackLines(const std::optional<std::u16string>& requested) const
{
    // With no code requested the own lines are the missing ones, so only translations are tried.
    // Asked for "fr" with empty own lines, an empty "de" and a filled "en", the loop passes "de"
    // and returns "en".
    if (requested && !lines.empty()) return FallbackLines{std::nullopt, lines};
    if (!translations) return std::nullopt;
    // The list keeps its codes in ascending order already.
    for (const auto& [code, text] : *translations) {
        if (requested && code == *requested) continue;
        if (!text.empty()) return FallbackLines{code, text};
    }
    return std::nullopt;
}

const PackedLines& Translations::at(std::u16string_view code) const
{
    auto it = find(code);
    if (it == end()) throw std::out_of_range("no translation in this language");
    return it->second;
}

PackedLines& Translations::operator[](std::u16string_view code)
{
    return emplace(code, PackedLines()).first->second;
}

std::pair<Translations::iterator, bool> Translations::emplace(std::u16string_view code, PackedLines lines)
{
    // The list has to exist before the search, since lowerBound would otherwise give a position in
    // the shared empty list, not in this one.
    if (!entries_) entries_ = std::make_unique<Entries>();
    const auto at = entries_->begin() + (lowerBound(code) - entries_->cbegin());
    if (at != entries_->end() && at->first == code) return {at, false};
    // Inserting at the lower bound keeps the codes ascending for the binary search. It may also
    // move the entries, so references taken earlier from operator[] must not be used after it.
    return {entries_->emplace(at, sharedLanguageCode(code), std::move(lines)), true};
}

SharedText Translations::sharedLanguageCode(std::u16string_view code)
{
    // Process-wide, as titles move between projects and threads; a code no title holds any more
    // is let go when the pool has doubled since it last looked.
    static std::mutex lock;
    static SharedTextPool codes;
    static size_t looked = 0;
    const std::lock_guard guard(lock);
    // The first sweep comes at 64 codes; if 10 are left after it, the next waits for 84. The added
    // 64 keeps a small pool from being swept on every call.
    if (codes.size() >= 2 * looked + 64) {
        codes.dropUnused();
        looked = codes.size();
    }
    return codes.shared(code);
}

size_t Translations::erase(std::u16string_view code)
{
    auto it = find(code);
    // Without a list both find and end point into the shared empty one, so this returns before
    // entries_ is dereferenced.
    if (it == end()) return 0;
    entries_->erase(it);
    return 1;
}

const ProjectSettings& ProjectSettings::defaultSettings()
{
    static const ProjectSettings settings = [] {
        ProjectSettings s;
        s.device = DisplayDevice{u"Projector FHD", DisplayDevice::Kind::projector, 1920, 1080, std::nullopt, 2};
        s.style = TextStyle{u"Helvetica-Bold", 64, 1.2, 4, std::nullopt};
        // The venue's name is the word the operator sees; the model has no translations of its
        // own, so it is the English word.
        s.venue = Venue{u"Location", std::nullopt, std::nullopt, 16};
        return s;
    }();
    return settings;
}

std::vector<std::u16string> Project::languageCodes() const
{
    std::vector<std::u16string> codes;
    if (!languages) return codes;
    codes.reserve(languages->size());
    for (const auto& language : *languages) codes.push_back(language.code);
    return codes;
}

namespace {

template <class Lines>
double widestRatio(const Lines& lines, const MeasureContext& measure)
{
    // The negated test also catches a NaN maxWidth, which gives 0 like an empty list. Otherwise a
    // widest line of 1500 against a maxWidth of 1200 gives 1.25.
    if (lines.empty() || !(measure.maxWidth > 0)) return 0;
    double widest = 0;
    std::u16string scratch;
    for (const auto& line : lines) {
        if constexpr (std::is_same_v<std::decay_t<decltype(line)>, PackedLine>)
            widest = std::max(widest, measure.width(line.view(scratch)));
        else
            widest = std::max(widest, measure.width(line));
    }
    return widest / measure.maxWidth;
}

} // namespace

Fit::Fit(const std::vector<std::u16string>& lines, const MeasureContext& measure)
    : ratio(widestRatio(lines, measure)), lineCount(int64_t(lines.size())), maxLines(measure.maxLines)
{
}

Fit::Fit(const PackedLines& lines, const MeasureContext& measure)
    : ratio(widestRatio(lines, measure)), lineCount(int64_t(lines.size())), maxLines(measure.maxLines)
{
}

} // namespace lumetra

size_t std::hash<lumetra::TitleItem>::operator()(const lumetra::TitleItem& title) const noexcept
{
    size_t h = std::hash<lumetra::Uuid>()(title.id);
    auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2); };
    const std::hash<std::u16string_view> text;
    mix(text(title.act));
    mix(text(title.scene));
    mix(text(title.who));
    std::u16string scratch;
    for (const lumetra::PackedLine line : title.lines) mix(text(line.view(scratch)));
    mix(title.lines.size());
    mix(title.speech ? std::hash<int64_t>()(*title.speech) : 0x51);
    if (title.translations) {
        for (const auto& [code, lines] : *title.translations) {
            mix(text(code));
            for (const lumetra::PackedLine line : lines) mix(text(line.view(scratch)));
            mix(lines.size());
        }
    } else {
        // Absent and empty translations compare unequal, so absence mixes in a value of its own.
        mix(0xA7);
    }
    return h;
}
