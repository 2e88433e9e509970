#pragma once

// Every key press of the application says truly whether it is a repeat of a held key, whatever
// Qt's X11 platform guessed: the X server's key events are read as they arrive (KeyRepeats) and a
// repeat that reaches a window unmarked goes on marked. Shortcuts and menu items that do not repeat
// (QShortcut::setAutoRepeat(false), QAction::setAutoRepeat(false)) and every isAutoRepeat() check
// then act once per press of a key, however long it is held.
//
// Releases stay as Qt made them: the release half of a repeat is known only at the press after it.
// Act on presses.

namespace lumetra {

// Once per application, on its main thread; nothing on a platform other than X11 (xcb).
void installHeldKeys();

} // namespace lumetra
