#pragma once

// The window's structure pane flows: storing a corrected script as one "Change Structure" step,
// switching panes with the questions asked on leaving the Structure pane, making the
// titles or the corrected languages again, and re-splitting every title. The expensive parts run
// off the main thread on copies; their results are applied on the main thread as one undo step,
// and dropped when a newer run superseded them or the window closed.

#include "app/document/Project.h"
#include "app/platform/BackgroundJob.h"
#include "app/commands/FocusedValues.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

class FlowHost;

class StructureFlows : public QObject {
    Q_OBJECT
public:
    StructureFlows(FlowHost& window, QObject* parent = nullptr);

    void commitStructure(const std::u16string& text);
    void setPane(EditPane pane);
    // Leaving the Structure pane asks first whether to make the titles or the corrected languages
    // again; `then` follows the answer.
    void leaveStructure(Action then);
    void setPaneAndReveal(EditPane pane);
    void selectTitleOfStructureFocus();

    void askRemakeTitles(Action then);
    void askRemakeLanguages(Action then);
    void remakeTitles(Action then);
    // Titles are being made, and may be stopped: the project and the pane then stay as they were.
    bool makingTitles() const { return titlesStop_ != nullptr; }
    void stopMakingTitles();
    void remakeLanguages(Action then);
    void resplitAll();

    // How long the reveal waits after the pane switch, in milliseconds.
    int revealDelayMs = 100;

private:
    bool alive() const;

    FlowHost& window_;
    // Whether remade titles would differ from the present ones.
    BackgroundJob<bool> titlesCheck_{this};
    // The corrected languages whose titles were changed by hand.
    BackgroundJob<std::vector<std::u16string>> languagesCheck_{this};
    // Making or re-splitting the titles: a new run of either drops the other's result.
    BackgroundJob<Titles> titlesJob_{this};
    // Set to stop the cutting of the titles being made; each run has its own.
    std::shared_ptr<std::atomic<bool>> titlesStop_;
};

} // namespace lumetra
