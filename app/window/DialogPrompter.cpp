#include "app/window/DialogPrompter.h"

#include "app/platform/Document.h"
#include "app/platform/DocumentTypes.h"
#include "app/platform/PlainText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace lumetra {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("DialogPrompter", text); }

// Over a window, the dialog blocks that window only; with none there is nothing else to block.
void placeOver(QDialog& dialog, QWidget* owner)
{
    if (owner) dialog.setWindowModality(Qt::WindowModal);
}

// A dialog over a window that may go while it is up: a window closing under deleteLater goes in
// the dialog's own event loop, taking its children along. So the dialog lives on the heap, where
// its window may delete it; exec() then returns and the dialog is not touched again.
template <class Dialog>
class Guarded {
public:
    template <class... Args>
    explicit Guarded(Args&&... args) : dialog_(new Dialog(std::forward<Args>(args)...))
    {
    }
    ~Guarded() { delete dialog_.data(); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    Dialog* operator->() const { return dialog_.data(); }
    Dialog& operator*() const { return *dialog_; }
    // False once the window took the dialog along.
    bool alive() const { return !dialog_.isNull(); }

private:
    QPointer<Dialog> dialog_;
};

} // namespace

QWidget* DialogPrompter::ownerOf(Document& document) const
{
    QWidget* window = windowOf_ ? windowOf_(&document) : nullptr;
    return window ? window : QApplication::activeWindow();
}

DocumentPrompter::SaveAnswer DialogPrompter::askSaveChanges(Document& document)
{
    Guarded<QMessageBox> box(ownerOf(document));
    placeOver(*box, box->parentWidget());
    box->setIcon(QMessageBox::Warning);
    //: Asked before an edited document is closed; %1 is its name
    box->setText(tr("Do you want to save the changes made to the document “%1”?").arg(document.displayName()));
    //: Below the question to save changes
    box->setInformativeText(tr("Your changes will be lost if you don’t save them."));
    auto* save = box->addButton(QMessageBox::Save);
    auto* discard = box->addButton(QMessageBox::Discard);
    //: Button: close without saving
    discard->setText(tr("Don’t Save"));
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(save);
    plainText::keep(*box);
    box->exec();
    if (!box.alive()) return SaveAnswer::cancel;
    if (box->clickedButton() == save) return SaveAnswer::save;
    if (box->clickedButton() == discard) return SaveAnswer::dontSave;
    return SaveAnswer::cancel;
}

bool DialogPrompter::confirmRevert(Document& document)
{
    Guarded<QMessageBox> box(ownerOf(document));
    placeOver(*box, box->parentWidget());
    box->setIcon(QMessageBox::Warning);
    //: Asked before Revert; %1 is the document's name
    box->setText(tr("Do you want to revert to the most recently saved version of the document “%1”?")
                    .arg(document.displayName()));
    //: Below the question to revert
    box->setInformativeText(tr("Your current changes will be lost."));
    //: Button
    auto* revert = box->addButton(tr("Revert"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    plainText::keep(*box);
    box->exec();
    return box.alive() && box->clickedButton() == revert;
}

DocumentPrompter::ChangedAnswer DialogPrompter::askChangedOnDisk(Document& document, bool offerRevert)
{
    Guarded<QMessageBox> box(ownerOf(document));
    placeOver(*box, box->parentWidget());
    box->setIcon(QMessageBox::Warning);
    //: Asked before a save would replace a file that was written elsewhere; %1 is the document's name
    box->setText(tr("The file of the document “%1” was changed by another application since you opened or saved it.")
                    .arg(document.displayName()));
    box->setInformativeText(offerRevert ?
                                //: Below the question about a file changed elsewhere
                                tr("Saving would replace those changes with yours. Keep your version under a new name, "
                                   "overwrite the file with it, or revert to the version on disk and lose your changes.") :
                                //: Below the question about a file changed elsewhere, asked during a show, which
                                //: nothing may replace
                                tr("Saving would replace those changes with yours. Keep your version under a new name, "
                                   "or overwrite the file with it."));
    //: Button: save this window's version as a new file, leaving the changed file alone
    auto* elsewhere = box->addButton(tr("Save As…"), QMessageBox::AcceptRole);
    //: Button: replace the changed file with this window's version
    auto* overwrite = box->addButton(tr("Overwrite"), QMessageBox::DestructiveRole);
    //: Button: read the changed file into the window, dropping its changes
    QAbstractButton* revert = offerRevert ? box->addButton(tr("Revert"), QMessageBox::DestructiveRole) : nullptr;
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(elsewhere);
    plainText::keep(*box);
    box->exec();
    if (!box.alive()) return ChangedAnswer::cancel;
    if (box->clickedButton() == elsewhere) return ChangedAnswer::saveElsewhere;
    if (box->clickedButton() == overwrite) return ChangedAnswer::overwrite;
    if (revert && box->clickedButton() == revert) return ChangedAnswer::revert;
    return ChangedAnswer::cancel;
}

QStringList DialogPrompter::chooseFilesToOpen(const QString& directory)
{
    //: Title of the Open panel
    Guarded<QFileDialog> dialog(QApplication::activeWindow(), tr("Open"), directory,
                                documentTypes::openFilters().join(QStringLiteral(";;")));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    placeOver(*dialog, dialog->parentWidget());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    return accepted && dialog.alive() ? dialog->selectedFiles() : QStringList();
}

QString DialogPrompter::chooseSavePath(Document& document, const QString& suggestedPath)
{
    //: Title of the Save panel
    Guarded<QFileDialog> dialog(ownerOf(document), tr("Save"), suggestedPath, documentTypes::saveFilter());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    placeOver(*dialog, dialog->parentWidget());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!accepted || !dialog.alive() || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().front();
}

bool DialogPrompter::offerRecovery(const QStringList& names)
{
    Guarded<QMessageBox> box;
    box->setIcon(QMessageBox::Question);
    //: At launch after a crash
    box->setText(tr("Lumetra quit unexpectedly while documents had unsaved changes."));
    //: Followed by the names of the documents, one per line
    box->setInformativeText(tr("Do you want to restore them?") + QStringLiteral("\n\n") + names.join(u'\n'));
    //: Button: reopen the documents kept after a crash
    auto* restore = box->addButton(tr("Restore"), QMessageBox::AcceptRole);
    //: Button: throw away the documents kept after a crash
    box->addButton(tr("Discard"), QMessageBox::DestructiveRole);
    box->setDefaultButton(restore);
    plainText::keep(*box);
    box->exec();
    return box.alive() && box->clickedButton() == restore;
}

void DialogPrompter::showError(const QString& message, const QString& reason)
{
    Guarded<QMessageBox> box(QApplication::activeWindow());
    placeOver(*box, box->parentWidget());
    box->setIcon(QMessageBox::Warning);
    box->setText(message);
    box->setInformativeText(reason);
    plainText::keep(*box);
    box->exec();
}

} // namespace lumetra
