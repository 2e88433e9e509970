#pragma once

#include "tests/support/AppFixture.h"
#include "tests/support/RealX.h"

#include <QWidget>

namespace lumetra::testing {

// Shows a window and makes it the active one as the operator's click on it would, and waits until
// the window manager has handed it the X input focus, where XTest's keys go: Qt counts a window
// active as soon as it asks for it, while openbox may not even have mapped it yet.
inline bool activateOnX(QWidget* window)
{
    return activate(window) && waitUntil([&] { return realX().focusWindow() == window->winId(); }, 10000);
}

} // namespace lumetra::testing
