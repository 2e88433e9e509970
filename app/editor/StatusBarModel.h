#pragma once

// What the status bar under the titles list shows, decided without a widget: its items with their
// texts, symbols, help texts and enabling, the language picker's choices and the one-line summary
// of what a title may hold.

#include "app/editor/CorrectionMode.h"
#include "app/editor/TitleList.h"
#include "app/translation/TranslationService.h"
#include "engine/Fitting.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace lumetra {

struct LanguageChoice {
    std::optional<std::u16string> code; // absent: the titles' own text
    QString name;

    bool operator==(const LanguageChoice&) const = default;
};

// Empty for a project without added languages; otherwise the titles' own language first, then
// each added language in the project's order, named in the interface language.
std::vector<LanguageChoice> languageChoices(const Project& project);

// "1 line · about N characters per line" or "M lines · about N characters per line".
QString measureSummary(const MeasureContext& measure);
QString measureSummary(int64_t nominalChars, int64_t maxLines);
// "With " and the service's name.
QString translateMissingItem(TranslationService service);

struct StatusBarState {
    TitleCounts counts;
    std::optional<int64_t> nominalChars; // of the measuring context, absent before the first measure
    std::optional<int64_t> maxLines;
    std::vector<LanguageChoice> languages;
    std::vector<TranslationService> missingServices;
    std::optional<CorrectionMode> correction;
    std::optional<int64_t> spellingCount;
};

struct StatusBarItem {
    enum class Kind { languagePicker, count, untranslated, translateMissing, blank, measure, doNotFit, spelling };

    Kind kind;
    QString text;   // empty for the picker
    QString symbol; // empty for none
    QString help;   // empty for none
    bool enabled = true;

    bool operator==(const StatusBarItem&) const = default;
};

// The items in their order, each present only under its condition; a spacer follows them.
std::vector<StatusBarItem> statusBarItems(const StatusBarState& state);

} // namespace lumetra
