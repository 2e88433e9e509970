#pragma once

// Keeps the displays awake while a show is live: no screen saver, no display sleep.

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace lumetra {

class KeepAwake : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void begin(const QString& reason) = 0;
    virtual void end() = 0;
    virtual bool isActive() const = 0;
};

// Through the desktop's org.freedesktop.ScreenSaver service on the session bus. The calls are
// asynchronous (a stuck bus never holds up the operator's window); without the service nothing
// happens.
class ScreenSaverInhibitor : public KeepAwake {
    Q_OBJECT
public:
    using KeepAwake::KeepAwake;
    ~ScreenSaverInhibitor() override;

    void begin(const QString& reason) override;
    void end() override;
    bool isActive() const override { return wanted_; }

private:
    void release(std::uint32_t cookie);

    bool wanted_ = false;
    bool pending_ = false;                 // an Inhibit call has not answered yet
    std::optional<std::uint32_t> cookie_;  // the inhibition in force
};

} // namespace lumetra
