/*
 * Checks that a project file written by someone else is noticed before a save replaces it. The
 * first cases compare a file with a remembered version made of its status and bytes. The later
 * ones start the real application on a file in a temporary folder, change that file behind its
 * back and answer the dialogs that a save brings up. A dialog blocks the save that opened it, so
 * its answer must be arranged beforehand.
 */
#include "app/document/ProjectFile.h"
#include "app/platform/DiskVersion.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"
#include "app/project/LumetraDocument.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace lumetra {
namespace {

// ASSERT leaves just this helper, not the test that called it. The file is closed on return, so
// the bytes are on disk for the next step.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Setting the time needs an open file, and ReadWrite opens it without truncating, so the content
// stays.
void setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// The version a window holds after reading the file as it is now.
DiskVersion versionOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Asks the open handle and not the path, so the status belongs to the very file whose bytes
    // were read.
    struct stat status {};
    EXPECT_EQ(::fstat(file.handle(), &status), 0);
    return DiskVersion::of(status, bytes);
}

TEST(DiskVersion, TellsAFileWrittenElsewhereFromOneMerelyTouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("play.lumetra");
    writeFile(path, "ours");
    // Taken once and not renewed: all the cases below compare with this first look.
    const DiskVersion known = versionOf(path);
    EXPECT_EQ(compareWithDisk(path, known), DiskState::unchanged);

    // The order matters, as each step starts from the file the one before it left. The file must
    // be removed before a folder can take its name, for example. In the first case the time
    // differs but the bytes do not, so the content decides.
    const std::vector<std::pair<std::function<void()>, DiskState>> cases = {
        {[&] { setModified(path, QDateTime::currentDateTime().addSecs(30)); }, DiskState::unchanged},
        {[&] { writeFile(path, "OURS"); }, DiskState::changed},  // same size, other bytes
        {[&] { writeFile(path, "ours"); }, DiskState::unchanged}, // the same bytes again
        {[&] { writeFile(path, "ours, and more"); }, DiskState::changed},
        {[&] { QFile::remove(path); }, DiskState::missing},
        {[&] { QDir(dir.path()).mkdir("play.lumetra"); }, DiskState::changed},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].first();
        EXPECT_EQ(compareWithDisk(path, known), cases[i].second) << "case " << i;
    }

    // A file this window never read is someone else's.
    writeFile(dir.filePath("new.lumetra"), "ours");
    EXPECT_EQ(compareWithDisk(dir.filePath("new.lumetra"), std::nullopt), DiskState::changed);
    // A file that does not exist is missing, even when no version was known.
    EXPECT_EQ(compareWithDisk(dir.filePath("absent.lumetra"), std::nullopt), DiskState::missing);
}

// Equal size and time prove nothing while the time is as recent as the look: a second write in
// the same tick keeps it. Only well after is the file not read again.
TEST(DiskVersion, SizeAndTimeAreTrustedOnlyWellAfterTheWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("play.lumetra");
    writeFile(path, "ours");
    // Putting this time back after the second write makes size and time equal again, 4 bytes at
    // the same moment. Just the bytes can then give the change away.
    const QDateTime written = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    const DiskVersion fresh = versionOf(path);
    writeFile(path, "OURS");
    setModified(path, written);
    EXPECT_EQ(compareWithDisk(path, fresh), DiskState::changed);

    // A minute lies between this time and the look that follows, enough for size and time to be
    // believed.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-60);
    writeFile(path, "ours");
    setModified(path, past);
    const DiskVersion settled = versionOf(path);
    writeFile(path, "OURS");
    setModified(path, past);
    // The bytes do differ here; the expected answer shows that the file was not read again.
    EXPECT_EQ(compareWithDisk(path, settled), DiskState::unchanged) << "size and time were trusted";

    // A version survives being stored as JSON, and an object without its fields gives no version
    // at all.
    EXPECT_EQ(DiskVersion::fromJson(settled.toJson()), settled);
    EXPECT_EQ(DiskVersion::fromJson(QJsonObject()), std::nullopt);
}

// Reads the name straight from the file, not through the application, so it shows what is on disk.
// A file that cannot be opened gives a marker text that matches no expected name; a missing key
// gives an empty string.
std::u16string savedScriptName(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return u"(unreadable)";
    return QString::fromStdString(nlohmann::json::parse(file.readAll().toStdString()).value("scriptName", ""))
        .toStdU16String();
}

// A complete project that differs from the others just in its script name, which tells whose
// version is on disk.
QByteArray projectFile(const char16_t* scriptName)
{
    Project project;
    project.scriptName = scriptName;
    return QByteArray::fromStdString(encodeProject(project));
}

// The application's own dialogs, answered by clicking their buttons.
class ChangedOnDiskWindow : public ::testing::Test {
protected:
    // The project file must exist before the application starts with it. The recovery folder and
    // the instance name lie in the temporary folder, so a test shares neither with another run.
    void SetUp() override
    {
        play = dir.filePath("play.lumetra");
        writeFile(play, projectFile(u"Original"));
        LumetraApp::Options options;
        options.recoveryFolder = dir.filePath("recovery");
        options.instanceName = dir.filePath("socket");
        options.autosaveDelayMs = -1;
        app = std::make_unique<LumetraApp>(options);
        // A fatal failure in SetUp skips the test body, which uses the pointers set below without
        // checking them.
        ASSERT_TRUE(app->start({play}));
        document = static_cast<LumetraDocument*>(app->controller().documents().at(0));
        window = app->windowOf(document);
        ASSERT_NE(window, nullptr);
        // Found by object name, not by the label shown in the menu.
        save = window->menuBar()->findChild<QAction*>(QStringLiteral("save"));
        ASSERT_NE(save, nullptr);
    }

    // Changes a copy and hands it back through setProject, the way that marks the window as
    // modified.
    void edit(const char16_t* scriptName)
    {
        Project project = document->project();
        project.scriptName = scriptName;
        document->setProject(std::move(project), QStringLiteral("Typing"));
    }

    // Once a modal dialog of type T is up, hands it to `act`.
    template <typename T>
    void whenShown(std::function<void(T*)> act)
    {
        // The dialog runs its own event loop inside the call that opens it, and the timer keeps
        // firing there. A dialog of another type is ignored and the polling goes on.
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // Stopped before act runs, since act may open another dialog and the timer would
                // fire again. It is deleted later because this code runs inside its own signal.
                poll->stop();
                poll->deleteLater();
                act(dialog);
            }
        });
        poll->start();
    }

    // Saves from the File menu and clicks `answer` in the question that comes.
    void saveAnswering(const QString& answer)
    {
        // Without this, a save that asks nothing would leave the previous question to be compared.
        asked.clear();
        // Must be set up before the trigger below, which does not come back until the question is
        // answered.
        whenShown<QMessageBox>([this, answer](QMessageBox* box) {
            asked = box->text();
            for (QAbstractButton* button : box->buttons()) {
                // Returns at once, because the click closes the box whose buttons are being
                // walked.
                if (button->text() == answer) return button->click();
            }
            ADD_FAILURE() << "no button " << answer.toStdString();
            // Closes the box when no button matches, so the test fails instead of hanging.
            box->reject();
        });
        save->trigger();
    }

    // Declared before app, so it is destroyed after it and the folder outlives the application
    // that uses it.
    QTemporaryDir dir;
    QString play;
    std::unique_ptr<LumetraApp> app;
    // This pointer and the two below are set in SetUp and not deleted here.
    LumetraDocument* document = nullptr;
    DocumentWindow* window = nullptr;
    QAction* save = nullptr;
    QString asked;
};

// Goes through the four answers to the question in turn on one window. Each round edits the
// document and has the file written elsewhere, except the second, which still has the conflict
// that Cancel left.
TEST_F(ChangedOnDiskWindow, SaveAsksBeforeReplacingAFileWrittenElsewhere)
{
    const QString question = "The file of the document “play.lumetra” was changed by another application since you "
                             "opened or saved it.";
    edit(u"Mine");
    writeFile(play, projectFile(u"Theirs"));
    saveAnswering("Cancel");
    EXPECT_EQ(asked, question);
    // Cancel leaves both sides alone: the other writer's file and the unsaved edit.
    EXPECT_EQ(savedScriptName(play), u"Theirs");
    EXPECT_TRUE(window->isWindowModified());

    // Asked again without a new write, because cancelling does not accept the file on disk as
    // known.
    saveAnswering("Overwrite");
    EXPECT_EQ(asked, question);
    EXPECT_EQ(savedScriptName(play), u"Mine");
    EXPECT_FALSE(window->isWindowModified());

    // Overwriting made the file the window's own again, so a new write from elsewhere is needed
    // for the next question.
    edit(u"Mine again");
    writeFile(play, projectFile(u"Theirs again"));
    saveAnswering("Revert");
    EXPECT_EQ(document->project().scriptName, u"Theirs again");
    EXPECT_FALSE(window->isWindowModified());
    // Reverting also empties the undo history, so the discarded edit cannot be brought back.
    EXPECT_FALSE(document->undoStack()->canUndo());

    // Save As… offers a new name beside the file; the file itself stays the other writer's.
    edit(u"Mine at last");
    writeFile(play, projectFile(u"Theirs at last"));
    QString offered;
    // The panel comes once the question has gone.
    whenShown<QFileDialog>([&](QFileDialog* panel) {
        // Gives an empty string when nothing is selected, which the check after the save reports.
        offered = panel->selectedFiles().value(0);
        static_cast<QDialog*>(panel)->accept(); // the panel's own accept is protected
    });
    // Two timers are now waiting, one for the question and one for the panel. They do not disturb
    // each other because each answers its own dialog type.
    saveAnswering("Save As…");
    ASSERT_FALSE(offered.isEmpty()) << "no Save panel";
    // The name play.lumetra is taken, so the offer has a number added.
    EXPECT_EQ(QFileInfo(offered).fileName(), "play 2.lumetra");
    EXPECT_EQ(savedScriptName(play), u"Theirs at last");
    EXPECT_EQ(savedScriptName(dir.filePath("play 2.lumetra")), u"Mine at last");
    // The document now belongs to the new file, and later saves go there.
    EXPECT_EQ(QFileInfo(document->filePath()).fileName(), "play 2.lumetra");
    EXPECT_FALSE(window->isWindowModified());
}

} // namespace
} // namespace lumetra
