#pragma once

// The icon theme, read on a worker thread from launch. Qt's first look into the theme (the icon an
// empty window shows, "text-x-generic") parses the theme's index, hundreds of folders through
// QSettings, and takes milliseconds the first window would otherwise wait for; the GUI thread
// builds that window meanwhile. Qt's icon loader is not thread-safe, so everything on the GUI thread
// that may read the theme waits for the worker first: the app's style (every standard icon and
// pixmap) and the empty window's icon. The theme's name is settled on the GUI thread before the
// worker starts (it asks the platform theme). Afterwards the theme is read as before: the lookup
// only filled Qt's own caches, so every icon is the one Qt finds on the GUI thread.

namespace lumetra::themeIcons {

// Starts reading the theme on a worker; GUI thread, once the application exists. Nothing when a
// read already runs.
void readInBackground();
// Returns once no read runs: at once when none was started or it has finished. GUI thread.
void waitForRead();

// Starts a read as it is made, and waits for it as it goes: Qt's icon loader must not go (with the
// application) under a worker still reading.
class BackgroundRead {
public:
    BackgroundRead() { readInBackground(); }
    ~BackgroundRead() { waitForRead(); }
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;
};

} // namespace lumetra::themeIcons
