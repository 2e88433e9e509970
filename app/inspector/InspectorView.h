#pragma once

// The project inspector: the side panel that edits the project's display device, text style and
// venue, its languages and spoken script, with a preview of a title, the measuring summary and the
// legibility advice. It owns no project data: every edit goes back through its callbacks, one undo
// step each, and the window hands the new values in again.

#include "app/document/InspectorInfo.h"
#include "app/document/Project.h"
#include "app/inspector/FontChoice.h"
#include "app/inspector/LegibilityAdvice.h"
#include "app/translation/TranslationService.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace lumetra {

class ProfileStore;
class QtPreferences;

namespace inspector {
class AdviceLine;
class FontRows;
class InspectorNote;
class InspectorRow;
class InspectorSection;
class NameField;
class PopUp;
class ProfileMenu;
class SliderValue;
class ValueField;
class TitlePreview;
class LanguagePopUp;
class MiddleElidedLabel;
class TitleLanguageRow;
} // namespace inspector

// The titles display the output manager chose, as the Device section reads it.
struct InspectorDisplay {
    QString name;
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;

    bool operator==(const InspectorDisplay&) const = default;
};

class InspectorView : public QWidget {
    Q_OBJECT
public:
    // What the window hands in at every change.
    struct Inputs {
        ProjectSettings settings = ProjectSettings::defaultSettings();
        std::vector<std::u16string> previewLines;
        ScriptsInfo scripts;
        LanguagesInfo languages;
        std::optional<std::u16string> spokenLanguage;
        std::optional<InspectorDisplay> titlesDisplay;
        // The translation services that can add a language, the on-device one first, each with its targets.
        std::vector<std::pair<TranslationService, std::vector<std::u16string>>> translationTargets;
    };

    // How the panel writes; each call is one undo step of the window.
    struct Callbacks {
        // New settings named by the section they belong to. Calls with the same non-empty merge key
        // (one drag of a slider, one typing of a name) make one step together.
        std::function<void(ProjectSettings settings, const QString& undoName, const QString& mergeKey)> setSettings;
        // The measuring context of the settings, as the window builds it.
        std::function<MeasureContext(const ProjectSettings&)> measure;
        std::function<void()> resplit;
        std::function<void()> showStructure;
        std::function<void(std::optional<std::u16string>)> setTitlesLanguage;
        std::function<void(std::optional<std::u16string>)> setSpokenLanguage;
        std::function<void(std::optional<std::u16string>)> setProjected;
        std::function<void()> importSpoken;
        std::function<void()> removeSpoken;
        std::function<void()> addFromScript;
        std::function<void(const std::u16string& code, TranslationService service)> translate;
        std::function<void(const std::u16string& code)> remove;
        std::function<void(const std::u16string& oldCode, const std::u16string& newCode)> change;
    };

    InspectorView(Callbacks callbacks, QtPreferences& preferences, ProfileStore& profiles,
                  const inspector::FontCatalog& fonts = inspector::installedFonts(), QWidget* parent = nullptr);
    ~InspectorView() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    // For tests and the window: the parts the operator works with.
    inspector::InspectorSection* section(const QString& key) const;
    const std::vector<inspector::AdviceItem>& advice() const { return advice_; }
    QPushButton* adviceButton() const { return adviceButton_; }
    QString measureSummaryText() const;
    double previewAspectRatio() const;
    std::vector<std::u16string> previewLinesShown() const;
    inspector::SliderValue* sizeSlider() const { return size_; }
    inspector::SliderValue* lineSpacingSlider() const { return lineSpacing_; }
    inspector::SliderValue* marginsSlider() const { return margins_; }
    QCheckBox* titleLengthToggle() const { return limit_; }
    inspector::ValueField* titleLengthField() const { return maxChars_; }
    inspector::FontRows* fontRows() const { return fontRows_; }
    inspector::ProfileMenu* deviceProfiles() const { return deviceProfiles_; }
    inspector::NameField* deviceName() const { return deviceName_; }
    inspector::PopUp* deviceKind() const { return deviceKind_; }
    inspector::ValueField* pixelWidthField() const { return pixelWidth_; }
    inspector::ValueField* pixelHeightField() const { return pixelHeight_; }
    QPushButton* useDisplayButton() const { return useDisplay_; }
    inspector::ValueField* imageWidthField() const { return imageWidth_; }
    inspector::PopUp* linesPopUp() const { return lines_; }
    inspector::ProfileMenu* venueProfiles() const { return venueProfiles_; }
    inspector::NameField* venueName() const { return venueName_; }
    inspector::ValueField* farthestSeatField() const { return farthest_; }
    inspector::ValueField* nearestSeatField() const { return nearest_; }
    inspector::ValueField* visualAngleField() const { return angle_; }
    inspector::PopUp* projectedPopUp() const { return projected_; }
    QLabel* projectedLabel() const { return projectedName_; }
    inspector::InspectorNote* untranslatedNote() const { return untranslated_; }
    inspector::TitleLanguageRow* titlesLanguageRow() const { return titlesRow_; }
    const std::vector<inspector::TitleLanguageRow*>& addedLanguageRows() const { return languageRows_; }
    inspector::PopUp* addLanguageMenu() const { return addLanguage_; }
    QPushButton* importSpokenButton() const { return importSpoken_; }
    inspector::MiddleElidedLabel* spokenNameLabel() const { return spokenName_; }
    inspector::LanguagePopUp* spokenLanguagePopUp() const { return spokenLanguage_; }
    QPushButton* replaceSpokenButton() const { return replaceSpoken_; }
    QPushButton* removeSpokenButton() const { return removeSpoken_; }
    inspector::InspectorNote* spokenNote() const { return spokenNote_; }
    QPushButton* structureButton() const { return structure_; }
    QPushButton* resplitButton() const { return resplit_; }

private:
    // The scroll column, each section's widgets (filled by the section's render function below)
    // and the button bar.
    void build();
    void buildPreview(QVBoxLayout* column);
    void buildSections(QVBoxLayout* column);
    void buildText();
    void buildDevice();
    void buildVenue();
    void buildProjection();
    void buildTitles();
    void buildSpoken();
    void buildAdvice(QVBoxLayout* column);
    QWidget* buildBar();
    void render();
    void renderSections();
    void renderText();
    void renderDevice();
    void renderVenue();
    void renderAdvice();
    void renderProjection();
    void renderTitles();
    void renderSpoken();
    void fillAddLanguage(QMenu* menu);
    QString titlesName() const;
    void writeSettings(const std::function<void(ProjectSettings&)>& change, const QString& undoName,
                       const QString& mergeKey = {});
    void writeStyle(const std::function<void(TextStyle&)>& change, const QString& mergeKey = {});
    void writeDevice(const std::function<void(DisplayDevice&)>& change, const QString& mergeKey = {});
    void writeVenue(const std::function<void(Venue&)>& change, const QString& mergeKey = {});
    QString nextSession(const QString& field);
    double minLetterWidthPx() const;

    Callbacks callbacks_;
    QtPreferences& preferences_;
    ProfileStore& profiles_;
    const inspector::FontCatalog& fonts_;
    int profilesObserver_ = 0;
    Inputs inputs_;
    std::vector<inspector::AdviceItem> advice_;
    int session_ = 0;
    std::map<QString, QString> sessions_; // field -> its merge key while an edit of it goes on

    std::map<QString, inspector::InspectorSection*> sections_; // by preference key
    inspector::TitlePreview* preview_ = nullptr;
    QLabel* summary_ = nullptr;
    inspector::FontRows* fontRows_ = nullptr;
    inspector::SliderValue* size_ = nullptr;
    inspector::SliderValue* lineSpacing_ = nullptr;
    inspector::SliderValue* margins_ = nullptr;
    QCheckBox* limit_ = nullptr;
    QLabel* noLimit_ = nullptr;
    inspector::ValueField* maxChars_ = nullptr;
    QLabel* characters_ = nullptr;
    inspector::ProfileMenu* deviceProfiles_ = nullptr;
    inspector::NameField* deviceName_ = nullptr;
    inspector::PopUp* deviceKind_ = nullptr;
    inspector::ValueField* pixelWidth_ = nullptr;
    inspector::ValueField* pixelHeight_ = nullptr;
    inspector::InspectorRow* useDisplayRow_ = nullptr;
    QPushButton* useDisplay_ = nullptr;
    inspector::ValueField* imageWidth_ = nullptr;
    inspector::PopUp* lines_ = nullptr;
    inspector::ProfileMenu* venueProfiles_ = nullptr;
    inspector::NameField* venueName_ = nullptr;
    inspector::ValueField* farthest_ = nullptr;
    inspector::ValueField* nearest_ = nullptr;
    inspector::ValueField* angle_ = nullptr;
    inspector::AdviceLine* capitals_ = nullptr;
    QPushButton* adviceButton_ = nullptr;
    inspector::AdviceLine* letters_ = nullptr;
    QLabel* projectedName_ = nullptr;
    inspector::PopUp* projected_ = nullptr;
    inspector::InspectorNote* untranslated_ = nullptr;
    inspector::TitleLanguageRow* titlesRow_ = nullptr;
    QWidget* languagesBox_ = nullptr;
    std::vector<inspector::TitleLanguageRow*> languageRows_;
    std::vector<std::u16string> rowCodes_;
    inspector::PopUp* addLanguage_ = nullptr;
    QPushButton* importSpoken_ = nullptr;
    inspector::MiddleElidedLabel* spokenName_ = nullptr;
    inspector::InspectorRow* spokenLanguageRow_ = nullptr;
    inspector::LanguagePopUp* spokenLanguage_ = nullptr;
    inspector::InspectorRow* spokenButtonsRow_ = nullptr;
    QPushButton* replaceSpoken_ = nullptr;
    QPushButton* removeSpoken_ = nullptr;
    inspector::InspectorNote* spokenNote_ = nullptr;
    QPushButton* structure_ = nullptr;
    QPushButton* resplit_ = nullptr;
};

} // namespace lumetra
