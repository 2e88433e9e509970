#pragma once

// A window's frame, as the window system draws it around the window's own area. The window
// manager frames a window some time after it is shown, so a window placed before then is placed
// with room for a frame and looked at again once the frame is known.

#include <QMargins>

#include <functional>

class QScreen;
class QWidget;

namespace lumetra {

// The window system's frame around a window once it has framed it; until then an allowance no
// smaller than the frames of the application's windows already framed.
QMargins expectedFrame(const QWidget* window);

// Runs `then` once the window system has framed the shown window; never when it does not.
void whenFramed(QWidget* window, std::function<void()> then);

// A window placed on a screen by an expected frame: once its real frame is known, moved only as
// far as that frame sticks out of the visible area of the screen `screen` names then, if the window
// is still on it.
void keepInsideOnceFramed(QWidget* window, std::function<QScreen*()> screen);

// Places a window about to open during a live show beside the show's window, clear of it, where
// the screen has room; elsewhere it is stacked under the show's window once framed.
void placeClearOf(QWidget* window, const QWidget* show);

} // namespace lumetra
