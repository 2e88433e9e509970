#include "app/window/ShowSync.h"

#include "app/document/ProjectLanguages.h"
#include "app/output/OutputManager.h"
#include "app/phones/PhoneServer.h"
#include "app/project/LumetraDocument.h"
#include "app/updates/DirectDistribution.h"
#include "app/window/FlowHost.h"
#include "engine/Alignment.h"

#include <QPointer>

#include <algorithm>

namespace lumetra {

ShowSync::ShowSync(FlowHost& window, ShowController& show, OutputManager& output, PhoneServer& phones,
                   DirectDistribution& updates, QObject* parent)
    : QObject(parent), window_(window), show_(show), output_(output), phones_(phones), updates_(updates)
{
}

void ShowSync::attach()
{
    const Project& p = window_.project();
    show_.setSettings(p.settings);
    show_.setGeometry(p.geometry);
    QPointer<ShowSync> self(this);
    show_.setSaveGeometry([self](const OutputGeometry& geometry) {
        if (!self || self->window_.isClosed()) return;
        Project p = self->window_.project();
        p.geometry = geometry;
        //: Undo name: the projection area was changed
        self->window_.document().setProject(std::move(p), tr("Change Projection"));
    });
}

void ShowSync::start()
{
    show_.shareTitles(window_.sharedTitles());
    syncLanguages();
    show_.setPlayheadID(window_.state().selection);
    output_.start();
    if (!output_.owner()) {
        output_.setOwner(&show_);
        output_.refresh();
    }
    output_.placeWindowsSoon();
}

void ShowSync::startPhones()
{
    if (phones_.isEnabled() || phones_.isRemoteEnabled()) phones_.start();
    else phones_.stop();
}

void ShowSync::projectChanged(const ProjectChange& change)
{
    const Project& now = *change.after;
    if (change.settings) show_.setSettings(now.settings);
    if (change.geometry) show_.setGeometry(now.geometry);
    if (change.languages) syncLanguages();
    if (change.titles) show_.shareTitles(window_.sharedTitles());
}

void ShowSync::selectionChanged()
{
    const WindowState& state = window_.state();
    show_.setPlayheadID(state.selection);
    if (state.mode == Mode::edit && output_.owner() != &show_ && output_.mayTakeDisplay(&show_)) {
        output_.setOwner(&show_);
        output_.refresh();
    }
}

void ShowSync::modeChanged(Mode now)
{
    show_.setEditing(now == Mode::edit);
    if (now == Mode::edit) {
        output_.refresh();
        // An update held back during the show may come now, once no show is live.
        updates_.runDeferredUpdate();
        return;
    }
    // Nothing is on the display until the first GO.
    show_.setLiveID(std::nullopt);
    show_.setBlackout(false);
    if (output_.owner() != &show_ && output_.mayTakeDisplay(&show_)) output_.setOwner(&show_);
    output_.refresh();
}

void ShowSync::close()
{
    spokenForPhones_.cancel();
    if (output_.owner() == &show_) {
        output_.setOwner(nullptr);
        output_.refresh();
    }
    updates_.runDeferredUpdate();
}

void ShowSync::syncLanguages()
{
    const Project& p = window_.project();
    show_.setProjected(p.projectedLanguage);
    show_.setTitlesLanguage(p.titlesLanguage);
    std::vector<LanguageCode> languages{std::nullopt};
    for (const std::u16string& code : p.languageCodes()) languages.emplace_back(code);
    show_.setLanguages(std::move(languages));
}

void ShowSync::updateSpokenForPhones()
{
    const Project& p = window_.project();
    // Compared in place: after an edit of one title the key is nearly always the same, and copying
    // the two scripts to find out would cost more than the edit. Titles the edit left alone are the
    // same items in both versions and are not read.
    const auto sameRows = [&](const Titles& rows) {
        if (rows.size() != p.titles.size()) return false;
        const auto [head, tail] = rows.sharedEnds(p.titles);
        for (size_t i = head; i < rows.size() - tail; ++i)
            if (rows[i].id != p.titles[i].id) return false;
        return true;
    };
    if (spokenKey_ && spokenKey_->spoken == p.spokenScriptText && spokenKey_->language == p.spokenLanguage
        && spokenKey_->script == p.scriptText && sameRows(spokenKey_->rows)) {
        spokenKey_->rows = p.titles; // the next edit finds only its own titles changed
        return;
    }
    SpokenForPhonesKey key{p.spokenScriptText, p.spokenLanguage, p.scriptText, p.titles};
    spokenKey_ = std::move(key);
    startSpokenForPhones();
}

void ShowSync::startSpokenForPhones()
{
    spokenForPhones_.cancel();
    const Project& p = window_.project();
    if (!p.spokenScriptText || p.spokenScriptText->empty()) {
        show_.setSpokenForPhones(std::nullopt);
        return;
    }
    const std::u16string code = p.spokenLanguage.value_or(u"spoken");
    if (p.titlesLanguage == code) {
        show_.setSpokenForPhones(std::nullopt);
        return;
    }
    // A newer key supersedes this run, and closing the window cancels it: the result is dropped.
    spokenForPhones_.start([copy = p, code] {
        SpokenForPhones spoken{code, {}};
        std::vector<std::u16string> texts;
        try {
            texts = translatedTexts(copy, PackedText::Utf16(*copy.spokenScriptText));
        } catch (const AlignmentTooLarge&) {
            return spoken; // the inspector says why nothing is paired
        }
        for (size_t i = 0; i < copy.titles.size() && i < texts.size(); ++i) {
            if (!texts[i].empty()) spoken.byTitle[copy.titles[i].id] = {texts[i]};
        }
        return spoken;
    }, [this](SpokenForPhones spoken) {
        if (!window_.isClosed()) show_.setSpokenForPhones(std::move(spoken));
    });
}

} // namespace lumetra
