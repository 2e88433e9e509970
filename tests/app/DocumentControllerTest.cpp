#include "app/platform/DocumentController.h"
#include "app/platform/DocumentTypes.h"
#include "app/platform/StandInProjectDocument.h"

#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace lumetra {
namespace {

using testing::ScriptedPrompter;
using Answer = DocumentPrompter::SaveAnswer;

// A file that cannot be opened reads as empty, the same as an empty file, so tests that care about
// the difference ask QFileInfo::exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assertion leaves this helper but not the test that called it; it also needs the void return
// type. The bytes reach the disk when the QFile closes at the end of the scope, before the
// controller looks at the file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class DocumentControllerTest : public ::testing::Test {
protected:
    // Calls in one test share the recovery folder and the prompter, so a second controller finds
    // the copies the first one left.
    std::unique_ptr<DocumentController> makeController()
    {
        DocumentController::Options options;
        options.factory = [] { return std::make_unique<StandInProjectDocument>(); };
        options.recoveryFolder = dir.filePath("recovery");
        options.autosaveDelayMs = -1; // copies are taken by hand
        return std::make_unique<DocumentController>(prompter, options);
    }
    // The cast is unchecked. It holds because the factories in these tests make nothing but
    // StandInProjectDocument.
    static StandInProjectDocument& project(Document* d) { return *static_cast<StandInProjectDocument*>(d); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Members of the fixture outlive the controllers, which are locals of the test bodies, so
    // folder and prompter are still there while a controller is destroyed.
    QTemporaryDir dir;
    ScriptedPrompter prompter;
};

TEST_F(DocumentControllerTest, NewDocumentsAreUntitledAndListedInOpenOrder)
{
    auto controller = makeController();
    Document* first = controller->newDocument();
    Document* second = controller->newDocument();
    EXPECT_EQ(first->displayName(), "Untitled");
    EXPECT_EQ(second->displayName(), "Untitled 2");
    EXPECT_FALSE(first->isEdited());
    // A new project holds its format key and nothing else, and that alone does not count as an
    // edit.
    EXPECT_EQ(project(first).project(), (nlohmann::json{{"format", "lumetra/1"}}));
    EXPECT_EQ(controller->documents(), (std::vector<Document*>{first, second}));
}

TEST_F(DocumentControllerTest, ClosingAnEditedDocumentAsksToSave)
{
    auto controller = makeController();
    Document* clean = controller->newDocument();
    EXPECT_TRUE(controller->close(clean));
    EXPECT_TRUE(prompter.asked.isEmpty()) << "an unedited document closes without a question";

    Document* doc = controller->newDocument();
    project(doc).setValue("Typing", "scriptName", "Hamlet");
    ASSERT_TRUE(doc->isEdited());

    // One answer is used up by one question, so each close of an edited document needs its own.
    prompter.saveAnswers = {Answer::cancel};
    EXPECT_FALSE(controller->close(doc));
    EXPECT_EQ(controller->documents().size(), 1u);

    // Save, but the Save panel is cancelled: the document stays open.
    prompter.saveAnswers = {Answer::save};
    EXPECT_FALSE(controller->close(doc));
    EXPECT_EQ(controller->documents().size(), 1u);

    prompter.saveAnswers = {Answer::save};
    // The path is given without a suffix; the file is then found as hamlet.lumetra.
    prompter.savePaths = {path("hamlet")};
    EXPECT_TRUE(controller->close(doc));
    EXPECT_TRUE(controller->documents().empty());
    const auto saved = nlohmann::json::parse(readAll(path("hamlet.lumetra")).toStdString());
    EXPECT_EQ(saved["scriptName"], "Hamlet");
    // Three questions for one document: cancelled, saved without a path, saved with one. It is
    // called "Untitled" and not "Untitled 2" because the unedited document before it had closed
    // and freed the name.
    EXPECT_EQ(prompter.asked, (QStringList{"Untitled", "Untitled", "Untitled"}));

    Document* discarded = controller->newDocument();
    project(discarded).setValue("Typing", "scriptName", "Lear");
    prompter.saveAnswers = {Answer::dontSave};
    EXPECT_TRUE(controller->close(discarded));
    EXPECT_FALSE(QFileInfo::exists(path("Untitled.lumetra")));
}

// Closing runs in open order. The unedited a goes without a question, b's question is cancelled,
// and b and c stay open; what has closed by then is not brought back.
TEST_F(DocumentControllerTest, QuitStopsAtTheFirstCancelledQuestion)
{
    auto controller = makeController();
    Document* a = controller->newDocument();
    Document* b = controller->newDocument();
    Document* c = controller->newDocument();
    project(b).setValue("Typing", "x", 1);
    project(c).setValue("Typing", "x", 2);
    prompter.saveAnswers = {Answer::cancel};
    EXPECT_FALSE(controller->closeAll());
    EXPECT_EQ(controller->documents(), (std::vector<Document*>{b, c}));
    (void)a;
    // The cancelled quit leaves both documents edited, so a second try needs an answer for b and
    // another for c.
    prompter.saveAnswers = {Answer::dontSave, Answer::dontSave};
    EXPECT_TRUE(controller->closeAll());
    EXPECT_TRUE(controller->documents().empty());
}

TEST_F(DocumentControllerTest, SaveWritesInPlaceAndClearsTheEditedState)
{
    auto controller = makeController();
    writeFile(path("play.lumetra"), R"({"format":"lumetra/1","scriptName":"Old"})");
    Document* doc = controller->openFile(path("play.lumetra"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->displayName(), "play.lumetra");
    // Opening the same path again hands back the open document, so two documents cannot overwrite
    // each other's edits in one file.
    EXPECT_EQ(controller->openFile(path("play.lumetra")), doc) << "a file opens once";
    EXPECT_EQ(controller->documents().size(), 1u);

    project(doc).setValue("Typing", "scriptName", "New");
    EXPECT_TRUE(controller->save(doc));
    EXPECT_FALSE(doc->isEdited());
    EXPECT_EQ(nlohmann::json::parse(readAll(path("play.lumetra")).toStdString())["scriptName"], "New");

    // Revert reads the saved file back and forgets the edits.
    project(doc).setValue("Typing", "scriptName", "Newer");
    EXPECT_TRUE(controller->revert(doc));
    EXPECT_EQ(project(doc).project()["scriptName"], "New");
    EXPECT_FALSE(doc->isEdited());
    // The undo stack is emptied too: its steps were made against content that revert has replaced.
    EXPECT_FALSE(doc->undoStack()->canUndo());
}

TEST_F(DocumentControllerTest, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    auto controller = makeController();
    const QByteArray old = R"({"format":"lumetra/1","scriptName":"Old"})";
    writeFile(path("play.lumetra"), old);
    Document* doc = controller->openFile(path("play.lumetra"));
    ASSERT_NE(doc, nullptr);
    // 256 KiB of text against the 64 KiB file limit set below, so the write must fail after it has
    // begun.
    project(doc).setValue("Paste", "scriptText", std::string(256 * 1024, 'x'));

    // The disk fills up half-way through the write.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write return an error that the save can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The soft limit alone is lowered; the hard one stays, so the old value can be put back
    // without privileges. The limit holds for the whole process, which is why it is lifted before
    // the results are checked.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = controller->save(doc);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(ok);
    // The old bytes survive whole, so a save may not write straight into the existing file.
    EXPECT_EQ(readAll(path("play.lumetra")), old);
    EXPECT_TRUE(doc->isEdited());
    ASSERT_EQ(prompter.errors.size(), 1);
    EXPECT_TRUE(prompter.errors[0].startsWith("The document “play.lumetra” could not be saved. | ")) << prompter.errors[0].toStdString();
    // The prompter joins message and reason with " | ". A text longer than the prefix proves that
    // a reason follows, without tying the test to the system's wording.
    EXPECT_GT(prompter.errors[0].size(), QString("The document “play.lumetra” could not be saved. | ").size());
    // Lists files and not folders, so a recovery folder in the same place does not disturb the
    // check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"play.lumetra"}) << "no temporary file left";

    // A folder that does not exist cannot take the file either.
    prompter.savePaths = {path("missing/play.lumetra")};
    EXPECT_FALSE(controller->saveAs(doc));
    EXPECT_EQ(prompter.errors.size(), 2);
    // The failed Save As must not move the document to the new path, or the next save would go to
    // the missing folder. The canonical path is compared because the temporary folder may lie
    // behind a symbolic link.
    EXPECT_EQ(doc->filePath(), QFileInfo(path("play.lumetra")).canonicalFilePath());
}

TEST_F(DocumentControllerTest, BadFilesAreRefusedWithAReason)
{
    auto controller = makeController();
    writeFile(path("broken.lumetra"), "{ not json");
    QDir(dir.path()).mkdir("folder.lumetra");
    // Three ways to fail: content that is not JSON, a folder with the right suffix and a path that
    // does not exist. Each gives a null document and one error, and nothing stays in the list.
    EXPECT_EQ(controller->openFile(path("broken.lumetra")), nullptr);
    EXPECT_EQ(controller->openFile(path("folder.lumetra")), nullptr);
    EXPECT_EQ(controller->openFile(path("absent.lumetra")), nullptr);
    EXPECT_TRUE(controller->documents().empty());
    ASSERT_EQ(prompter.errors.size(), 3);
    EXPECT_EQ(prompter.errors[0], "The document “broken.lumetra” could not be opened. | The file is not a Lumetra project.");
}

TEST_F(DocumentControllerTest, AScriptFileOpensAsAPendingScriptAndIsAdoptedAsAnUntitledProject)
{
    auto controller = makeController();
    writeFile(path("Hamlet.fountain"), "HAMLET\nTo be.\n");
    Document* doc = controller->openFile(path("Hamlet.fountain"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->fileType(), "text/x-fountain");
    // A copy of the pending script, not a reference, so its path can still be read at the end of
    // the test after the document has closed.
    const auto pending = project(doc).pendingScript();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->name, "Hamlet.fountain");
    EXPECT_EQ(QFileInfo(pending->path).suffix(), "fountain");
    // The script is read through the pending path, which names a temporary copy and not the user's
    // file.
    EXPECT_EQ(readAll(pending->path), "HAMLET\nTo be.\n");

    // Adoption clears the path, switches the type to a project, drops the suffix from the name and
    // marks the document edited. Without the cleared path, a save would write project JSON over
    // the user's script.
    controller->adoptImportedScriptDocuments();
    EXPECT_TRUE(doc->filePath().isEmpty());
    EXPECT_TRUE(documentTypes::isProjectType(doc->fileType()));
    EXPECT_EQ(doc->displayName(), "Hamlet");
    EXPECT_TRUE(doc->isEdited());

    // Saving asks where to put the project; the script stays as it was.
    prompter.savePaths = {path("Hamlet")};
    EXPECT_TRUE(controller->save(doc));
    EXPECT_EQ(readAll(path("Hamlet.fountain")), "HAMLET\nTo be.\n");
    EXPECT_TRUE(QFileInfo::exists(path("Hamlet.lumetra")));

    prompter.saveAnswers = {Answer::dontSave};
    controller->close(doc);
    EXPECT_FALSE(QFileInfo::exists(pending->path)) << "the temporary copy goes with the document";
}

TEST_F(DocumentControllerTest, EditedDocumentsAreRestoredAfterACrash)
{
    writeFile(path("play.lumetra"), R"({"format":"lumetra/1","scriptName":"Saved"})");
    {
        auto controller = makeController();
        Document* saved = controller->openFile(path("play.lumetra"));
        Document* untitled = controller->newDocument();
        // Three documents are open but two are edited, hence two recovery entries below.
        controller->newDocument(); // unedited: nothing to keep
        project(saved).setValue("Typing", "scriptName", "Unsaved");
        project(untitled).setValue("Typing", "scriptName", "Fresh");
        // Copies have to be taken before the scope ends, since the timer is off in these
        // controllers.
        controller->autosaveNow();
        struct stat folder {};
        ASSERT_EQ(::stat(dir.filePath("recovery").toLocal8Bit().constData(), &folder), 0);
        // The mask drops the file type bits that stat puts in the same field, leaving the
        // permissions.
        EXPECT_EQ(folder.st_mode & 0777, 0700u) << "private to the user";
        EXPECT_EQ(controller->recovery().entries().size(), 2u);
        // The process dies here: nothing is closed.
    }
    auto controller = makeController();
    const auto restored = controller->offerRecovery();
    EXPECT_EQ(prompter.offered, (QStringList{"play.lumetra", "Untitled"}));
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(project(restored[0]).project()["scriptName"], "Unsaved");
    // The restored document still belongs to its file, so a plain save goes back there. Until then
    // it counts as edited and the file keeps its saved content.
    EXPECT_EQ(restored[0]->filePath(), QFileInfo(path("play.lumetra")).canonicalFilePath());
    EXPECT_TRUE(restored[0]->isEdited());
    EXPECT_EQ(project(restored[1]).project()["scriptName"], "Fresh");
    EXPECT_EQ(restored[1]->displayName(), "Untitled");
    EXPECT_TRUE(restored[1]->filePath().isEmpty());
    EXPECT_EQ(readAll(path("play.lumetra")), R"({"format":"lumetra/1","scriptName":"Saved"})");

    // Saving one and discarding the other leaves nothing to offer next time.
    EXPECT_TRUE(controller->save(restored[0]));
    // One answer is enough: the document just saved closes without a question, and the untitled
    // one is discarded.
    prompter.saveAnswers = {Answer::dontSave};
    EXPECT_TRUE(controller->closeAll());
    EXPECT_TRUE(controller->recovery().entries().empty());
}

TEST_F(DocumentControllerTest, DeclinedRecoveryDiscardsTheCopies)
{
    {
        auto controller = makeController();
        project(controller->newDocument()).setValue("Typing", "x", 1);
        controller->autosaveNow();
    }
    prompter.restore = false;
    auto controller = makeController();
    EXPECT_TRUE(controller->offerRecovery().empty());
    EXPECT_EQ(prompter.offered.size(), 1);
    // Declining removes the copies from the store, so the same question does not come back at the
    // next start.
    EXPECT_TRUE(controller->recovery().entries().empty());
}

TEST_F(DocumentControllerTest, ACopyIsTakenAfterAFewIdleMoments)
{
    // Built by hand because makeController turns the autosave timer off.
    DocumentController::Options options;
    options.factory = [] { return std::make_unique<StandInProjectDocument>(); };
    options.recoveryFolder = dir.filePath("recovery");
    options.autosaveDelayMs = 50;
    DocumentController controller(prompter, options);
    project(controller.newDocument()).setValue("Typing", "x", 1);
    // The edit itself takes no copy; it has to wait for the timer.
    EXPECT_TRUE(controller.recovery().entries().empty());
    // The timer fires while events are processed, so the loop pumps them. It stops at the first
    // copy and allows 3000 ms for a delay of 50, leaving room for a slow machine.
    QElapsedTimer clock;
    clock.start();
    while (controller.recovery().entries().empty() && clock.elapsed() < 3000) QCoreApplication::processEvents();
    EXPECT_EQ(controller.recovery().entries().size(), 1u);
}

TEST_F(DocumentControllerTest, AnUndoneEditDropsTheCopy)
{
    auto controller = makeController();
    Document* doc = controller->newDocument();
    project(doc).setValue("Typing", "x", 1);
    controller->autosaveNow();
    EXPECT_EQ(controller->recovery().entries().size(), 1u);
    // Undoing the one edit returns the document to its unedited state, and the next autosave then
    // removes the copy instead of refreshing it.
    doc->undoStack()->undo();
    controller->autosaveNow();
    EXPECT_TRUE(controller->recovery().entries().empty());
}

} // namespace
} // namespace lumetra
