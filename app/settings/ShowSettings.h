#pragma once

// The "Show" tab: the separate playhead, keeping the displays awake and hiding the pointer over the
// titles display. Keeping awake takes effect at once: the output manager re-applies the output.

#include <QWidget>

class QCheckBox;

namespace lumetra {

class OutputManager;
class QtPreferences;

class ShowSettings : public QWidget {
    Q_OBJECT
public:
    ShowSettings(QtPreferences& preferences, OutputManager& output, QWidget* parent = nullptr);

    QCheckBox* separatePlayheadToggle() const { return separatePlayhead_; }
    QCheckBox* keepAwakeToggle() const { return keepAwake_; }
    QCheckBox* hidePointerToggle() const { return hidePointer_; }

private:
    QCheckBox* separatePlayhead_ = nullptr;
    QCheckBox* keepAwake_ = nullptr;
    QCheckBox* hidePointer_ = nullptr;
};

} // namespace lumetra
