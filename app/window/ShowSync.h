#pragma once

// Keeps the window's show controller in step with its document and state: settings, projection
// area, titles, languages, playhead and mode; takes and gives back the titles display; starts the
// phone server as its preferences say; and works out, off the main thread, the spoken script the
// phones show beside the titles.

#include "app/commands/FocusedValues.h"
#include "app/document/Project.h"
#include "app/document/ProjectChange.h"
#include "app/document/PackedText.h"
#include "app/document/Uuid.h"
#include "app/output/ShowController.h"
#include "app/platform/BackgroundJob.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace lumetra {

class DirectDistribution;
class FlowHost;
class OutputManager;
class PhoneServer;

struct SpokenForPhonesKey {
    std::optional<PackedText> spoken;
    std::optional<std::u16string> language;
    PackedText script;
    Titles rows; // shared with the project's version: only the ids and their order count
    bool operator==(const SpokenForPhonesKey&) const = default;
};

class ShowSync : public QObject {
    Q_OBJECT
public:
    ShowSync(FlowHost& window, ShowController& show, OutputManager& output, PhoneServer& phones,
             DirectDistribution& updates, QObject* parent = nullptr);

    // Before the project is brought up to date: its settings and projection area, and where a
    // projection area moved on the display is stored (one undo step).
    void attach();
    // The titles, the languages and the playhead; the titles display is taken when nobody holds it.
    void start();
    // The phone server runs while the phones or the remote are enabled.
    void startPhones();
    void projectChanged(const ProjectChange& change);
    // In Edit, selecting a title takes the titles display back when it may.
    void selectionChanged();
    // Writing the controller's mode refreshes the titles display.
    void modeChanged(Mode now);
    // The spoken script for the phones, worked out again when the texts or rows it pairs changed.
    void updateSpokenForPhones();
    // The window closed: the display is given back and no result reaches the controller.
    void close();

private:
    void syncLanguages();
    void startSpokenForPhones();

    FlowHost& window_;
    ShowController& show_;
    OutputManager& output_;
    PhoneServer& phones_;
    DirectDistribution& updates_;
    // A new key cancels the run of the old one, whose result is then dropped.
    std::optional<SpokenForPhonesKey> spokenKey_;
    BackgroundJob<SpokenForPhones> spokenForPhones_{this};
};

} // namespace lumetra
