#pragma once

// The spelling check of a window's titles in the background of Edit mode: keyed by the titles,
// the edited language and the mode. A new key restarts it; it waits 1 s (so typing postpones it),
// then checks title after title on the main thread, giving way every 25 titles, and stores the
// ids it flags. A run whose key was superseded, or whose window closed, stores nothing. A run
// after an edit checks only the titles the edit changed: titles shared with the last finished run
// (the same items, at both ends of the list) keep their findings while the language and the names
// of the play are the same, so an edit costs the same in a long play as in a short one. A run whose
// dictionary is still loading waits for it, flagging nothing meanwhile.

#include "app/document/Project.h"
#include "app/commands/FocusedValues.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

class SpellChecker;

struct SpellingKey {
    // Shared with the project the window shows, so that keying a run after an edit copies nothing.
    std::shared_ptr<const Titles> titles;
    std::optional<std::u16string> language; // the edited language
    Mode mode = Mode::edit;

    SpellingKey(std::shared_ptr<const Titles> titles, std::optional<std::u16string> language, Mode mode)
        : titles(std::move(titles)), language(std::move(language)), mode(mode)
    {
    }
    SpellingKey(Titles titles, std::optional<std::u16string> language, Mode mode)
        : SpellingKey(std::make_shared<const Titles>(std::move(titles)), std::move(language), mode)
    {
    }

    bool operator==(const SpellingKey& other) const
    {
        return language == other.language && mode == other.mode
               && (titles == other.titles || (titles && other.titles && *titles == *other.titles));
    }
};

class SpellingTask : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Read after the wait: the names of the play and the spelling language of that moment.
        std::function<const Project&()> project;
        std::function<std::optional<std::u16string>()> editLanguage;
        // The flagged ids; the same list as the last run's when an edit found what was found before.
        std::function<void(std::shared_ptr<const std::vector<Uuid>>)> store;
    };

    SpellingTask(SpellChecker& checker, Hooks hooks, QObject* parent = nullptr);

    // Starts a run when the key differs from the last one; in Show mode the run ends at once.
    void setKey(SpellingKey key);
    // No run stores anything any more.
    void stop();

    bool isRunning() const { return run_ != nullptr; }
    // The run due waits for its dictionary to load.
    bool isWaitingForDictionary() const { return waitingForDictionary_; }
    // Tests shorten the wait.
    void setWaitMs(int ms) { wait_.setInterval(ms); }
    // Titles checked so far, by every run.
    int64_t checked() const { return checked_; }

    static constexpr int sliceLength = 25;

private:
    struct Run;
    struct Finished;
    void begin();
    void step(const std::shared_ptr<Run>& run);

    SpellChecker& checker_;
    Hooks hooks_;
    std::optional<SpellingKey> key_;
    std::shared_ptr<Run> run_;
    std::shared_ptr<const Finished> finished_;
    QTimer wait_;
    bool waitingForDictionary_ = false;
    std::shared_ptr<void> loaded_; // hears of dictionaries loaded
    int64_t checked_ = 0;
};

} // namespace lumetra
