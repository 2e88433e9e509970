#pragma once

// The live-show state of one window: what its titles display would show. For now it keeps the
// values the window hands it; the Show screen and the titles display that read them come with
// the output subsystem.

#include "app/document/OutputGeometry.h"
#include "app/document/Project.h"
#include "engine/Network.h"

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

struct SpokenForPhones {
    std::u16string code;                                // the spoken language, or "spoken"
    std::map<Uuid, std::vector<std::u16string>> byTitle; // title -> the spoken text falling on it

    bool operator==(const SpokenForPhones&) const = default;
};

class ShowController : public QObject {
    Q_OBJECT
public:
    explicit ShowController(QObject* parent = nullptr) : QObject(parent) {}

    ProjectSettings settings = ProjectSettings::defaultSettings();
    std::optional<OutputGeometry> geometry;
    std::function<void(const OutputGeometry&)> saveGeometry;
    std::vector<TitleItem> titles;
    std::optional<std::u16string> projected;
    std::vector<std::optional<std::u16string>> languages{std::nullopt};
    std::optional<std::u16string> titlesLanguage;
    std::optional<SpokenForPhones> spokenForPhones;
    std::optional<Uuid> selectedID;
    std::optional<Uuid> liveID;
    bool blackout = false;

    bool editing() const { return editing_; }
    // Setting it refreshes the output.
    void setEditing(bool editing);

signals:
    // A command of the phone remote for this controller's Show screen; sent only to the owner of
    // the titles display while it is in Show.
    void remoteCommand(lumetra::RemoteCommand command);

private:
    bool editing_ = true;
};

} // namespace lumetra
