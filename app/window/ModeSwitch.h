#pragma once

// Switching a window between Edit and Show. Leaving Edit from the Structure pane first asks the
// pane's questions (make the titles again, remake the corrected languages); the switch follows the
// answer. What entering a mode does to the show is ShowSync's, run when the mode has changed.

#include "app/commands/FocusedValues.h"

#include <QObject>

namespace lumetra {

class FlowHost;
class StructureFlows;

class ModeSwitch : public QObject {
    Q_OBJECT
public:
    ModeSwitch(FlowHost& window, StructureFlows& structure, QObject* parent = nullptr);

    // Asks for the switch; nothing when the window is closed or already in that mode.
    void setMode(Mode mode);
    // The project has titles and no job runs.
    bool canSwitchMode() const;

private:
    FlowHost& window_;
    StructureFlows& structure_;
};

} // namespace lumetra
