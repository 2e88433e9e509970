#include "app/window/StructureFlows.h"

#include "app/window/StateWrites.h"
#include "app/document/ProjectLanguages.h"
#include "app/document/TitleMaking.h"
#include "app/structure/StructurePane.h"
#include "app/project/LumetraDocument.h"
#include "app/window/FlowHost.h"
#include "engine/Alignment.h"

#include <QPointer>
#include <QTimer>

#include <limits>

namespace lumetra {

StructureFlows::StructureFlows(FlowHost& window, QObject* parent) : QObject(parent), window_(window) {}

bool StructureFlows::alive() const { return !window_.isClosed(); }

void StructureFlows::commitStructure(const std::u16string& text)
{
    if (!alive()) return;
    Project p = window_.project();
    auto bases = window_.state().languageBases;
    storeStructure(p, window_.state().structureChosen, text, bases);
    if (bases != window_.state().languageBases) window_.setState(write::languageBases(bases));
    //: Undo name: the structure of a script was corrected
    window_.document().setProject(std::move(p), tr("Change Structure"));
}

void StructureFlows::setPane(EditPane pane)
{
    if (!alive()) return;
    if (window_.state().mode == Mode::show) window_.setState(write::mode(Mode::edit));
    if (pane == window_.state().pane) return;
    window_.endEditing();
    if (pane == EditPane::structure) {
        const bool remake = window_.project().titlesNeedRemake == true;
        const PackedText& script = window_.project().scriptText;
        window_.setState(write::structurePane(remake ? std::nullopt : std::optional<PackedText>(script)));
        return;
    }
    QPointer<StructureFlows> self(this);
    leaveStructure([self] {
        if (self) self->setPaneAndReveal(EditPane::titles);
    });
}

void StructureFlows::leaveStructure(Action then)
{
    if (window_.project().titlesNeedRemake == true) askRemakeTitles(std::move(then));
    else if (!window_.state().languageBases.empty()) askRemakeLanguages(std::move(then));
    else if (then) then();
}

void StructureFlows::setPaneAndReveal(EditPane pane)
{
    if (!alive()) return;
    window_.setState(write::pane(pane));
    QPointer<StructureFlows> self(this);
    QTimer::singleShot(revealDelayMs, this, [self] {
        if (self) self->selectTitleOfStructureFocus();
    });
}

void StructureFlows::selectTitleOfStructureFocus()
{
    if (!alive()) return;
    const auto& state = window_.state();
    if (state.mode != Mode::edit || state.pane != EditPane::titles || state.structureChosen != titlesChoice ||
        !state.structureFocus)
        return;
    const auto title = titleOfStructureFocus(window_.project(), *state.structureFocus);
    if (!title) return;
    window_.setState(write::reveal(*title));
}

void StructureFlows::askRemakeTitles(Action then)
{
    if (!alive()) return;
    const auto base = window_.state().structureBase;
    if (!base) {
        window_.setState(write::askRemakeTitles(then));
        return;
    }
    QPointer<StructureFlows> self(this);
    titlesCheck_.start(
        [p = window_.project(), base = *base, measure = window_.measureContext()] {
            return sameTitleTexts(makeTitles(PackedText::Utf16(base), measure), p.titles);
        },
        [self, then](bool unchanged) {
            if (!self || !self->alive()) return;
            if (unchanged) self->remakeTitles(then);
            else self->window_.setState(write::askRemakeTitles(then));
        });
}

void StructureFlows::askRemakeLanguages(Action then)
{
    if (!alive()) return;
    QPointer<StructureFlows> self(this);
    languagesCheck_.start(
        [p = window_.project(), bases = window_.state().languageBases, measure = window_.measureContext()] {
            try {
                return languagesChangedByHand(p, bases, measure);
            } catch (const AlignmentTooLarge&) {
                return std::vector<std::u16string>(); // the remake itself reports it
            }
        },
        [self, then](std::vector<std::u16string> codes) {
            if (!self || !self->alive()) return;
            if (codes.empty()) self->remakeLanguages(then);
            else self->window_.setState(write::askRemakeLanguages(codes, then));
        });
}

void StructureFlows::remakeLanguages(Action then)
{
    if (!alive()) return;
    window_.endEditing();
    Project p = window_.project();
    const MeasureContext measure = window_.measureContext();
    try {
        for (const auto& [code, base] : window_.state().languageBases) realignLanguage(p, code, measure);
    } catch (const AlignmentTooLarge& error) {
        window_.setState(write::failure(QString::fromUtf8(error.what())));
        return;
    }
    // The remade languages and the pane the flow goes on to in one render.
    window_.batch([&] {
        //: Undo name: the titles were made again from the script
        window_.document().setProject(std::move(p), tr("Make Titles"));
        window_.setState(write::languageBases({}));
        if (then) then();
    });
}

void StructureFlows::remakeTitles(Action then)
{
    if (!alive()) return;
    window_.endEditing();
    // Set before the busy text, so that the busy page offers Stop as it comes up.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    titlesStop_ = stop;
    //: Busy text while the titles are cut again from the corrected script
    window_.setState(write::working(tr("Making the titles…")));
    QPointer<StructureFlows> self(this);
    titlesJob_.start(
        [script = window_.project().scriptText, measure = window_.measureContext(), stop] {
            return makeTitles(PackedText::Utf16(script), measure, std::numeric_limits<size_t>::max(), stop.get());
        },
        [self, then](Titles titles) {
            if (!self || !self->alive()) return;
            self->titlesStop_.reset();
            // Stored into the project as it is now: only the titles and what follows from them change.
            Project p = self->window_.project();
            p.titles = std::move(titles);
            p.titlesNeedRemake.reset();
            try {
                realignAllLanguages(p, self->window_.measureContext());
            } catch (const AlignmentTooLarge& error) {
                self->window_.setState(write::failedWork(QString::fromUtf8(error.what())));
                return;
            }
            // The new titles, the pane the flow goes on to and the end of the busy text in one render.
            self->window_.batch([&] {
                self->window_.document().setProject(std::move(p), tr("Make Titles"));
                self->window_.setState(write::structureRemade());
                if (then) then();
                if (self && self->alive()) self->window_.setState(write::workDone());
            });
        });
}

void StructureFlows::stopMakingTitles()
{
    if (!titlesStop_) return;
    // The cutting sees the flag at its next word; its result, if it still comes, is dropped.
    titlesStop_->store(true);
    titlesStop_.reset();
    titlesJob_.cancel();
    if (alive()) window_.setState(write::workDone());
}

void StructureFlows::resplitAll()
{
    if (!alive()) return;
    window_.endEditing();
    // A re-split supersedes titles being made: their cutting stops rather than runs on for nothing.
    if (titlesStop_) titlesStop_->store(true);
    titlesStop_.reset();
    const Project& current = window_.project();
    //: Busy text while every title is split again for the current device and text
    window_.setState(write::working(tr("Splitting the script…")));
    QPointer<StructureFlows> self(this);
    titlesJob_.start(
        [titles = current.titles, script = current.scriptText, measure = window_.measureContext()]() -> Titles {
            return lumetra::remakeTitles(titles, PackedText::Utf16(script), measure);
        },
        [self](Titles titles) {
            if (!self || !self->alive()) return;
            Project p = self->window_.project();
            p.titles = std::move(titles);
            // The new titles come up with the busy text gone, in one render.
            self->window_.batch([&] {
                //: Undo name: every title was split again
                self->window_.document().setProject(std::move(p), tr("Re-split Titles"));
                self->window_.setState(write::workDone());
            });
        });
}

} // namespace lumetra
