/*
 * Drives a project document through reading, writing, undo and script import, then through the
 * controller and the application that hold it. A project file is decoded straight into the
 * project, while a script file leaves the project alone and waits as a pending script, a copy on
 * disk that is cleared after its import. Edits go through setProject, which records undo steps;
 * the edited state follows that history, saves and adoption. The fixture gives each test its own
 * temporary folder and scripted prompter.
 */
#include "app/project/LumetraDocument.h"
#include "app/document/ProjectFile.h"
#include "app/platform/DocumentController.h"
#include "app/platform/DocumentTypes.h"
#include "app/window/LumetraApp.h"

#include "tests/support/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <filesystem>

namespace lumetra {
namespace {

namespace fs = std::filesystem;

// Serves as input and as expected output, so a test using it shows that the document agrees with
// the encoder, not that the encoder is right; the long play's test checks the encoder itself
// against a plain JSON dump.
QByteArray bytesOf(const Project& project) { return QByteArray::fromStdString(encodeProject(project)); }

Project named(const char16_t* scriptName)
{
    Project project;
    project.scriptName = scriptName;
    return project;
}

class LumetraDocumentTest : public ::testing::Test {
protected:
    fs::path pending() const { return fs::path(dir.filePath("pending").toStdString()); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // ASSERT_TRUE returns from this helper alone, so a failed open is recorded but the calling
    // test runs on. QFile closes as it leaves scope, so the bytes are flushed before the caller
    // opens the path.
    void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    QTemporaryDir dir;
    testing::ScriptedPrompter prompter;
};

TEST_F(LumetraDocumentTest, ContentTypes)
{
    EXPECT_EQ(LumetraDocument::writableContentTypes(), QStringList{LumetraDocument::projectContentType()});
    const QStringList readable = LumetraDocument::readableContentTypes();
    ASSERT_GT(readable.size(), 1);
    EXPECT_EQ(readable[0], LumetraDocument::projectContentType());
    EXPECT_TRUE(readable.contains("application/pdf"));
}

TEST_F(LumetraDocumentTest, AProjectFileReadsIntoTheProjectAndWritesBack)
{
    LumetraDocument document(pending());
    EXPECT_EQ(document.project(), Project());
    Project project = named(u"Hamlet");
    project.scriptText = u"HAMLET\nTo be.\n";
    int changed = 0;
    QObject::connect(&document, &LumetraDocument::projectChanged, [&] { ++changed; });
    document.read(bytesOf(project), "Hamlet.lumetra", LumetraDocument::projectContentType());
    EXPECT_EQ(document.project(), project);
    EXPECT_FALSE(document.pendingScript().has_value());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(document.write(LumetraDocument::projectContentType()), bytesOf(project));
    EXPECT_FALSE(fs::exists(pending())) << "no copy for a project";

    // A file that does not decode changes nothing.
    QByteArray broken = bytesOf(project);
    // The swapped letters keep the JSON well formed, so the failure is about the key and not the
    // syntax. "titels" does not contain "titles", so an error quoting only the misspelt key would
    // not pass the check below.
    broken.replace("\"titles\"", "\"titels\"");
    try {
        document.read(broken, "Broken.lumetra", LumetraDocument::projectContentType());
        FAIL() << "read a broken project";
    } catch (const DocumentError& error) {
        EXPECT_NE(std::string(error.what()).find("titles"), std::string::npos) << error.what();
    }
    EXPECT_EQ(document.project(), project);
}

// A long play's file is made in pieces straight into the bytes written; a save and a recovery
// copy must still be the bytes of the whole JSON tree, whatever falls on a piece's edge.
TEST_F(LumetraDocumentTest, ALongPlayIsWrittenAsTheWholeTreeWritesIt)
{
    Project project = named(u"Long");
    std::u16string script;
    while (script.size() < 300000) script += u"ANNA\nCaf\u00e9 \"au\" lait\t\U0001F3AD, c\u2019est \\ tout.\n\n";
    project.scriptText = script;
    // Each paragraph is 39 UTF-16 units and 70001 = 39 × 1794 + 35, so the cut falls inside
    // "tout.", well past the surrogate pair at units 20 and 21. Cutting between those two would
    // leave text that is not valid UTF-16.
    project.spokenScriptText = script.substr(0, 70001);
    project.titlesLanguage = u"fr";
    // A script held as bytes (Latin-1 only, controls and escapes among them) is written as its UTF-16.
    std::u16string latin1;
    while (latin1.size() < 70001) latin1 += std::u16string(u"BORIS\r\nCaf\u00e9 \"au\" lait\t\u00ff\u0080\u00a0\x01 \\ tout.\n\n") + u'\0';
    project.languages = std::vector<TitleLanguage>{{u"en", std::nullopt, latin1, std::nullopt}};
    ASSERT_TRUE(project.languages->front().scriptText->isLatin1());
    for (int i = 0; i < 3000; ++i) {
        TitleItem title;
        title.id = Uuid::generate();
        title.who = u"ANNA";
        title.act = u"1";
        title.lines = PackedLines(std::vector<std::u16string>{u"Caf\u00e9 \"au\" lait " + std::u16string(size_t(i % 40), u'\u00e9'), u"\x01 tout"});
        // Lines held as UTF-16 (any character past U+00FF), an empty line among them.
        if (i % 4 == 1) title.lines = PackedLines{u"\u05E9\u05DC\u05D5\u05DD \U0001F3AD \"x\"", u"", u"\u00ff\u0100"};
        title.speech = i;
        // This overlaps the condition above: title 9 has 9 % 4 == 1 and 9 % 3 == 0, so it carries
        // UTF-16 lines and English ones, while title 3 has English lines beside its Latin-1 ones.
        if (i % 3 == 0) title.setLines(PackedLines(std::vector<std::u16string>{u"Coffee", u"with milk"}), u"en");
        project.titles.push_back(std::move(title));
    }
    const std::string tree = nlohmann::json(project).dump(2);
    ASSERT_GT(tree.size(), size_t(1) << 20);
    LumetraDocument document(pending());
    document.setProject(project, "Long");
    EXPECT_TRUE(document.write(LumetraDocument::projectContentType()) == QByteArray::fromStdString(tree));
    // The recovery copy's writer hands the same bytes over in pieces, none of them the whole file.
    std::string streamed;
    size_t pieces = 0, largest = 0;
    document.writer(LumetraDocument::projectContentType())([&](std::string_view piece) {
        streamed += piece;
        ++pieces;
        largest = std::max(largest, piece.size());
    });
    EXPECT_TRUE(streamed == tree);
    EXPECT_GT(pieces, 1u);
    // Counting pieces is not enough, since one huge piece and a tiny tail would make two. The tree
    // is over 1048576 bytes, so this limit is at least 262144.
    EXPECT_LT(largest, tree.size() / 4);
    EXPECT_EQ(encodeProject(project), tree);
    // Read back, each script is held as it was.
    const Project reopened = decodeProject(tree);
    EXPECT_TRUE(reopened == project);
    EXPECT_TRUE(reopened.languages->front().scriptText->isLatin1());
    EXPECT_FALSE(reopened.scriptText.isLatin1());
}

TEST_F(LumetraDocumentTest, AScriptFileBecomesAPendingScriptThatIsNeverWritten)
{
    struct Case {
        QString fileName, type, name, extension;
    };
    // Only the first name carries an extension. Without one the content type decides: "Hamlet" as
    // application/rtf gives rtf, and the unknown type falls back to txt. The script's name keeps
    // its extension, and an empty file name becomes "Script".
    for (const Case& c : {Case{"Hamlet.fountain", "text/x-fountain", "Hamlet.fountain", "fountain"},
                          Case{"Hamlet", "application/rtf", "Hamlet", "rtf"},
                          Case{"Hamlet", "application/x-lumetra-unknown", "Hamlet", "txt"},
                          Case{"", "text/plain", "Script", "txt"}}) {
        LumetraDocument document(pending());
        document.read("HAMLET\nTo be.\n", c.fileName, c.type);
        ASSERT_TRUE(document.pendingScript().has_value());
        // Copied, not referenced, because clearPendingScript empties the optional and script.url
        // is still needed to see that the file went too.
        const PendingScript script = *document.pendingScript();
        EXPECT_EQ(QString::fromStdU16String(script.name), c.name);
        EXPECT_EQ(QString::fromStdString(script.url.extension().string()), "." + c.extension);
        EXPECT_EQ(script.url.parent_path(), pending());
        EXPECT_EQ(document.project(), Project());
        // Saved, it is the new project alone.
        EXPECT_EQ(document.write(LumetraDocument::projectContentType()), bytesOf(Project()));
        EXPECT_THROW(document.write("text/plain"), DocumentError);

        document.clearPendingScript();
        EXPECT_FALSE(document.pendingScript().has_value());
        EXPECT_FALSE(fs::exists(script.url));
    }
}

TEST_F(LumetraDocumentTest, EveryChangeIsOneNamedUndoStep)
{
    LumetraDocument document(pending());
    document.setProject(named(u"One"), "Rename");
    document.setProject(named(u"Two"), "Import Script");
    document.setProject(named(u"Two"), "Nothing"); // no change, no step
    EXPECT_EQ(document.undoStack()->count(), 2);
    EXPECT_EQ(document.undoStack()->undoText(), "Import Script");
    EXPECT_TRUE(document.isEdited());

    document.undoStack()->undo();
    EXPECT_EQ(document.project(), named(u"One"));
    EXPECT_EQ(document.undoStack()->redoText(), "Import Script");
    document.undoStack()->undo();
    EXPECT_EQ(document.project(), Project());
    EXPECT_FALSE(document.isEdited());
    document.undoStack()->redo();
    EXPECT_EQ(document.project(), named(u"One"));
    // Saving moves the unedited point from the start of the history to the current step, with the
    // step to Two still ahead to be redone.
    document.markSaved();
    EXPECT_FALSE(document.isEdited());
}

TEST_F(LumetraDocumentTest, ChangesWithOneMergeKeyAreOneStep)
{
    LumetraDocument document(pending());
    // Each further call with name#1 extends the same step, so the last undo below goes from ABC
    // straight to the default project, past AB and A.
    document.setProject(named(u"A"), "Rename", "name#1");
    document.setProject(named(u"AB"), "Rename", "name#1");
    document.setProject(named(u"ABC"), "Rename", "name#1");
    EXPECT_EQ(document.undoStack()->count(), 1);
    document.setProject(named(u"ABCD"), "Rename", "name#2"); // another edit
    document.setProject(named(u"ABCDE"), "Rename");          // no key: never merged
    EXPECT_EQ(document.undoStack()->count(), 3);
    document.undoStack()->undo();
    document.undoStack()->undo();
    EXPECT_EQ(document.project(), named(u"ABC"));
    document.undoStack()->undo();
    EXPECT_EQ(document.project(), Project());

    // A save ends the merging; a merged step that comes back to where it began goes away.
    document.setProject(named(u"X"), "Rename", "name#3");
    document.markSaved();
    document.setProject(named(u"XY"), "Rename", "name#3");
    // X dropped the three undone steps and became the first, and XY is the second although it
    // shares name#3, because markSaved came between.
    EXPECT_EQ(document.undoStack()->count(), 2);
    document.setProject(named(u"Z"), "Rename", "name#4");
    document.setProject(named(u"XY"), "Rename", "name#4");
    // Z opened a third step and XY merged into it, leaving a step from XY to XY. That one is
    // dropped, so the count falls from 3 back to 2 and the next undo reaches X.
    EXPECT_EQ(document.undoStack()->count(), 2);
    EXPECT_EQ(document.project(), named(u"XY"));
    document.undoStack()->undo();
    EXPECT_EQ(document.project(), named(u"X"));
}

TEST_F(LumetraDocumentTest, AnOpenedScriptIsAdoptedAndStaysEditedAfterItsImport)
{
    DocumentController::Options options;
    const fs::path folder = pending();
    options.factory = [folder] { return std::make_unique<LumetraDocument>(folder); };
    options.recoveryFolder = dir.filePath("recovery");
    options.autosaveDelayMs = -1;
    DocumentController controller(prompter, options);

    writeFile(path("Hamlet.fountain"), "HAMLET\nTo be.\n");
    writeFile(path("Saved.lumetra"), bytesOf(named(u"Saved")));
    // The casts hold because the factory makes nothing but LumetraDocument; a null result stays
    // null and is caught by the assertion below.
    auto* script = static_cast<LumetraDocument*>(controller.openFile(path("Hamlet.fountain")));
    auto* project = static_cast<LumetraDocument*>(controller.openFile(path("Saved.lumetra")));
    ASSERT_TRUE(script && project);
    EXPECT_EQ(script->displayName(), "Hamlet.fountain");
    EXPECT_FALSE(script->isEdited());

    // Adoption turns the opened script into an unsaved project: with its path empty, the document
    // no longer names the script file as the place to save to.
    controller.adoptImportedScriptDocuments();
    EXPECT_TRUE(script->filePath().isEmpty());
    EXPECT_EQ(script->fileType(), LumetraDocument::projectContentType());
    EXPECT_EQ(script->displayName(), "Hamlet");
    EXPECT_TRUE(script->isEdited());
    EXPECT_FALSE(project->isEdited()) << "a project is left alone";
    EXPECT_EQ(project->displayName(), "Saved.lumetra");

    // The window imports the script, deletes the copy and empties its history.
    const fs::path copy = script->pendingScript()->url;
    script->setProject(named(u"Hamlet.fountain"), "Import Script");
    script->clearPendingScript();
    // QUndoStack::clear leaves the stack clean, so the edited state must rest on more than the
    // stack here, or the imported script would look saved.
    script->undoStack()->clear();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(script->isEdited());

    // Adopting again changes nothing more.
    controller.adoptImportedScriptDocuments();
    EXPECT_EQ(script->displayName(), "Hamlet");
}

TEST_F(LumetraDocumentTest, CopiesLeftByACrashAreSweptAtStartUp)
{
    // The leftover goes into the standard folder and not into pending(), because the application's
    // options below name no folder for pending scripts.
    const fs::path folder = pendingScripts::standardFolder();
    const PendingScript left = pendingScripts::write("HAMLET\n", u"Hamlet.fountain", u"", folder);
    LumetraApp::Options options;
    options.prompter = &prompter;
    options.recoveryFolder = dir.filePath("recovery");
    options.instanceName = dir.filePath("socket");
    options.autosaveDelayMs = -1;
    LumetraApp app(options);

    writeFile(path("Lear.txt"), "LEAR\nNothing.\n");
    // Start-up must remove the planted copy yet keep the one made for Lear.txt, so both files are
    // checked afterwards.
    ASSERT_TRUE(app.start({path("Lear.txt")}));
    EXPECT_FALSE(fs::exists(left.url));
    // The script opened at launch has its copy, and its window adopted it.
    auto* document = static_cast<LumetraDocument*>(app.controller().documents().at(0));
    ASSERT_TRUE(document->pendingScript().has_value());
    EXPECT_TRUE(fs::exists(document->pendingScript()->url));
    EXPECT_EQ(document->displayName(), "Lear");
    EXPECT_TRUE(document->isEdited());
    // Adoption left the document edited, so the answer must be in place before closeAll; dontSave
    // lets it close without needing a file to save to.
    prompter.saveAnswers = {DocumentPrompter::SaveAnswer::dontSave};
    EXPECT_TRUE(app.controller().closeAll());
}

} // namespace
} // namespace lumetra
