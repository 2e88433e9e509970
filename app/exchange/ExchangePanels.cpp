/*
 * Runs the two file dialogs of the titles exchange and returns the chosen path, or nothing. The
 * export panel places the option pickers inside Qt's own dialog and listens to the shared
 * ExportChoice: a picked format changes the choice, whose signal then updates the name filter, the
 * default suffix and the typed name. The import panel is a plain open dialog with no state of its
 * own.
 */
#include "app/exchange/ExchangePanels.h"

#include "app/exchange/ExportOptionsView.h"
#include "app/exchange/TitlesExchange.h"
#include "app/exchange/TitlesImport.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lumetra {
namespace {

// The file-name field of Qt's own panel; it is not public API, so its absence is tolerated.
QLineEdit* fileNameField(const QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

} // namespace

// The options view keeps a reference to the choice, so the choice must outlive the panel.
ExportPanel::ExportPanel(QWidget* parent, ExportChoice& choice, const QString& suggestedName,
                         const std::vector<ExportLanguage>& languages, const std::optional<std::u16string>& titlesLanguage)
    : QFileDialog(parent)
{
    // Qt's own panel, so that the options can sit inside it.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowModality(Qt::WindowModal);
    //: Title of the export panel
    setWindowTitle(tr("Export Titles"));
    //: Button of the export panel
    setLabelText(QFileDialog::Accept, tr("Export"));

    // Created without a parent: adding it to the dialog's layout below makes the dialog its owner.
    auto* accessory = new QWidget;
    auto* column = new QVBoxLayout(accessory);
    column->setContentsMargins(0, 0, 0, 0);
    //: Message of the export panel
    auto* message = new QLabel(tr("Word and Fountain hold one language, CSV every language. Word and CSV come back "
                                  "with Import Titles…, Fountain with Add Language > From a Script in That Language…."));
    message->setWordWrap(true);
    column->addWidget(message);
    options_ = new ExportOptionsView(choice, languages, titlesLanguage);
    column->addWidget(options_);
    // The accessory goes in a new row after the last one, and the column span of -1 stretches it
    // to the right edge.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(accessory, grid->rowCount(), 0, 1, -1);
    else if (layout()) layout()->addWidget(accessory);

    // The signal comes only when the format changes, so the filter, suffix and name for the
    // starting format are set by hand below.
    connect(&choice, &ExportChoice::formatChanged, this, &ExportPanel::formatChanged);
    const ExportContentType type = contentType(choice.format());
    setNameFilter(type.nameFilter);
    setDefaultSuffix(type.extension);
    selectFile(withExportExtension(suggestedName, choice.format()));
}

// Gives an empty string both when nothing is typed and when the field is not found.
QString ExportPanel::typedName() const
{
    if (const QLineEdit* field = fileNameField(*this)) return field->text();
    return {};
}

void ExportPanel::formatChanged(ExportFormat format)
{
    const ExportContentType type = contentType(format);
    // Read before the filter is replaced, because Qt may itself rewrite the field's suffix for a
    // new filter. With “Pilot.docx” typed, a switch to CSV leaves “Pilot.csv” in the field.
    const QString typed = typedName();
    setNameFilter(type.nameFilter);
    setDefaultSuffix(type.extension);
    // The name follows the format, as the panel's allowed type does.
    if (QLineEdit* field = fileNameField(*this); field && !typed.isEmpty())
        field->setText(withExportExtension(typed, format));
}

// Blocks until the panel closes. The pickers write to the choice at once, so after a cancel it
// still holds what was picked, not what it held before.
std::optional<QString> chooseExportFile(QWidget* parent, ExportChoice& choice, const QString& suggestedName,
                                        const std::vector<ExportLanguage>& languages,
                                        const std::optional<std::u16string>& titlesLanguage)
{
    ExportPanel panel(parent, choice, suggestedName, languages, titlesLanguage);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
    return panel.selectedFiles().front();
}

std::optional<QString> chooseTitlesFile(QWidget* parent)
{
    QFileDialog dialog(parent);
    // This mode allows one file that already exists, so taking the first of the selection loses
    // nothing.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(titlesImportFilter());
    //: Message of the Import Titles panel
    dialog.setWindowTitle(QCoreApplication::translate("Import", "Choose titles exported by Lumetra and translated or "
                                                                "corrected: Word, RTF or text with the numbered headings, "
                                                                "or CSV with a column per language."));
    //: Button of the open panel for a script
    dialog.setLabelText(QFileDialog::Accept, QCoreApplication::translate("Import", "Import"));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace lumetra
