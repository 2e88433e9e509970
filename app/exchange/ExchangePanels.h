#pragma once

// The panels of the titles exchange: the export save panel with the format and language options
// below its file list, and the Import Titles open panel. Both are window-modal.

#include "app/exchange/ExportChoice.h"

#include <QFileDialog>

#include <optional>
#include <string>
#include <vector>

namespace lumetra {

class ExportOptionsView;

class ExportPanel : public QFileDialog {
    Q_OBJECT
public:
    ExportPanel(QWidget* parent, ExportChoice& choice, const QString& suggestedName,
                const std::vector<ExportLanguage>& languages, const std::optional<std::u16string>& titlesLanguage);

    ExportOptionsView* options() const { return options_; }
    // The name typed in the panel now.
    QString typedName() const;

private:
    void formatChanged(ExportFormat format);

    ExportOptionsView* options_ = nullptr;
};

// Runs the export panel; the chosen path, or nothing when it was cancelled.
std::optional<QString> chooseExportFile(QWidget* parent, ExportChoice& choice, const QString& suggestedName,
                                        const std::vector<ExportLanguage>& languages,
                                        const std::optional<std::u16string>& titlesLanguage);

// Runs the Import Titles panel; the chosen file, or nothing when it was cancelled.
std::optional<QString> chooseTitlesFile(QWidget* parent);

} // namespace lumetra
