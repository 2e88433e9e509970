#include "app/window/DialogPrompter.h"

#include "app/platform/Document.h"
#include "app/platform/DocumentTypes.h"
#include "app/platform/PlainText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace lumetra {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("DialogPrompter", text); }

// Over a window, the dialog blocks that window only; with none there is nothing else to block.
void placeOver(QDialog& dialog, QWidget* owner)
{
    if (owner) dialog.setWindowModality(Qt::WindowModal);
}

} // namespace

QWidget* DialogPrompter::ownerOf(Document& document) const
{
    QWidget* window = windowOf_ ? windowOf_(&document) : nullptr;
    return window ? window : QApplication::activeWindow();
}

DocumentPrompter::SaveAnswer DialogPrompter::askSaveChanges(Document& document)
{
    QMessageBox box(ownerOf(document));
    placeOver(box, box.parentWidget());
    box.setIcon(QMessageBox::Warning);
    //: Asked before an edited document is closed; %1 is its name
    box.setText(tr("Do you want to save the changes made to the document “%1”?").arg(document.displayName()));
    //: Below the question to save changes
    box.setInformativeText(tr("Your changes will be lost if you don’t save them."));
    auto* save = box.addButton(QMessageBox::Save);
    auto* discard = box.addButton(QMessageBox::Discard);
    //: Button: close without saving
    discard->setText(tr("Don’t Save"));
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    plainText::keep(box);
    box.exec();
    if (box.clickedButton() == save) return SaveAnswer::save;
    if (box.clickedButton() == discard) return SaveAnswer::dontSave;
    return SaveAnswer::cancel;
}

bool DialogPrompter::confirmRevert(Document& document)
{
    QMessageBox box(ownerOf(document));
    placeOver(box, box.parentWidget());
    box.setIcon(QMessageBox::Warning);
    //: Asked before Revert; %1 is the document's name
    box.setText(tr("Do you want to revert to the most recently saved version of the document “%1”?")
                    .arg(document.displayName()));
    //: Below the question to revert
    box.setInformativeText(tr("Your current changes will be lost."));
    //: Button
    auto* revert = box.addButton(tr("Revert"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    plainText::keep(box);
    box.exec();
    return box.clickedButton() == revert;
}

QStringList DialogPrompter::chooseFilesToOpen(const QString& directory)
{
    //: Title of the Open panel
    QFileDialog dialog(QApplication::activeWindow(), tr("Open"), directory,
                       documentTypes::openFilters().join(QStringLiteral(";;")));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    placeOver(dialog, dialog.parentWidget());
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString DialogPrompter::chooseSavePath(Document& document, const QString& suggestedPath)
{
    //: Title of the Save panel
    QFileDialog dialog(ownerOf(document), tr("Save"), suggestedPath, documentTypes::saveFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    placeOver(dialog, dialog.parentWidget());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

bool DialogPrompter::offerRecovery(const QStringList& names)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    //: At launch after a crash
    box.setText(tr("Lumetra quit unexpectedly while documents had unsaved changes."));
    //: Followed by the names of the documents, one per line
    box.setInformativeText(tr("Do you want to restore them?") + QStringLiteral("\n\n") + names.join(u'\n'));
    //: Button: reopen the documents kept after a crash
    auto* restore = box.addButton(tr("Restore"), QMessageBox::AcceptRole);
    //: Button: throw away the documents kept after a crash
    box.addButton(tr("Discard"), QMessageBox::DestructiveRole);
    box.setDefaultButton(restore);
    plainText::keep(box);
    box.exec();
    return box.clickedButton() == restore;
}

void DialogPrompter::showError(const QString& message, const QString& reason)
{
    QMessageBox box(QApplication::activeWindow());
    placeOver(box, box.parentWidget());
    box.setIcon(QMessageBox::Warning);
    box.setText(message);
    box.setInformativeText(reason);
    plainText::keep(box);
    box.exec();
}

} // namespace lumetra
