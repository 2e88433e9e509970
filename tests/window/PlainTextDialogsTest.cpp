// Names that come from outside (file names, names of recovered copies) show in the real dialogs as
// they are written: never as a heading, a picture or bold text.
#include "app/platform/DocumentController.h"
#include "app/platform/RecoveryStore.h"
#include "app/window/DialogPrompter.h"
#include "app/project/LumetraDocument.h"

#include "tests/support/ShownText.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

namespace lumetra {
namespace {

using testing::shownText;

// What one message box showed, read the way Qt draws it.
struct ShownBox {
    QString text;
    QString informative;
};

// Answers every message box that opens while `run` runs: records what it shows, then presses
// the button whose title is `press` (or closes it).
class BoxWatcher {
public:
    explicit BoxWatcher(QString press = {}) : press_(std::move(press))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }
    std::vector<ShownBox> boxes;

private:
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        ShownBox shown;
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) shown.text = shownText(*label);
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            shown.informative = shownText(*label);
        boxes.push_back(shown);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == press_) {
                button->click();
                return;
            }
        }
        box->reject();
    }
    QString press_;
    QTimer timer_;
};

class PlainTextDialogs : public ::testing::Test {
protected:
    std::unique_ptr<DocumentController> makeController()
    {
        DocumentController::Options options;
        options.factory = [] { return std::make_unique<LumetraDocument>(); };
        options.recoveryFolder = dir.filePath("recovery");
        options.autosaveDelayMs = -1;
        return std::make_unique<DocumentController>(prompter, options);
    }
    QTemporaryDir dir;
    DialogPrompter prompter;
};

TEST_F(PlainTextDialogs, OpenErrorShowsTheFileNameAsWritten)
{
    for (const QString& name : {QStringLiteral("<h1>BIG <img src=\"x\">.lumetra"), QStringLiteral("&lt;b&gt; one.lumetra"),
                                QStringLiteral("Tom <i>&amp; Jerry.lumetra")}) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not a project");
        file.close();
        auto controller = makeController();
        BoxWatcher watcher;
        EXPECT_FALSE(controller->openFile(file.fileName()));
        ASSERT_EQ(watcher.boxes.size(), 1u);
        EXPECT_EQ(watcher.boxes[0].text.toStdString(), QStringLiteral("The document “%1” could not be opened.").arg(name).toStdString());
        EXPECT_FALSE(watcher.boxes[0].informative.isEmpty());
    }
}

TEST_F(PlainTextDialogs, AnErrorOverAClosingWindowGoesWithIt)
{
    QFile file(dir.filePath("broken.lumetra"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not a project");
    file.close();
    // The active window is on its way out: deleted on the next turn of an event loop, which is the
    // error box's own when it was let go outside any (as at launch, before the app's loop runs).
    QPointer<QMainWindow> window = new QMainWindow;
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_EQ(QApplication::activeWindow(), window.data());
    window->deleteLater();

    auto controller = makeController();
    BoxWatcher watcher;
    EXPECT_FALSE(controller->openFile(file.fileName()));
    EXPECT_FALSE(window) << "the window went while its error was up";
}

TEST_F(PlainTextDialogs, RecoveryOfferAndErrorShowTheRecordNameAsWritten)
{
    const QString name = QStringLiteral("p12 <b>bold</b>");
    {
        // A copy left by a run that ended, which cannot be read back.
        RecoveryStore left(dir.filePath("recovery"));
        ASSERT_TRUE(left.save(QStringLiteral("left"), "{ broken", QString(), name, 1));
    }
    auto controller = makeController();
    BoxWatcher watcher(QStringLiteral("Restore"));
    EXPECT_TRUE(controller->offerRecovery().empty());
    ASSERT_EQ(watcher.boxes.size(), 2u);
    EXPECT_TRUE(watcher.boxes[0].informative.endsWith(QStringLiteral("\n\n") + name)) << watcher.boxes[0].informative.toStdString();
    EXPECT_EQ(watcher.boxes[1].text.toStdString(), QStringLiteral("The document “%1” could not be restored.").arg(name).toStdString());
}

} // namespace
} // namespace lumetra
