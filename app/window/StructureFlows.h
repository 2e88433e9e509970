#pragma once

// The window's structure pane flows: storing a corrected script as one "Change Structure" step,
// switching panes and modes with the questions asked on leaving the Structure pane, making the
// titles or the corrected languages again, and re-splitting every title. The expensive parts run
// off the main thread on copies; their results are applied on the main thread as one undo step,
// and dropped when a newer run superseded them or the window closed.

#include "app/document/Project.h"
#include "app/window/FocusedValues.h"

#include <QObject>

#include <cstdint>
#include <string>

namespace lumetra {

class WindowModel;

class StructureFlows : public QObject {
    Q_OBJECT
public:
    explicit StructureFlows(WindowModel& window);

    void commitStructure(const std::u16string& text);
    void setPane(EditPane pane);
    void setMode(Mode mode);
    void setPaneAndReveal(EditPane pane);
    void selectTitleOfStructureFocus();

    void askRemakeTitles(Action then);
    void askRemakeLanguages(Action then);
    void remakeTitles(Action then);
    void remakeLanguages(Action then);
    void resplitAll();

    // How long the reveal waits after the pane switch, in milliseconds.
    int revealDelayMs = 100;

private:
    bool alive() const;

    WindowModel& window_;
    // Each background run takes a new number; a result whose number is no longer current is dropped.
    quint64 titlesCheck_ = 0;
    quint64 languagesCheck_ = 0;
    quint64 job_ = 0;
};

} // namespace lumetra
