#include "app/updates/UpdateDialogs.h"

#include "app/platform/PlainText.h"
#include "app/updates/PackageInstaller.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace lumetra {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("Updates", text); }

// Every update dialog still open, so a show going live can close them all.
std::vector<QPointer<QWidget>>& openDialogs()
{
    static std::vector<QPointer<QWidget>> dialogs;
    return dialogs;
}

void remember(QWidget* dialog)
{
    std::erase_if(openDialogs(), [](const QPointer<QWidget>& d) { return d.isNull(); });
    openDialogs().emplace_back(dialog);
}

QPointer<QProgressDialog>& progressDialog()
{
    static QPointer<QProgressDialog> dialog;
    return dialog;
}

void closeDialogs()
{
    // The progress first: closing it says Cancel, which must find nothing left to stop.
    if (QProgressDialog* progress = progressDialog()) {
        progressDialog().clear();
        progress->hide();
        progress->deleteLater();
    }
    for (const QPointer<QWidget>& dialog : std::exchange(openDialogs(), {})) {
        if (!dialog) continue;
        dialog->close();
        dialog->deleteLater();
    }
}

void inform(QMessageBox::Icon icon, const QString& text, const QString& detail = {})
{
    auto* box = new QMessageBox(icon, tr("Software Update"), text, QMessageBox::Ok, QApplication::activeWindow());
    box->setInformativeText(detail);
    // An error quotes the server's reply as it came.
    plainText::keep(*box);
    // What it says (a file's place, a command to run) can be copied.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    remember(box);
    box->open();
}

// A question with two answers; `answer` gets whether the first was chosen (closing is the second).
void ask(const QString& text, const QString& detail, const QString& yes, const QString& no,
         std::function<void(bool)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, tr("Software Update"), text, QMessageBox::NoButton,
                                QApplication::activeWindow());
    box->setInformativeText(detail);
    plainText::keep(*box);
    QPushButton* accept = box->addButton(yes, QMessageBox::AcceptRole);
    box->addButton(no, QMessageBox::RejectRole);
    box->setDefaultButton(accept);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, accept, answer = std::move(answer)](int) { answer(box->clickedButton() == accept); });
    remember(box);
    box->open();
}

void offer(const UpdateOffer& update, std::function<void(bool)> answer)
{
    auto* dialog = new QDialog(QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    //: Title of the window that offers a new version
    dialog->setWindowTitle(tr("Software Update"));
    auto* layout = new QVBoxLayout(dialog);
    //: %1 is the new version, %2 the running one
    auto* headline = new QLabel(tr("Lumetra %1 is available. You have %2.")
                                    .arg(update.version, QCoreApplication::applicationVersion()));
    // The version is the feed's word.
    headline->setTextFormat(Qt::PlainText);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    layout->addWidget(headline);
    // Release notes are plain text: nothing in them is rendered or followed.
    auto* notes = new QPlainTextEdit(update.notes);
    notes->setReadOnly(true);
    notes->setMinimumSize(420, 200);
    layout->addWidget(notes);
    auto* buttons = new QDialogButtonBox;
    //: Downloads the new version and hands it to the software installer
    QPushButton* install = buttons->addButton(tr("Install Update"), QDialogButtonBox::AcceptRole);
    //: Closes the update offer; it comes again with the next check
    buttons->addButton(tr("Later"), QDialogButtonBox::RejectRole);
    install->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [answer = std::move(answer)](int result) { answer(result == QDialog::Accepted); });
    remember(dialog);
    dialog->open();
}

void progress(qint64 received, qint64 total, std::function<void()> cancel)
{
    QPointer<QProgressDialog>& dialog = progressDialog();
    if (total <= 0) {
        if (dialog) dialog->deleteLater();
        dialog.clear();
        return;
    }
    if (!dialog) {
        //: Progress of the update download
        dialog = new QProgressDialog(tr("Downloading the update…"), tr("Cancel"), 0, 1000, QApplication::activeWindow());
        dialog->setWindowTitle(tr("Software Update"));
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        QObject::connect(dialog, &QProgressDialog::canceled, dialog, [cancel = std::move(cancel)] {
            if (cancel) cancel();
            if (QProgressDialog* shown = progressDialog()) shown->deleteLater();
            progressDialog().clear();
        });
        dialog->show();
    }
    dialog->setValue(int(std::min<qint64>(1000, received * 1000 / total)));
}

// The desktop's default handler for mail addresses, if any (xdg-mime asks the desktop's settings).
bool hasMailProgram()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                              QStringLiteral("x-scheme-handler/mailto")});
    if (!query.waitForFinished(2000)) {
        query.kill();
        query.waitForFinished(500);
        return false;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

UpdateHooks updateDialogs()
{
    UpdateHooks hooks;
    hooks.askAutomaticChecks = [](std::function<void(bool)> answer) {
        //: Asked once: whether Lumetra may look for new versions on its own
        ask(tr("Check for updates automatically?"),
            tr("Lumetra can look for a new version now and then, sending only its version. It never does so "
               "during Show. You can change this in Settings."),
            //: Answer to the automatic updates question
            tr("Check Automatically"),
            //: Answer to the automatic updates question
            tr("Don’t Check"), std::move(answer));
    };
    hooks.offerUpdate = offer;
    hooks.showUpToDate = [] {
        //: Result of Check for Updates; %1 is the running version
        inform(QMessageBox::Information, tr("You’re up to date."),
               tr("Lumetra %1 is the newest version.").arg(QCoreApplication::applicationVersion()));
    };
    hooks.showNoServer = [] {
        //: Result of Check for Updates in a build made without an update server
        inform(QMessageBox::Information, tr("This build of Lumetra has no update server."),
               tr("Updates for it come from wherever it was installed from."));
    };
    hooks.showError = [](const QString& message) {
        //: Title of an update error
        inform(QMessageBox::Warning, tr("The update failed."), message);
    };
    hooks.showProgress = progress;
    hooks.closeDialogs = closeDialogs;
    hooks.openPackage = handOverPackage;
    hooks.hasMailProgram = hasMailProgram;
    hooks.openMail = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    hooks.showFeedbackAddress = [](const QString& address) {
        //: No mail program is set up; %1 is the feedback address
        inform(QMessageBox::Information, tr("No mail program is set up."),
               tr("Please send your feedback to %1.").arg(address));
    };
    hooks.showNoFeedbackAddress = [] {
        //: Result of Send Beta Feedback in a build made without a feedback address
        inform(QMessageBox::Information, tr("This build of Lumetra has no feedback address."),
               tr("Feedback on it goes to whoever built it or gave it to you."));
    };
    return hooks;
}

} // namespace lumetra
