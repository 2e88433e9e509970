#pragma once

// The application delegate: makes the whole application dark and gives it its icon before any
// window exists and, once launching has finished, starts the app-wide services that windows ask
// for (the output manager first, then the software-update integration). What the first window
// does not need waits until that window is on screen: the translation keys in the desktop's
// keyring. It keeps no state.

class QApplication;
class QIcon;

namespace lumetra {

struct WindowServices;

class AppDelegate {
public:
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching(const WindowServices& services);
    void applicationDidShowFirstWindow(const WindowServices& services);
};

// Fusion with a dark palette, whatever the desktop's own setting.
void applyDarkAppearance();
// The application's icon (the one installed for the desktop file) at the sizes window managers use,
// drawn on a worker thread from this call on; its first use waits for the drawing.
QIcon applicationIcon();

} // namespace lumetra
