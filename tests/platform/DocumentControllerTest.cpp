/*
 * Checks DocumentController against real files in a temporary folder, with a ScriptedPrompter
 * giving the answers a user would. A test queues answers, edits through rename or setProject,
 * calls the controller, then compares the bytes on disk, the edited state and the questions that
 * were asked. A crash is played by letting a controller go without closing its documents; the next
 * controller over the same recovery folder offers the copies left there. Copies are started by
 * autosaveNow unless a test passes a delay, and waitForCopies has to come before a copy's bytes
 * are read.
 */
#include "app/project/LumetraDocument.h"
#include "app/document/ProjectFile.h"
#include "app/document/ScriptDocument.h"
#include "app/platform/DocumentController.h"
#include "app/platform/DocumentTypes.h"
#include "app/platform/RecoveryStore.h"

#include "tests/support/ScriptedPrompter.h"
#include "tests/support/FullDisk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace lumetra {
namespace {

using testing::ScriptedPrompter;
using Answer = DocumentPrompter::SaveAnswer;
using Changed = DocumentPrompter::ChangedAnswer;
using testing::FullDisk;

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the test and not as an error here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A project file naming its script.
QByteArray projectFile(const char16_t* scriptName)
{
    // Two calls with the same name give the same bytes. The tests rely on this to show that a file
    // was left alone: they compare it with the result of a second call.
    Project project;
    project.scriptName = scriptName;
    return QByteArray::fromStdString(encodeProject(project));
}

// Reads the field straight from the JSON, so the check does not lean on the code that loads
// documents. A missing key gives an empty name, while a file that cannot be opened gives
// "(unreadable)". Contents that are not JSON make parse throw.
std::u16string savedScriptName(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return u"(unreadable)";
    return QString::fromStdString(nlohmann::json::parse(file.readAll().toStdString()).value("scriptName", ""))
        .toStdU16String();
}

// One edit of the project, one undo step.
void rename(Document* document, const char16_t* scriptName, const QString& undoName = QStringLiteral("Typing"))
{
    // The cast holds because the factory in makeController makes a LumetraDocument for each
    // document. The project is copied, changed and handed back whole through setProject, since
    // that is the call that records the undo step.
    auto& lumetra = *static_cast<LumetraDocument*>(document);
    Project project = lumetra.project();
    project.scriptName = scriptName;
    lumetra.setProject(std::move(project), undoName);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT_TRUE leaves this helper and not the calling test, which then goes on without
    // the file. On success the file is flushed and closed when the helper returns, so the next
    // line of a test can open it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class DocumentControllerTest : public ::testing::Test {
protected:
    // Without a delay, copies are taken by hand.
    std::unique_ptr<DocumentController> makeController(int autosaveDelayMs = -1,
                                                       std::function<bool(const Document&)> mayReplace = {})
    {
        // Controllers made in one test share the recovery folder and the prompter. That is how one
        // controller finds the copies another left, and why the lists of questions run on across
        // controllers.
        DocumentController::Options options;
        options.factory = [] { return std::make_unique<LumetraDocument>(); };
        options.recoveryFolder = dir.filePath("recovery");
        options.autosaveDelayMs = autosaveDelayMs;
        options.mayReplace = std::move(mayReplace);
        return std::make_unique<DocumentController>(prompter, options);
    }
    static LumetraDocument& project(Document* d) { return *static_cast<LumetraDocument*>(d); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
};

TEST_F(DocumentControllerTest, NewDocumentsAreUntitledAndListedInOpenOrder)
{
    auto controller = makeController();
    Document* first = controller->newDocument();
    Document* second = controller->newDocument();
    // Numbering starts with the second untitled document, so the first carries no number.
    EXPECT_EQ(first->displayName(), "Untitled");
    EXPECT_EQ(second->displayName(), "Untitled 2");
    EXPECT_FALSE(first->isEdited());
    EXPECT_EQ(project(first).project(), Project());
    EXPECT_EQ(controller->documents(), (std::vector<Document*>{first, second}));
}

TEST_F(DocumentControllerTest, ClosingAnEditedDocumentAsksToSave)
{
    auto controller = makeController();
    Document* clean = controller->newDocument();
    EXPECT_TRUE(controller->close(clean));
    EXPECT_TRUE(prompter.asked.isEmpty()) << "an unedited document closes without a question";

    Document* doc = controller->newDocument();
    rename(doc, u"Hamlet");
    ASSERT_TRUE(doc->isEdited());

    prompter.saveAnswers = {Answer::cancel};
    EXPECT_FALSE(controller->close(doc));
    EXPECT_EQ(controller->documents().size(), 1u);

    // Save, but the Save panel is cancelled: the document stays open.
    prompter.saveAnswers = {Answer::save};
    EXPECT_FALSE(controller->close(doc));
    EXPECT_EQ(controller->documents().size(), 1u);

    prompter.saveAnswers = {Answer::save};
    // The path has no ending, and the controller adds it: the file read back below is
    // hamlet.lumetra.
    prompter.savePaths = {path("hamlet")};
    EXPECT_TRUE(controller->close(doc));
    EXPECT_TRUE(controller->documents().empty());
    const auto saved = nlohmann::json::parse(readAll(path("hamlet.lumetra")).toStdString());
    EXPECT_EQ(saved["scriptName"], "Hamlet");
    // One entry for each of the three attempts: the cancelled one, the one whose Save panel was
    // cancelled and the one that saved. The name is Untitled and not Untitled 2 because the clean
    // document had closed before this one was made.
    EXPECT_EQ(prompter.asked, (QStringList{"Untitled", "Untitled", "Untitled"}));

    Document* discarded = controller->newDocument();
    rename(discarded, u"Lear");
    prompter.saveAnswers = {Answer::dontSave};
    EXPECT_TRUE(controller->close(discarded));
    // Discarding must not write the project anywhere, not even under its display name.
    EXPECT_FALSE(QFileInfo::exists(path("Untitled.lumetra")));
}

TEST_F(DocumentControllerTest, QuitStopsAtTheFirstCancelledQuestion)
{
    auto controller = makeController();
    Document* a = controller->newDocument();
    Document* b = controller->newDocument();
    Document* c = controller->newDocument();
    rename(b, u"x1");
    rename(c, u"x2");
    prompter.saveAnswers = {Answer::cancel};
    // The documents are taken in their order: a is clean and closes without a question, b is
    // cancelled, and c is not reached. One queued answer is therefore enough, and b and c stay
    // open.
    EXPECT_FALSE(controller->closeAll());
    EXPECT_EQ(controller->documents(), (std::vector<Document*>{b, c}));
    (void)a;
    // Two answers, since b and c are both edited and a cancel no longer stops the round.
    prompter.saveAnswers = {Answer::dontSave, Answer::dontSave};
    EXPECT_TRUE(controller->closeAll());
    EXPECT_TRUE(controller->documents().empty());
}

// Questions are window-modal: while one is open over a document's window, another window can
// reach the controller, but not the document the question is about.
TEST_F(DocumentControllerTest, ADocumentWithAQuestionOpenIsNotClosedTwice)
{
    auto controller = makeController();
    Document* asked = controller->newDocument();
    Document* other = controller->newDocument();
    rename(asked, u"Hamlet");
    bool otherClosed = false;
    // This hook runs while the question about asked is still open, so these calls enter the
    // controller a second time from within the close below. The closeAll has to give up without
    // closing other, because the last call of the hook still uses that document.
    prompter.whileAsking = [&](Document&) {
        EXPECT_FALSE(controller->close(asked));
        EXPECT_FALSE(controller->closeAll());
        EXPECT_FALSE(controller->save(asked));
        EXPECT_FALSE(controller->saveAs(asked));
        EXPECT_FALSE(controller->revert(asked));
        otherClosed = controller->close(other); // clean: closed without a question
    };
    prompter.saveAnswers = {Answer::dontSave};
    EXPECT_TRUE(controller->close(asked));
    EXPECT_TRUE(otherClosed) << "the other window works meanwhile";
    // A single question in total: the five refused calls were turned away before they could ask
    // anything.
    EXPECT_EQ(prompter.asked, QStringList{"Untitled"});
    EXPECT_TRUE(controller->documents().empty());
}

TEST_F(DocumentControllerTest, SaveWritesInPlaceAndClearsTheEditedState)
{
    auto controller = makeController();
    writeFile(path("play.lumetra"), projectFile(u"Old"));
    Document* doc = controller->openFile(path("play.lumetra"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->displayName(), "play.lumetra");
    EXPECT_EQ(controller->openFile(path("play.lumetra")), doc) << "a file opens once";
    EXPECT_EQ(controller->documents().size(), 1u);

    rename(doc, u"New");
    EXPECT_TRUE(controller->save(doc));
    EXPECT_FALSE(doc->isEdited());
    EXPECT_EQ(nlohmann::json::parse(readAll(path("play.lumetra")).toStdString())["scriptName"], "New");

    // Revert reads the saved file back and forgets the edits.
    rename(doc, u"Newer");
    EXPECT_TRUE(controller->revert(doc));
    EXPECT_EQ(project(doc).project().scriptName, u"New");
    EXPECT_FALSE(doc->isEdited());
    // The undo stack has to be emptied along with the edits, since its steps belong to contents
    // that the reload has replaced.
    EXPECT_FALSE(doc->undoStack()->canUndo());
}

// A small project reaches the disk only when the last buffer is flushed: that write failing
// must fail the save as much as one half-way through a large project.
TEST_F(DocumentControllerTest, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    auto controller = makeController();
    const QByteArray old = projectFile(u"Old");
    writeFile(path("play.lumetra"), old);
    Document* doc = controller->openFile(path("play.lumetra"));
    ASSERT_NE(doc, nullptr);
    const QString failure = "The document “play.lumetra” could not be saved. | ";
    // With 10 characters the whole project fits in a write buffer and the failure comes with the
    // flush at the end; with 262144 characters the limit is hit while the text is still being
    // written.
    for (const size_t length : {size_t(10), size_t(256 * 1024)}) {
        Project edited = project(doc).project();
        edited.scriptText = std::u16string(length, u'x');
        project(doc).setProject(std::move(edited), "Paste");
        // The recovery copy is taken while there is still room, and its bytes are remembered, so
        // that the checks after the failed save can show that the copy was neither removed nor
        // rewritten.
        controller->autosaveNow();
        controller->waitForCopies();
        const QByteArray copy = readAll(controller->recovery().entries().at(0).dataPath);
        prompter.errors.clear();

        bool ok = true;
        {
            // The limit lasts for this block, so the checks after it run under normal conditions.
            // Half the old file's size is too little for both rounds, since the edited project is
            // the old one with script text added.
            const FullDisk disk(old.size() / 2);
            ok = controller->save(doc);
        }

        EXPECT_FALSE(ok) << length;
        EXPECT_EQ(readAll(path("play.lumetra")), old) << length;
        EXPECT_TRUE(doc->isEdited());
        ASSERT_EQ(prompter.errors.size(), 1);
        // The last part is the C library's text for EFBIG, passed on to the user as the reason.
        EXPECT_EQ(prompter.errors[0], failure + "File too large");
        // Hidden files are listed as well, because the temporaries of a save begin with a dot. The
        // recovery folder does not appear, as the filter takes files and not folders.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"play.lumetra"})
            << "no temporary file left";
        ASSERT_EQ(controller->recovery().entries().size(), 1u) << "the copy is kept";
        EXPECT_EQ(readAll(controller->recovery().entries().at(0).dataPath), copy);
    }

    // A folder that does not exist cannot take the file either.
    prompter.savePaths = {path("missing/play.lumetra")};
    EXPECT_FALSE(controller->saveAs(doc));
    // Two messages: the one from the last round, since each round clears the list before it saves,
    // and the one for the missing folder.
    EXPECT_EQ(prompter.errors.size(), 2);
    // A document moves to a new path when the save there has worked, so after this failure it
    // still belongs to the old file. Its path is kept in canonical form, and the expected one is
    // resolved the same way.
    EXPECT_EQ(doc->filePath(), QFileInfo(path("play.lumetra")).canonicalFilePath());
}

// Two instances hold the same project: one saves, then the other, holding its older copy, does.
TEST_F(DocumentControllerTest, ASaveNeverReplacesAnotherWritersSaveWithoutAsking)
{
    const QString play = path("play.lumetra");
    writeFile(play, projectFile(u"Original"));
    // Two controllers stand for two running programs. They share one prompter, so the counts of
    // changedAsked below add up the questions of both.
    auto a = makeController();
    auto b = makeController();
    Document* mine = a->openFile(play);
    Document* theirs = b->openFile(play);
    ASSERT_TRUE(mine && theirs);
    rename(theirs, u"Theirs");
    ASSERT_TRUE(b->save(theirs));
    EXPECT_TRUE(prompter.changedAsked.isEmpty()) << "nobody else had written the file";

    rename(mine, u"Mine");
    // No answer is queued for the question about the changed file, and the prompter then acts as a
    // user who cancels: the save reports failure, and the file and the edit both stay as they are.
    EXPECT_FALSE(a->save(mine)) << "cancelled";
    EXPECT_EQ(prompter.changedAsked, QStringList{"play.lumetra"});
    EXPECT_EQ(savedScriptName(play), u"Theirs");
    EXPECT_TRUE(mine->isEdited());
    // Closing asks the same before it saves.
    prompter.saveAnswers = {Answer::save};
    EXPECT_FALSE(a->close(mine));
    EXPECT_EQ(prompter.changedAsked.size(), 2);
    EXPECT_EQ(savedScriptName(play), u"Theirs");

    prompter.changedAnswers = {Changed::overwrite};
    EXPECT_TRUE(a->save(mine));
    EXPECT_EQ(savedScriptName(play), u"Mine");
    EXPECT_FALSE(mine->isEdited());
    // The file is now the one this window wrote: no question.
    rename(mine, u"Mine again");
    EXPECT_TRUE(a->save(mine));
    // Three so far: the cancelled save, the attempt to close and the overwrite. The save just
    // before this added none, because the overwrite made the file on disk the one this controller
    // knows.
    EXPECT_EQ(prompter.changedAsked.size(), 3);

    // The other one takes the version on disk instead of its own.
    rename(theirs, u"Theirs again");
    prompter.changedAnswers = {Changed::revert};
    // The save counts as done although nothing was written: taking the version on disk settles the
    // conflict, and the document then matches its file.
    EXPECT_TRUE(b->save(theirs));
    EXPECT_EQ(project(theirs).project().scriptName, u"Mine again");
    EXPECT_FALSE(theirs->isEdited());
    EXPECT_FALSE(theirs->undoStack()->canUndo());
    EXPECT_EQ(savedScriptName(play), u"Mine again");
    // Reverted, it knows the file as it is: its next save asks nothing.
    rename(theirs, u"Theirs at last");
    EXPECT_TRUE(b->save(theirs));
    // The fourth question was the one answered with revert; the save after it asked nothing.
    EXPECT_EQ(prompter.changedAsked.size(), 4);
}

// During its window's show a document is never replaced by its file: the question about a file
// written elsewhere offers no Revert, and neither that answer nor Revert itself replaces anything.
TEST_F(DocumentControllerTest, ADocumentThatMayNotBeReplacedNowIsNeverReverted)
{
    const QString play = path("play.lumetra");
    writeFile(play, projectFile(u"Original"));
    bool inShow = true;
    // The lambda reads inShow by reference, so the test can end the show later without making a
    // new controller.
    auto controller = makeController(-1, [&](const Document&) { return !inShow; });
    Document* doc = controller->openFile(play);
    ASSERT_NE(doc, nullptr);
    rename(doc, u"Mine");
    writeFile(play, projectFile(u"Another program"));

    // The prompter answers revert even though that choice is not offered. The controller has to
    // refuse it by itself: the save fails, and the edit, its undo step and the other program's
    // file all stay.
    prompter.changedAnswers = {Changed::revert};
    EXPECT_FALSE(controller->save(doc));
    EXPECT_EQ(prompter.revertOffered, QList<bool>{false});
    EXPECT_EQ(project(doc).project().scriptName, u"Mine");
    EXPECT_TRUE(doc->undoStack()->canUndo());
    EXPECT_EQ(savedScriptName(play), u"Another program");
    // A direct Revert meets the same bar as the answer to the question.
    EXPECT_FALSE(controller->revert(doc));
    EXPECT_EQ(project(doc).project().scriptName, u"Mine");

    inShow = false;
    // With the show over, the same question offers Revert, which adds true to the list. Cancelling
    // leaves the document unchanged, so the direct revert that follows is what replaces it.
    prompter.changedAnswers = {Changed::cancel};
    EXPECT_FALSE(controller->save(doc));
    EXPECT_EQ(prompter.revertOffered, (QList<bool>{false, true}));
    EXPECT_TRUE(controller->revert(doc));
    EXPECT_EQ(project(doc).project().scriptName, u"Another program");
}

TEST_F(DocumentControllerTest, ThisWindowsVersionCanBeKeptUnderANewName)
{
    const QString play = path("play.lumetra");
    writeFile(play, projectFile(u"Original"));
    // The name with 2 is in use, so the suggestion has to move on to 3.
    writeFile(path("play 2.lumetra"), projectFile(u"Taken"));
    auto controller = makeController();
    Document* doc = controller->openFile(play);
    ASSERT_NE(doc, nullptr);
    writeFile(play, projectFile(u"Another program"));
    rename(doc, u"Mine");

    prompter.changedAnswers = {Changed::saveElsewhere};
    prompter.savePaths = {path("play 3.lumetra")};
    EXPECT_TRUE(controller->save(doc));
    ASSERT_EQ(prompter.suggested.size(), 1);
    // The suggestion is checked separately from the saved file because the prompter returns the
    // queued path whatever was suggested to it.
    EXPECT_EQ(QFileInfo(prompter.suggested[0]).fileName(), "play 3.lumetra") << "a name that is free";
    EXPECT_EQ(savedScriptName(play), u"Another program");
    EXPECT_EQ(savedScriptName(path("play 3.lumetra")), u"Mine");
    // From now on the document belongs to the new file, and the other program's version stays
    // under the old name.
    EXPECT_EQ(doc->filePath(), QFileInfo(path("play 3.lumetra")).canonicalFilePath());
    EXPECT_FALSE(doc->isEdited());
}

TEST_F(DocumentControllerTest, AFileOnlyTouchedOrRemovedIsSavedWithoutAQuestion)
{
    const QString play = path("play.lumetra");
    writeFile(play, projectFile(u"Original"));
    auto controller = makeController();
    Document* doc = controller->openFile(play);
    ASSERT_NE(doc, nullptr);
    {
        QFile file(play);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Puts the modification time 30 seconds ahead without changing a byte. A controller that
        // went by the time alone would ask here, so the contents have to decide whether somebody
        // else wrote the file.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime));
    }
    rename(doc, u"Touched");
    EXPECT_TRUE(controller->save(doc));
    // With the file gone there is nothing of another writer to lose, so the save creates it again
    // without a question.
    ASSERT_TRUE(QFile::remove(play));
    rename(doc, u"Removed");
    EXPECT_TRUE(controller->save(doc));
    EXPECT_EQ(savedScriptName(play), u"Removed");
    EXPECT_TRUE(prompter.changedAsked.isEmpty());
}

// The copy kept after a crash remembers the file as the window knew it: saving the restored
// document does not replace what was saved there meanwhile.
TEST_F(DocumentControllerTest, ARestoredCopyDoesNotReplaceWhatWasSavedMeanwhile)
{
    const QString play = path("play.lumetra");
    writeFile(play, projectFile(u"Original"));
    {
        auto controller = makeController();
        rename(controller->openFile(play), u"Unsaved");
        // There is no waitForCopies here, so the controller has to see the copy through before it
        // is gone; otherwise the one restored document expected below would be missing.
        controller->autosaveNow();
    }
    writeFile(play, projectFile(u"Saved elsewhere"));
    auto controller = makeController();
    const auto restored = controller->offerRecovery();
    ASSERT_EQ(restored.size(), 1u);
    // The document comes from the copy, while the file now holds something saved later. A restored
    // document that took the present file as its starting point would overwrite it here without
    // asking.
    EXPECT_FALSE(controller->save(restored[0]));
    EXPECT_EQ(prompter.changedAsked, QStringList{"play.lumetra"});
    EXPECT_EQ(savedScriptName(play), u"Saved elsewhere");
    prompter.changedAnswers = {Changed::overwrite};
    EXPECT_TRUE(controller->save(restored[0]));
    EXPECT_EQ(savedScriptName(play), u"Unsaved");
}

// On a full disk the copy taken before stays whole, and is restored after a crash: whether the
// disk fills at the first byte or half-way through a long project written piece by piece.
TEST_F(DocumentControllerTest, ACopyIsReplacedOnlyByAWholeOne)
{
    // Sixteen bytes run out with the first write. 200 KiB run out part of the way, as the script
    // below has 1048576 characters, which take at least one byte each.
    for (const size_t room : {size_t(16), size_t(200 * 1024)}) {
        {
            auto controller = makeController();
            Document* doc = controller->newDocument();
            rename(doc, u"Kept");
            controller->autosaveNow();
            controller->waitForCopies();
            // The copy holds the bytes a save writes.
            ASSERT_EQ(controller->recovery().entries().size(), 1u);
            EXPECT_EQ(readAll(controller->recovery().entries().at(0).dataPath),
                      doc->write(LumetraDocument::projectContentType()));
            Project edited = project(doc).project();
            edited.scriptName = u"Not kept: the disk is full";
            edited.scriptText = std::u16string(1 << 20, u'x');
            project(doc).setProject(std::move(edited), "Paste");
            // Declared after the controller, so the limit is lifted before the controller is
            // destroyed. A copy taken during that destruction would succeed, and the name checked
            // below would no longer be Kept.
            const FullDisk disk(room);
            controller->autosaveNow();
            controller->waitForCopies();
        }
        auto controller = makeController();
        const auto restored = controller->offerRecovery();
        ASSERT_EQ(restored.size(), 1u) << room;
        EXPECT_EQ(project(restored[0]).project().scriptName, u"Kept") << room;
        EXPECT_TRUE(prompter.errors.isEmpty());
        EXPECT_EQ(QDir(dir.filePath("recovery")).entryList({"*tmp*"}, QDir::Files | QDir::Hidden), QStringList())
            << "no temporary file left";
        // The controller goes before its folder does. Removing the folder gives the next round an
        // empty start, so its count of one entry holds again.
        controller.reset();
        QDir(dir.filePath("recovery")).removeRecursively();
    }
}

TEST_F(DocumentControllerTest, BadFilesAreRefusedWithAReason)
{
    auto controller = makeController();
    writeFile(path("broken.lumetra"), "{ not json");
    // The length has to be given: the data contains zero bytes, and a plain C string would end
    // after the first 8 of the 16.
    writeFile(path("picture.lumetra"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    writeFile(path("empty.lumetra"), "");
    // A folder may carry the project ending too, and has to be refused like a bad file.
    QDir(dir.path()).mkdir("folder.lumetra");
    EXPECT_EQ(controller->openFile(path("broken.lumetra")), nullptr);
    EXPECT_EQ(controller->openFile(path("picture.lumetra")), nullptr);
    EXPECT_EQ(controller->openFile(path("empty.lumetra")), nullptr);
    EXPECT_EQ(controller->openFile(path("folder.lumetra")), nullptr);
    EXPECT_EQ(controller->openFile(path("absent.lumetra")), nullptr);
    EXPECT_TRUE(controller->documents().empty());
    // One message for each of the five refused files, in the order they were opened, which the
    // indexes below depend on.
    ASSERT_EQ(prompter.errors.size(), 5);
    EXPECT_TRUE(prompter.errors[0].startsWith("The document “broken.lumetra” could not be opened. | The file is not a Lumetra project ("))
        << prompter.errors[0].toStdString();
    // Not JSON at all: no parser's words about bytes and numbers.
    EXPECT_EQ(prompter.errors[1], "The document “picture.lumetra” could not be opened. | The file is not a Lumetra project.");
    EXPECT_EQ(prompter.errors[2], "The document “empty.lumetra” could not be opened. | The file is not a Lumetra project.");

    // A script larger than any play is refused before it is read whole or copied.
    QFile huge(path("huge.txt"));
    // One byte over the limit. Calling resize sets the length without the test having to write 50
    // MB of data.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(maxScriptFileBytes) + 1));
    huge.close();
    EXPECT_EQ(controller->openFile(path("huge.txt")), nullptr);
    ASSERT_EQ(prompter.errors.size(), 6);
    EXPECT_TRUE(prompter.errors[5].contains("is larger than 50 MB")) << prompter.errors[5].toStdString();
}

// Every way a path can lead to no file is told as it is, not as a missing file.
TEST_F(DocumentControllerTest, APathThatLeadsNowhereSaysWhy)
{
    auto controller = makeController();
    writeFile(path("plain.lumetra"), projectFile(u"x"));
    // QFile::link takes the target first and the name of the new link second, so this makes loop-a
    // point to loop-b, and the next line points loop-b back. The link called self is its own
    // target, and the target of dangling is not created.
    ASSERT_TRUE(QFile::link(path("loop-b.lumetra"), path("loop-a.lumetra")));
    ASSERT_TRUE(QFile::link(path("loop-a.lumetra"), path("loop-b.lumetra")));
    ASSERT_TRUE(QFile::link(path("self.lumetra"), path("self.lumetra")));
    ASSERT_TRUE(QFile::link(path("gone.lumetra"), path("dangling.lumetra")));
    const std::vector<std::pair<QString, QString>> cases = {
        {"loop-a.lumetra",
         "The file is a link that leads back to itself, directly or through other links, and never to a file."},
        {"self.lumetra",
         "The file is a link that leads back to itself, directly or through other links, and never to a file."},
        {"dangling.lumetra", "The file is a link to “" + path("gone.lumetra") + "”, which does not exist."},
        {"absent.lumetra", "The file does not exist."},
        {"plain.lumetra/inner.lumetra", "The file does not exist: a part of its path is a file, not a folder."},
    };
    // The messages are cleared in each round, so comparing with a list of one entry also shows
    // that a refusal is reported once. The message names the last part of the path, which for the
    // case inside plain.lumetra is inner.lumetra.
    for (const auto& [name, reason] : cases) {
        prompter.errors.clear();
        EXPECT_EQ(controller->openFile(path(name.toUtf8().constData())), nullptr) << name.toStdString();
        EXPECT_EQ(prompter.errors,
                  QStringList{"The document “" + QFileInfo(name).fileName() + "” could not be opened. | " + reason});
    }
    EXPECT_TRUE(controller->documents().empty());
}

// A copy that cannot be read back is the last trace of that work: it is moved aside, not deleted.
TEST_F(DocumentControllerTest, ACopyThatCannotBeRestoredIsKeptAside)
{
    QString dataPath;
    {
        auto controller = makeController();
        rename(controller->newDocument(), u"Precious");
        rename(controller->newDocument(), u"Fine");
        controller->autosaveNow();
        controller->waitForCopies();
        // The first entry belongs to the document made first, Precious, which is why the message
        // below speaks of Untitled and not of Untitled 2.
        dataPath = controller->recovery().entries().at(0).dataPath;
    }
    // Damages the project data and leaves the rest of the recovery folder alone. The copy is
    // therefore still found and its display name is still known, but its contents cannot be
    // decoded.
    writeFile(dataPath, "{ \"scriptName\": \"Precious\", cut short");
    // The file name without its ending is the copy's id, and the copy keeps it when it is moved to
    // the unreadable folder.
    const QString id = QFileInfo(dataPath).completeBaseName();

    auto controller = makeController();
    const auto restored = controller->offerRecovery();
    ASSERT_EQ(restored.size(), 1u) << "the readable copy is restored";
    EXPECT_EQ(project(restored[0]).project().scriptName, u"Fine");
    const QString kept = dir.filePath("recovery/unreadable/" + id + ".lumetra");
    ASSERT_EQ(prompter.errors.size(), 1);
    EXPECT_TRUE(prompter.errors[0].startsWith("The document “Untitled” could not be restored. | "));
    EXPECT_TRUE(prompter.errors[0].endsWith("\n\nThe copy is kept as “" + kept + "”.")) << prompter.errors[0].toStdString();
    EXPECT_EQ(readAll(kept), "{ \"scriptName\": \"Precious\", cut short");
    EXPECT_FALSE(QFileInfo::exists(dataPath));

    // Not offered again.
    prompter.offered.clear();
    prompter.errors.clear();
    // The copy set aside must not be found a second time, so this launch has neither an offer nor
    // an error. The controller above is still alive here, which keeps the copy of Fine out of
    // reach.
    EXPECT_TRUE(makeController()->offerRecovery().empty());
    EXPECT_EQ(prompter.offered, QStringList{}) << "only the restored copy remains, owned by the running instance";
    EXPECT_TRUE(prompter.errors.isEmpty());
}

// A save or an export killed half-way leaves a hidden temporary file beside the project; opening
// the project again removes it, and nothing else.
TEST_F(DocumentControllerTest, OpeningAProjectRemovesTemporariesOfKilledSaves)
{
    writeFile(path("play.lumetra"), projectFile(u"Saved"));
    // One leftover of a save, which carries the full name of the project, and one of an export,
    // which shares just the part before the ending.
    const QStringList stale = {".play.lumetra.lumetra-tmp-k1LLed", ".play.docx.lumetra-tmp-Xp0rt1"};
    for (const QString& name : stale) {
        writeFile(path(name.toUtf8().constData()), "half a file");
        QFile file(path(name.toUtf8().constData()));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Set back by a minute, so that they look like leftovers and not like files being written
        // at this moment.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    // A hidden file without the temporary marker in its name, to show that being hidden is not
    // enough to be removed.
    writeFile(path(".hidden-notes"), "mine");
    auto controller = makeController();
    ASSERT_NE(controller->openFile(path("play.lumetra")), nullptr);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".hidden-notes", "play.lumetra"}));
}

TEST_F(DocumentControllerTest, AScriptFileOpensAsAPendingScriptAndIsAdoptedAsAnUntitledProject)
{
    auto controller = makeController();
    writeFile(path("Hamlet.fountain"), "HAMLET\nTo be.\n");
    Document* doc = controller->openFile(path("Hamlet.fountain"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->fileType(), "text/x-fountain");
    const auto pending = project(doc).pendingScript();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->name, u"Hamlet.fountain");
    // The pending script points to a copy and not to the user's file. The copy keeps the ending,
    // so the kind of script can still be told from its name.
    const QString copy = QString::fromStdString(pending->url.string());
    EXPECT_EQ(QFileInfo(copy).suffix(), "fountain");
    EXPECT_EQ(readAll(copy), "HAMLET\nTo be.\n");

    // Turns the script document into a project: its link to the script file is dropped, its type
    // changes and its name loses the ending. It counts as edited because the project has not been
    // saved yet.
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
    EXPECT_FALSE(QFileInfo::exists(copy)) << "the temporary copy goes with the document";
}

TEST_F(DocumentControllerTest, EditedDocumentsAreRestoredAfterACrash)
{
    writeFile(path("play.lumetra"), projectFile(u"Saved"));
    {
        auto controller = makeController();
        Document* saved = controller->openFile(path("play.lumetra"));
        Document* untitled = controller->newDocument();
        controller->newDocument(); // unedited: nothing to keep
        rename(saved, u"Unsaved");
        rename(untitled, u"Fresh");
        controller->autosaveNow();
        controller->waitForCopies();
        // The folder holds unsaved work, so its permission bits are checked: 0700 gives access to
        // the owner and to nobody else.
        struct stat folder {};
        ASSERT_EQ(::stat(dir.filePath("recovery").toLocal8Bit().constData(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u) << "private to the user";
        EXPECT_EQ(controller->recovery().entries().size(), 2u);
        // The process dies here: nothing is closed.
    }
    auto controller = makeController();
    const auto restored = controller->offerRecovery();
    // The third document was unedited and left no copy, so two names are offered, in the order the
    // documents were opened.
    EXPECT_EQ(prompter.offered, (QStringList{"play.lumetra", "Untitled"}));
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(project(restored[0]).project().scriptName, u"Unsaved");
    EXPECT_EQ(restored[0]->filePath(), QFileInfo(path("play.lumetra")).canonicalFilePath());
    // Restored work has not reached its own file yet, so the document has to count as edited or
    // closing it would lose the text without a question.
    EXPECT_TRUE(restored[0]->isEdited());
    EXPECT_EQ(project(restored[1]).project().scriptName, u"Fresh");
    EXPECT_EQ(restored[1]->displayName(), "Untitled");
    EXPECT_TRUE(restored[1]->filePath().isEmpty());
    // Restoring leaves the project file alone; the recovered text gets there with the save below.
    EXPECT_EQ(readAll(path("play.lumetra")), projectFile(u"Saved"));

    // Saving one and discarding the other leaves nothing to offer next time.
    EXPECT_TRUE(controller->save(restored[0]));
    prompter.saveAnswers = {Answer::dontSave};
    // The saved document is clean by now, so the one queued answer goes to the untitled one. Both
    // ways of finishing with a document have to remove its copy.
    EXPECT_TRUE(controller->closeAll());
    EXPECT_TRUE(controller->recovery().entries().empty());
}

TEST_F(DocumentControllerTest, ARecoveredCopyIsTiedOnlyToAFileNamedByAWholePath)
{
    const QString whole = path("play.lumetra");
    writeFile(whole, projectFile(u"Saved"));
    // The path a copy is recorded with, and the path and name its document has to come back with.
    struct Record {
        QString filePath;
        QString restoredPath;
        QString restoredName;
    };
    // The first entry names a file by an absolute path and is tied to it again, so it shows the
    // file's name and not copy 0. A relative path would depend on the folder the program runs in,
    // a path starting with ":/" means a Qt resource, and a zero character would end the path early
    // in a system call. Those four come back as untitled documents under their recorded names.
    const std::vector<Record> records = {
        {whole, QFileInfo(whole).canonicalFilePath(), "play.lumetra"},
        {"play.lumetra", "", "copy 1"},
        {"../play.lumetra", "", "copy 2"},
        {":/play.lumetra", "", "copy 3"},
        {whole + QChar(0) + ".txt", "", "copy 4"},
    };
    {
        // Copies left by a run that ended.
        RecoveryStore left(dir.filePath("recovery"));
        // The ids and the last argument both rise with i, and the checks below compare by index,
        // so they count on the copies coming back in this order.
        for (size_t i = 0; i < records.size(); ++i)
            ASSERT_TRUE(left.save(QStringLiteral("copy%1").arg(i), projectFile(u"Kept"), records[i].filePath,
                                  QStringLiteral("copy %1").arg(i), qint64(i)));
    }
    auto controller = makeController();
    const auto restored = controller->offerRecovery();
    ASSERT_EQ(restored.size(), records.size()) << "every copy comes back";
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(restored[i]->filePath(), records[i].restoredPath);
        EXPECT_EQ(restored[i]->displayName(), records[i].restoredName);
        EXPECT_EQ(project(restored[i]).project().scriptName, u"Kept");
    }
    EXPECT_EQ(readAll(whole), projectFile(u"Saved"));
}

TEST_F(DocumentControllerTest, DeclinedRecoveryDiscardsTheCopies)
{
    {
        auto controller = makeController();
        rename(controller->newDocument(), u"x1");
        controller->autosaveNow();
        controller->waitForCopies();
    }
    // The prompter now declines the offer. The copy has to be deleted then, or the same question
    // would return at the next launch.
    prompter.restore = false;
    auto controller = makeController();
    EXPECT_TRUE(controller->offerRecovery().empty());
    EXPECT_EQ(prompter.offered.size(), 1);
    EXPECT_TRUE(controller->recovery().entries().empty());
}

TEST_F(DocumentControllerTest, ACopyIsTakenAfterAFewIdleMoments)
{
    auto controller = makeController(50);
    rename(controller->newDocument(), u"x1");
    // Nothing is there yet: the copy falls due 50 ms after the edit and needs the event loop,
    // which first runs in the loop below. The three seconds there bound a failing run.
    EXPECT_TRUE(controller->recovery().entries().empty());
    QElapsedTimer clock;
    clock.start();
    while (controller->recovery().entries().empty() && clock.elapsed() < 3000) QCoreApplication::processEvents();
    EXPECT_EQ(controller->recovery().entries().size(), 1u);
}

// An edit every few milliseconds must not put the copy off: it is taken at most the delay after
// the first unsaved change.
TEST_F(DocumentControllerTest, SteadyEditingIsCopiedWithinTheDelay)
{
    auto controller = makeController(100);
    Document* doc = controller->newDocument();
    QElapsedTimer clock;
    clock.start();
    int edits = 0;
    while (controller->recovery().entries().empty() && clock.elapsed() < 3000) {
        // Alternates between two names, so each pass is a real change of the project.
        rename(doc, edits++ % 2 ? u"odd" : u"even");
        // The edits come about 10 ms apart. A delay of 100 ms that started again with each of them
        // would not run out, and the loop would reach its three seconds without a copy.
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(controller->recovery().entries().size(), 1u) << "no copy after " << edits << " edits";
}

// A second launch while the first still runs (busy, or stopped, so it did not answer) offers
// none of the first one's copies; once the first has ended they are offered.
TEST_F(DocumentControllerTest, OnlyCopiesOfEndedInstancesAreOffered)
{
    auto first = makeController();
    rename(first->newDocument(), u"Live");
    first->autosaveNow();
    first->waitForCopies();

    // Both controllers live in one process here, so the mark that a copy is in use has to tell
    // controllers apart and not just processes.
    auto second = makeController();
    EXPECT_TRUE(second->offerRecovery().empty());
    EXPECT_TRUE(prompter.offered.isEmpty());
    // Declining to offer a copy must not lead to its removal: it still belongs to the first
    // controller.
    ASSERT_EQ(first->recovery().entries().size(), 1u) << "the live copy is still there";

    first.reset(); // ends without closing its document, as a crash does
    auto third = makeController();
    const auto restored = third->offerRecovery();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(project(restored[0]).project().scriptName, u"Live");
    // The restoring instance owns the copy now: yet another launch leaves it alone.
    prompter.offered.clear();
    // The third controller is still alive at this point, so the copy it restored is in use again.
    EXPECT_TRUE(makeController()->offerRecovery().empty());
    EXPECT_TRUE(prompter.offered.isEmpty());
}

// Copies are written on a worker from the project as it was when the autosave began: an edit made
// meanwhile is the next copy's, and a save made meanwhile leaves no copy behind it.
TEST_F(DocumentControllerTest, ACopyUnderWayNeitherLosesNorOutlivesAnEdit)
{
    // Any count of entries other than one gives a default project, so a missing or surplus copy
    // fails the comparison of names and does not read past the list.
    auto copied = [](DocumentController& controller) {
        const auto entries = controller.recovery().entries();
        return entries.size() == 1 ? decodeProject(readAll(entries[0].dataPath).toStdString()) : Project();
    };
    auto controller = makeController();
    Document* doc = controller->newDocument();
    Project large;
    // With 3000 titles the encoding lasts long enough for the rename below to come while the
    // worker is busy. Should the worker finish first, the checks hold all the same, so speed
    // cannot make the test fail.
    for (int i = 0; i < 3000; ++i) {
        TitleItem title;
        title.id = Uuid::generate();
        title.lines = {u"A line long enough to take the encoder a moment", u"and a second one"};
        large.titles.push_back(std::move(title));
    }
    large.scriptName = u"Copied";
    project(doc).setProject(large, "Import");

    controller->autosaveNow();
    // Edits the live document while its copy may be half written. Were the worker to read the
    // document itself and not a snapshot, the first copy could hold this name or a mixture of both
    // states.
    rename(doc, u"Typed while the copy was written");
    controller->waitForCopies();
    const Project first = copied(*controller);
    EXPECT_EQ(first.scriptName, u"Copied");
    EXPECT_EQ(first.titles, large.titles);
    // The edit made in the meantime must still count as not yet copied, or this second autosave
    // would have nothing to do and the typed name would be lost in a crash.
    controller->autosaveNow();
    controller->waitForCopies();
    EXPECT_EQ(copied(*controller).scriptName, u"Typed while the copy was written");

    rename(doc, u"Saved");
    // Starts a copy and saves without waiting for it. A worker that finishes after the save must
    // not leave its file behind, since the next launch would then offer work that is already
    // saved.
    controller->autosaveNow();
    prompter.savePaths = {path("play")};
    EXPECT_TRUE(controller->save(doc));
    QCoreApplication::processEvents(); // the worker's word that it is done comes in
    EXPECT_TRUE(controller->recovery().entries().empty());
    controller.reset(); // a crash now has nothing to offer
    EXPECT_TRUE(makeController()->offerRecovery().empty());
    EXPECT_TRUE(prompter.offered.isEmpty());
}

TEST_F(DocumentControllerTest, AnUndoneEditDropsTheCopy)
{
    auto controller = makeController();
    Document* doc = controller->newDocument();
    rename(doc, u"x1");
    controller->autosaveNow();
    controller->waitForCopies();
    EXPECT_EQ(controller->recovery().entries().size(), 1u);
    // Undoing the single edit brings the document back to its unedited state, so the autosave that
    // follows has to remove the earlier copy and not write a new one.
    doc->undoStack()->undo();
    controller->autosaveNow();
    controller->waitForCopies();
    EXPECT_TRUE(controller->recovery().entries().empty());
}

} // namespace
} // namespace lumetra
