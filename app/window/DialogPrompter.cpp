#include "app/window/DialogPrompter.h"

#include "app/platform/Document.h"
#include "app/platform/DocumentTypes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace lumetra {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("DialogPrompter", text); }

} // namespace

DocumentPrompter::SaveAnswer DialogPrompter::askSaveChanges(Document& document)
{
    QMessageBox box(QApplication::activeWindow());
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
    box.exec();
    if (box.clickedButton() == save) return SaveAnswer::save;
    if (box.clickedButton() == discard) return SaveAnswer::dontSave;
    return SaveAnswer::cancel;
}

bool DialogPrompter::confirmRevert(Document& document)
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Warning);
    //: Asked before Revert; %1 is the document's name
    box.setText(tr("Do you want to revert to the most recently saved version of the document “%1”?")
                    .arg(document.displayName()));
    //: Below the question to revert
    box.setInformativeText(tr("Your current changes will be lost."));
    //: Button
    auto* revert = box.addButton(tr("Revert"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == revert;
}

QStringList DialogPrompter::chooseFilesToOpen(const QString& directory)
{
    const QStringList filters = documentTypes::openFilters();
    //: Title of the Open panel
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), tr("Open"), directory, filters.join(QStringLiteral(";;")));
}

QString DialogPrompter::chooseSavePath(Document&, const QString& suggestedPath)
{
    //: Title of the Save panel
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), tr("Save"), suggestedPath, documentTypes::saveFilter());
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
    box.exec();
    return box.clickedButton() == restore;
}

void DialogPrompter::showError(const QString& message, const QString& reason)
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Warning);
    box.setText(message);
    box.setInformativeText(reason);
    box.exec();
}

} // namespace lumetra
