/*
 * Carries a mode request through to one write of the window's state, packed in a continuation that
 * either runs at once or is handed to the Structure pane.
 */
#include "app/window/ModeSwitch.h"

#include "app/window/FlowHost.h"
#include "app/window/StateWrites.h"
#include "app/window/StructureFlows.h"

#include <QPointer>

namespace lumetra {

ModeSwitch::ModeSwitch(FlowHost& window, StructureFlows& structure, QObject* parent)
    : QObject(parent), window_(window), structure_(structure)
{
}

void ModeSwitch::setMode(Mode mode)
{
    if (window_.isClosed() || mode == window_.state().mode) return;
    window_.endEditing();
    // The continuation may run later, so it checks again that this object still exists and the
    // window is open.
    QPointer<ModeSwitch> self(this);
    auto follow = [self, mode] {
        if (self && !self->window_.isClosed()) self->window_.setState(write::mode(mode));
    };
    const auto& state = window_.state();
    if (state.mode == Mode::edit && state.pane == EditPane::structure) structure_.leaveStructure(follow);
    else follow();
}

bool ModeSwitch::canSwitchMode() const { return !window_.project().titles.empty() && !window_.state().working; }

} // namespace lumetra
