/*
 * Holds what one window shows and announces changes to it by signal. Apart from the titles and the
 * spoken lines, the setters pass through assign, where an equal value stays silent. A GO combines
 * two of them and may then make this controller the owner of the titles display. The readers pick
 * the title on air, look its id up in the shared list and return its lines in a language, empty
 * wherever a step finds nothing.
 */
#include "app/output/ShowController.h"

#include "app/output/OnAir.h"
#include "app/output/OutputManager.h"

#include <algorithm>

namespace lumetra {
namespace {

// Stores the value and reports whether observers are to be told.
template <class T>
bool assign(T& field, T value)
{
    // The field already holds the new value when the caller emits, so a slot that reads it back
    // sees the change.
    if (field == value) return false;
    field = std::move(value);
    return true;
}

} // namespace

void ShowController::setLiveID(std::optional<Uuid> id)
{
    if (assign(liveID_, std::move(id))) emit liveIDChanged();
}

void ShowController::setBlackout(bool blackout)
{
    if (assign(blackout_, blackout)) emit blackoutChanged();
}

void ShowController::setSettings(ProjectSettings settings)
{
    if (assign(settings_, std::move(settings))) emit settingsChanged();
}

void ShowController::setGeometry(std::optional<OutputGeometry> geometry)
{
    // A refused geometry leaves the previous one in place; none passes and clears it.
    if (geometry && !geometry->isFinite()) return;
    if (assign(geometry_, std::move(geometry))) emit geometryChanged();
}

void ShowController::setTitles(Titles titles)
{
    shareTitles(std::make_shared<const Titles>(std::move(titles)));
}

void ShowController::shareTitles(std::shared_ptr<const Titles> titles)
{
    // Null is refused so that titles_ can always be dereferenced, as linesOf does. The same
    // pointer returns before the lists are compared.
    if (!titles || titles == titles_) return;
    const bool changed = *titles != *titles_;
    // Taken even when the contents are equal, so that the same pointer handed over again returns
    // at the first check.
    titles_ = std::move(titles);
    if (changed) emit titlesChanged();
}

void ShowController::setProjected(LanguageCode code)
{
    if (assign(projected_, std::move(code))) emit projectedChanged();
}

void ShowController::setLanguages(std::vector<LanguageCode> languages)
{
    if (assign(languages_, std::move(languages))) emit languagesChanged();
}

void ShowController::setTitlesLanguage(LanguageCode code)
{
    if (assign(titlesLanguage_, std::move(code))) emit titlesLanguageChanged();
}

void ShowController::setSpokenForPhones(std::optional<SpokenForPhones> spoken)
{
    spokenForPhones_ = std::move(spoken);
    emit spokenForPhonesChanged();
}

void ShowController::setEditing(bool editing)
{
    if (assign(editing_, editing)) emit editingChanged();
    if (output_) output_->refresh();
}

void ShowController::setPlayheadID(std::optional<Uuid> id)
{
    if (assign(playheadID_, std::move(id))) emit playheadIDChanged();
}

void ShowController::go(const Uuid& id)
{
    // The title changes before the blackout ends, so whoever hears blackoutChanged already finds
    // the new live title.
    setLiveID(id);
    setBlackout(false);
    // GO in Show means this show: it takes the display, also from another window's live show.
    // A window in Edit leaves a live show its display; its own goes on without it.
    if (output_ && output_->owner() != this && (!editing_ || output_->mayTakeDisplay(this))) {
        output_->setOwner(this);
        output_->refresh();
    }
}

TitleLines ShowController::lines(Which which, const LanguageCode& language) const
{
    return linesOf(which == Which::live ? liveID_ : playheadID_, language);
}

TitleLines ShowController::linesOf(const std::optional<Uuid>& id, const LanguageCode& language) const
{
    if (!id) return {};
    // The first title with the id wins.
    const auto title = std::find_if(titles_->begin(), titles_->end(), [&](const TitleItem& t) { return t.id == *id; });
    if (title == titles_->end()) return {};
    return title->linesIn(language);
}

std::optional<Uuid> ShowController::onAirID(bool editing, bool inEdit) const
{
    return titleOnAir({.editing = editing, .inEdit = inEdit, .blackout = blackout_, .liveID = liveID_,
                       .playheadID = playheadID_});
}

std::map<LanguageCode, TitleLines> ShowController::linesByLanguage(bool editing, bool inEdit) const
{
    std::map<LanguageCode, TitleLines> result;
    const std::optional<Uuid> id = onAirID(editing, inEdit);
    // Each offered language gets an entry, an empty one when no title is on air or the translation
    // is missing.
    for (const LanguageCode& language : languages_) result[language] = linesOf(id, language);
    return result;
}

TitleLines ShowController::spokenLines(bool editing, bool inEdit) const
{
    if (!spokenForPhones_) return {};
    const std::optional<Uuid> id = onAirID(editing, inEdit);
    if (!id) return {};
    const auto it = spokenForPhones_->byTitle.find(*id);
    return it == spokenForPhones_->byTitle.end() ? TitleLines{} : it->second;
}

} // namespace lumetra
