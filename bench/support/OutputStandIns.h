#pragma once

// The output manager's services for benchmarks: two fixed displays, no keep-awake, no question.

#include "app/output/Displays.h"
#include "app/output/KeepAwake.h"
#include "app/output/OutputGeometryStore.h"
#include "app/output/OutputManager.h"
#include "app/platform/QtPreferences.h"

#include <functional>
#include <vector>

namespace lumetra::bench {

class NoDisplays : public DisplayProvider {
public:
    ConnectedDisplay titles;
    std::vector<ConnectedDisplay> displays() const override { return {main, titles}; }
    bool isAnyDisplayMirroring() const override { return false; }
    QScreen* screen(const ConnectedDisplay&) const override { return nullptr; }
    ConnectedDisplay main;
};

class NoKeepAwake : public KeepAwake {
public:
    void begin(const QString&) override {}
    void end() override {}
    bool isActive() const override { return false; }
};

class NoQuestion : public DisplayQuestion {
public:
    // The callback is dropped, so whatever waits for an answer never gets one.
    void ask(QWidget*, const QStringList&, std::function<void(int)>) override {}
};

// An output manager over the benchmark's preferences and the stand-ins.
struct StandInOutput {
    explicit StandInOutput(QtPreferences& preferences)
        : geometry(preferences.store()), manager(preferences, geometry, displays, keepAwake, question)
    {
    }
    // Members are built in the order declared here, so the manager has to stay last: the members
    // its constructor is given then already exist, and they are destroyed after it.
    OutputGeometryStore geometry;
    NoDisplays displays;
    NoKeepAwake keepAwake;
    NoQuestion question;
    OutputManager manager;
};

} // namespace lumetra::bench
