#pragma once

// The live-show state of one window: the title on the display, the blackout, the playhead and the
// mode, beside the copies of the project data the titles display and the phones read without
// reaching into the document. The window keeps the copies in step; the Show screen drives `go`.
//
// Every field has its own notify signal. A setter stores an equal value silently, so pushing the
// document's values after every edit re-renders nothing; the spoken lines notify on every
// assignment, and every write of `editing` refreshes the output manager.

#include "app/document/OutputGeometry.h"
#include "app/document/Project.h"
#include "engine/Network.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

struct SpokenForPhones {
    std::u16string code;                                // the spoken language, or "spoken"
    std::map<Uuid, std::vector<std::u16string>> byTitle; // title -> the spoken text falling on it

    bool operator==(const SpokenForPhones&) const = default;
};

using LanguageCode = std::optional<std::u16string>; // none: the titles' own text
using TitleLines = std::vector<std::u16string>;

class OutputManager;

class ShowController : public QObject {
    Q_OBJECT
public:
    // Which title `lines` reads: the one on the display or the playhead's.
    enum class Which { live, playhead };

    // `output` is the manager whose titles display GO takes and which follows Edit and Show; a
    // controller without one drives no display (a phone or probe rig).
    explicit ShowController(OutputManager* output = nullptr, QObject* parent = nullptr)
        : QObject(parent), output_(output)
    {
    }

    const std::optional<Uuid>& liveID() const { return liveID_; }
    void setLiveID(std::optional<Uuid> id);
    bool blackout() const { return blackout_; }
    void setBlackout(bool blackout);
    const ProjectSettings& settings() const { return settings_; }
    void setSettings(ProjectSettings settings);
    // None: the project has no geometry of its own. A geometry holding a number that is not finite
    // is refused (it could not be written to the project file).
    const std::optional<OutputGeometry>& geometry() const { return geometry_; }
    void setGeometry(std::optional<OutputGeometry> geometry);
    // Writes a geometry back into the project; installed by the window.
    const std::function<void(const OutputGeometry&)>& saveGeometry() const { return saveGeometry_; }
    void setSaveGeometry(std::function<void(const OutputGeometry&)> hook) { saveGeometry_ = std::move(hook); }
    const Titles& titles() const { return *titles_; }
    void setTitles(Titles titles);
    // The window hands over its project's titles as they are, shared rather than copied: an edit
    // of one title in a long play must not copy every title.
    void shareTitles(std::shared_ptr<const Titles> titles);
    // The language on the display and the phones' main text.
    const LanguageCode& projected() const { return projected_; }
    void setProjected(LanguageCode code);
    // The languages offered to phones: none first, then the added languages' codes.
    const std::vector<LanguageCode>& languages() const { return languages_; }
    void setLanguages(std::vector<LanguageCode> languages);
    const LanguageCode& titlesLanguage() const { return titlesLanguage_; }
    void setTitlesLanguage(LanguageCode code);
    const std::optional<SpokenForPhones>& spokenForPhones() const { return spokenForPhones_; }
    void setSpokenForPhones(std::optional<SpokenForPhones> spoken);
    // True in Edit mode, false in Show.
    bool editing() const { return editing_; }
    void setEditing(bool editing);
    // The playhead: the title selected in the window.
    const std::optional<Uuid>& playheadID() const { return playheadID_; }
    void setPlayheadID(std::optional<Uuid> id);

    // Puts a title live, ends a blackout and takes the titles display: in Show always, in Edit
    // unless another window is running a show on it. Neither checks the id nor moves the playhead.
    void go(const Uuid& id);

    // The lines of the live or the playhead title in a language: the own lines for none, else the
    // translation, empty when it is missing (never the own lines in its place). Empty for an id
    // that names no title.
    TitleLines lines(Which which, const LanguageCode& language) const;
    TitleLines liveLines(const LanguageCode& language) const { return lines(Which::live, language); }
    // The lines of any title in a language, by the same rule; empty for none or an unknown id.
    TitleLines linesOf(const std::optional<Uuid>& id, const LanguageCode& language) const;
    // The title the display and the phones show, given the owner's mode and "output.inEdit".
    std::optional<Uuid> onAirID(bool editing, bool inEdit) const;
    // What the phones show in every offered language, given the owner's mode and "output.inEdit".
    std::map<LanguageCode, TitleLines> linesByLanguage(bool editing, bool inEdit) const;
    // The spoken script's lines of the title the phones show.
    TitleLines spokenLines(bool editing, bool inEdit) const;

signals:
    void liveIDChanged();
    void blackoutChanged();
    void settingsChanged();
    void geometryChanged();
    void titlesChanged();
    void projectedChanged();
    void languagesChanged();
    void titlesLanguageChanged();
    void spokenForPhonesChanged();
    void editingChanged();
    void playheadIDChanged();

    // A command of the phone remote for this controller's Show screen; sent only to the owner of
    // the titles display while it is in Show.
    void remoteCommand(lumetra::RemoteCommand command);

private:
    OutputManager* output_ = nullptr;

    std::optional<Uuid> liveID_;
    bool blackout_ = false;
    ProjectSettings settings_ = ProjectSettings::defaultSettings();
    std::optional<OutputGeometry> geometry_;
    std::function<void(const OutputGeometry&)> saveGeometry_;
    std::shared_ptr<const Titles> titles_ = std::make_shared<const Titles>();
    LanguageCode projected_;
    std::vector<LanguageCode> languages_{std::nullopt};
    LanguageCode titlesLanguage_;
    std::optional<SpokenForPhones> spokenForPhones_;
    bool editing_ = true;
    std::optional<Uuid> playheadID_;
};

} // namespace lumetra
