/*
 * Lets a test drive an OutputManager with no real display, power setting or dialog behind it. The
 * fakes keep their state in public members, which the test sets or reads directly, and emit the
 * signals of their base classes when it changes through their methods. A question is held back
 * until the test answers it. OutputRig builds the whole set around one temporary folder.
 */
#pragma once

// Stand-ins for the output manager's services: displays plugged and unplugged at will, a
// keep-awake that counts, and a display question answered by the test.

#include "app/output/Displays.h"
#include "app/output/KeepAwake.h"
#include "app/output/OutputGeometryStore.h"
#include "app/output/OutputManager.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace lumetra::testing {

class FakeDisplays : public DisplayProvider {
public:
    std::vector<ConnectedDisplay> list;
    bool mirroring = false;
    bool placesWindows = true;

    std::vector<ConnectedDisplay> displays() const override { return list; }
    bool isAnyDisplayMirroring() const override { return mirroring; }
    QScreen* screen(const ConnectedDisplay&) const override { return nullptr; }
    bool canPlaceWindows() const override { return placesWindows; }

    void set(std::vector<ConnectedDisplay> displays)
    {
        // Replaced before the signal, so a slot that calls displays() reads the new list. Writing
        // to `list` directly changes it with no signal.
        list = std::move(displays);
        emit displaysChanged();
    }
};

class FakeKeepAwake : public KeepAwake {
public:
    int begins = 0, ends = 0;
    bool active = false;
    bool refused = false; // nothing would keep the displays awake
    void begin(const QString&) override
    {
        // Counts calls, not changes of state: two begin() in a row give begins == 2, and a single
        // end() still clears `active`.
        ++begins, active = true;
        if (refused) emit unavailableChanged();
    }
    void end() override
    {
        ++ends, active = false;
        if (refused) emit unavailableChanged();
    }
    bool isActive() const override { return active; }
    // A refusal shows only while active, which is why begin() and end() signal once `refused` is
    // set.
    bool isUnavailable() const override { return active && refused; }
    void refuse()
    {
        refused = true;
        if (active) emit unavailableChanged();
    }
};

class ScriptedQuestion : public DisplayQuestion {
public:
    std::vector<QStringList> asked;
    std::function<void(int)> pending;
    void ask(QWidget*, const QStringList& names, std::function<void(int)> answer) override
    {
        asked.push_back(names);
        pending = std::move(answer);
    }
    // Needs an ask() before it, as calling an empty std::function throws. `pending` is emptied
    // before the callback runs, so a new question asked from inside it is kept.
    void answer(int response) { std::exchange(pending, nullptr)(response); }
};

inline ConnectedDisplay display(const char* id, int x, bool isMain = false, bool isBuiltIn = false, int w = 1920,
                                int h = 1080)
{
    ConnectedDisplay d;
    d.id = QString::fromLatin1(id);
    d.name = QStringLiteral("Display ") + d.id;
    d.pixelWidth = w;
    d.pixelHeight = h;
    d.isMain = isMain;
    d.isBuiltIn = isBuiltIn;
    d.frame = QRect(x, 0, w, h);
    return d;
}

inline const ConnectedDisplay laptop = display("1-1-1", 0, true, true, 1440, 900);

// An output manager over the stand-ins and a preferences file of its own.
struct OutputRig {
    QTemporaryDir dir;
    Preferences store{dir.filePath("preferences.json").toStdString()};
    QtPreferences preferences{store};
    OutputGeometryStore geometry{store};
    FakeDisplays displays;
    FakeKeepAwake keepAwake;
    ScriptedQuestion question;
    // Declared last, so it is built after everything it is given and destroyed before it.
    std::unique_ptr<OutputManager> manager =
        std::make_unique<OutputManager>(preferences, geometry, displays, keepAwake, question);
};

} // namespace lumetra::testing
