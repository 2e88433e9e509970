#pragma once

// The export panel's options: a format picker and a language picker side by side. The language
// picker is disabled for CSV (which holds every language); what it chose stays in the choice.

#include "app/exchange/ExportChoice.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QComboBox;

namespace lumetra {

class ExportOptionsView : public QWidget {
    Q_OBJECT
public:
    ExportOptionsView(ExportChoice& choice, std::vector<ExportLanguage> languages,
                      std::optional<std::u16string> titlesLanguage, QWidget* parent = nullptr);

    // The entry of a language picker item: the name of the language, or "Language of the titles".
    static QString languageEntry(const ExportLanguage& language, const std::optional<std::u16string>& titlesLanguage);

    QComboBox* formatPicker() const { return format_; }
    QComboBox* languagePicker() const { return language_; }

private:
    void render();

    ExportChoice& choice_;
    std::vector<ExportLanguage> languages_;
    QComboBox* format_ = nullptr;
    QComboBox* language_ = nullptr;
};

} // namespace lumetra
