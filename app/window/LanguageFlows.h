#pragma once

// The window's flows for the languages of the titles: translating titles or the whole script,
// removing and renaming added languages, and choosing the titles', spoken and projected languages.
// Each write is one undo step.

#include "app/document/Project.h"
#include "app/document/PackedText.h"
#include "app/document/Uuid.h"
#include "app/translation/TranslationService.h"

#include <QObject>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

class FlowHost;
class TranslationSetup;
class WindowTranslation;

class LanguageFlows : public QObject {
    Q_OBJECT
public:
    LanguageFlows(FlowHost& window, WindowTranslation& translation, TranslationSetup& setup,
                  QObject* parent = nullptr);

    // Translation of the given titles, or of every title without text, into the edited language.
    void translateSelected(const std::vector<Uuid>& ids, TranslationService service);
    void translateMissing(TranslationService service);
    // The services that can translate into the edited language, for the titles list's menus.
    std::vector<TranslationService> missingServices();
    // A machine translation of the whole script into a new language.
    void translateIntoNewLanguage(const std::u16string& code, TranslationService service);
    void removeLanguage(const std::u16string& code);
    void changeLanguage(const std::u16string& oldCode, const std::u16string& newCode);
    // Refused when an added language has the code: two languages never share one.
    void setTitlesLanguage(const std::optional<std::u16string>& code);
    void setSpokenLanguage(const std::optional<std::u16string>& code);
    void setProjectedLanguage(const std::optional<std::u16string>& code);
    // The code of the titles' language: the given one, the project's, the recognised one, or "en".
    std::u16string titlesLanguageCode(const std::optional<std::u16string>& code);

private:
    FlowHost& window_;
    WindowTranslation& translation_;
    TranslationSetup& setup_;
    // The language recognised in the titles' script, kept with that script: the window asks after
    // every change of the project, and the script is nearly always the very same text.
    std::optional<std::pair<PackedText, std::optional<std::u16string>>> recognised_;
};

} // namespace lumetra
