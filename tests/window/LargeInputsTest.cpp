// Inputs far larger than any play, built here because a fuzzer's small inputs cannot reach them:
// each is refused with a clear message, or handled, within bounded memory.
#include "app/document/ProjectFile.h"
#include "app/platform/DocumentController.h"
#include "app/platform/RecoveryStore.h"
#include "app/project/LumetraDocument.h"
#include "app/services/ApplicationServices.h"
#include "app/window/ImportFlows.h"
#include "app/window/AddedScriptFlows.h"
#include "app/window/WindowController.h"
#include "engine/Alignment.h"

#include "tests/support/AppFixture.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

namespace lumetra {
namespace {

constexpr long megabyte = 1L << 20;

// A play of `count` short speeches among three characters, the first spoken by `first`.
QByteArray speeches(size_t count, const char* first)
{
    const char* names[] = {"ANNA", "BEN", "CARL"};
    QByteArray text;
    for (size_t i = 0; i < count; ++i)
        text += QByteArray(i == 0 ? first : names[i % 3]) + ": Line " + QByteArray::number(qulonglong(i)) + ".\n\n";
    return text;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A project file as another program may write it, compact (no indentation): `titles` titles of one
// line, then `scriptBytes` of script text as far as the file stays within `fileBytes` (0: no script).
QByteArray compactProject(size_t titles, size_t fileBytes = 0)
{
    QByteArray list;
    for (size_t i = 0; i < titles; ++i) {
        list += i ? ",{" : "{";
        list += "\"act\":\"\",\"id\":\"" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1()
                + "\",\"lines\":[\"Line " + QByteArray::number(qulonglong(i)) + ".\"],\"scene\":\"\",\"who\":\"ANNA\"}";
    }
    const QByteArray settings = QByteArray::fromStdString(nlohmann::json(ProjectSettings::defaultSettings()).dump());
    const QByteArray head = "{\"format\":\"lumetra/1\",\"scriptText\":\"";
    const QByteArray tail = "\",\"settings\":" + settings + ",\"titles\":[" + list + "]}";
    QByteArray bytes = head;
    if (fileBytes > 0) {
        const QByteArray speech = "ANNA: Words of the play.\\n\\n";
        const size_t room = fileBytes - size_t(head.size() + tail.size());
        bytes.reserve(qsizetype(fileBytes));
        for (size_t n = room / size_t(speech.size()); n > 0; --n) bytes += speech;
    }
    return bytes + tail;
}

class LargeInputs : public ::testing::Test {
protected:
    std::unique_ptr<DocumentController> makeController()
    {
        DocumentController::Options options;
        options.factory = [] { return std::make_unique<LumetraDocument>(); };
        options.recoveryFolder = dir.filePath("recovery");
        options.autosaveDelayMs = -1;
        return std::make_unique<DocumentController>(prompter, options);
    }
    ApplicationServices services;
    QTemporaryDir dir;
    testing::ScriptedPrompter prompter;
};

TEST_F(LargeInputs, AProjectOf200MegabytesIsRefusedUnread)
{
    // A sparse file: 200 MB on paper, nothing on the disk.
    const QString path = dir.filePath("huge.lumetra");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"titles\": [");
        ASSERT_TRUE(file.resize(200 * megabyte));
    }
    const auto growth = testing::peakGrowthHere([&] {
        auto controller = makeController();
        const bool refused = controller->openFile(path) == nullptr && controller->documents().empty();
        const QStringList expected{"The document “huge.lumetra” could not be opened. | The file “huge.lumetra” "
                                   "couldn’t be opened because it is larger than 100 MB, far more than any play."};
        if (prompter.errors != expected) std::fprintf(stderr, "%s\n", qPrintable(prompter.errors.join('\n')));
        return refused && prompter.errors == expected;
    });
    ASSERT_TRUE(growth.has_value()) << "refused with its message";
    EXPECT_LT(*growth, 32 * megabyte);
}

TEST_F(LargeInputs, ARecoveryCopyOf200MegabytesIsKeptAsideUnread)
{
    {
        // A copy left by a run that ended, grown past any project (sparse: nothing on the disk).
        RecoveryStore left(dir.filePath("recovery"));
        ASSERT_TRUE(left.save(QStringLiteral("huge"), "{\"titles\": [", QString(), QStringLiteral("Huge"), 1));
        ASSERT_TRUE(QFile::resize(dir.filePath("recovery/huge.data"), 200 * megabyte));
    }
    const auto growth = testing::peakGrowthHere([&] {
        auto controller = makeController();
        return controller->offerRecovery().empty();
    });
    ASSERT_TRUE(growth.has_value()) << "nothing restored";
    EXPECT_LT(*growth, 32 * megabyte);
    EXPECT_EQ(prompter.errors,
              QStringList{"The document “Huge” could not be restored. | The file “Huge” couldn’t be opened because it is "
                          "larger than 100 MB, far more than any play.\n\nThe copy is kept as “"
                          + dir.filePath("recovery/unreadable/huge.lumetra") + "”."});
    EXPECT_EQ(QFileInfo(dir.filePath("recovery/unreadable/huge.lumetra")).size(), 200 * megabyte);
}

// A project file holds no more titles than an import may make: one past the limit is refused with
// why, before its other titles are read; a project at the limit opens, and once a title is added
// it is not saved, so the file stays one that opens.
TEST_F(LargeInputs, AProjectFileOfMoreTitlesThanAnImportMayMakeIsRefused)
{
    const QString over = dir.filePath("over.lumetra"), limit = dir.filePath("limit.lumetra");
    writeFile(over, compactProject(maxProjectTitles + 1));
    const QByteArray atLimit = compactProject(maxProjectTitles);
    writeFile(limit, atLimit);
    auto controller = makeController();

    EXPECT_EQ(controller->openFile(over), nullptr);
    EXPECT_EQ(prompter.errors, QStringList{"The document “over.lumetra” could not be opened. | The file “over.lumetra” "
                                           "couldn’t be opened because it holds more than 100000 titles, far more "
                                           "than any play."});
    prompter.errors.clear();

    auto* document = static_cast<LumetraDocument*>(controller->openFile(limit));
    ASSERT_NE(document, nullptr) << prompter.errors.join('\n').toStdString();
    EXPECT_EQ(document->project().titles.size(), maxProjectTitles);
    Project added = document->project();
    TitleItem blank;
    blank.id = Uuid::generate();
    added.titles.push_back(blank);
    document->setProject(std::move(added), "Insert Title");
    EXPECT_FALSE(controller->save(document));
    EXPECT_EQ(prompter.errors, QStringList{"The document “limit.lumetra” could not be saved. | The project holds more "
                                           "than 100000 titles, more than Lumetra opens, so it was not saved. Delete "
                                           "titles to save it."});
    EXPECT_TRUE(document->isEdited());
    QFile file(limit);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == atLimit) << "the file is as it was";
}

// A project that opens can be written larger than it was read (indented, not compact): a save that
// would make a file too large to open again is refused with why, and the old file stays.
TEST_F(LargeInputs, ASaveThatWouldMakeAFileTooLargeToOpenIsRefusedAndTheFileKept)
{
    const QString path = dir.filePath("compact.lumetra");
    const QByteArray compact = compactProject(maxProjectTitles, maxProjectFileBytes - megabyte);
    ASSERT_LE(compact.size(), qsizetype(maxProjectFileBytes));
    writeFile(path, compact);
    auto controller = makeController();
    auto* document = static_cast<LumetraDocument*>(controller->openFile(path));
    ASSERT_NE(document, nullptr) << prompter.errors.join('\n').toStdString();

    Project deleted = document->project();
    deleted.titles.erase(deleted.titles.begin());
    document->setProject(std::move(deleted), "Delete Title");
    EXPECT_FALSE(controller->save(document));
    EXPECT_EQ(prompter.errors, QStringList{"The document “compact.lumetra” could not be saved. | The project would "
                                           "take more than 100 MB, more than Lumetra opens, so it was not saved. "
                                           "Remove a language or a script from the project to save it."});
    EXPECT_TRUE(document->isEdited());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == compact) << "the file is as it was";
}

// 100,000 speeches: the pairing of two such scripts once asked for 40 GB and aborted the app on
// every open. The script imports through the window, a spoken script it cannot be paired with is
// refused with a message, and the project of the script (with that spoken script) opens.
TEST_F(LargeInputs, AScriptOf100000SpeechesImportsAndOpensWithItsPairingRefused)
{
    constexpr size_t count = 100000;
    const QString script = dir.filePath("long.txt"), spoken = dir.filePath("long spoken.txt");
    writeFile(script, speeches(count, "ANNA"));
    writeFile(spoken, speeches(count, "DORA"));
    const QString tooMany = QString::fromUtf8(AlignmentTooLarge().what());
    const QString saved = dir.filePath("long.lumetra");
    constexpr int minutes = 10 * 60 * 1000;

    const auto importing = testing::peakGrowthHere([&] {
        LumetraDocument document;
        WindowController window(document, services.window());
        window.appeared();
        window.imports().importScriptFile(script, "long.txt");
        EXPECT_TRUE(testing::waitUntil([&] { return !window.state().working; }, minutes));
        EXPECT_EQ(window.state().importError, std::nullopt);
        EXPECT_EQ(window.project().titles.size(), count);

        window.addedScripts().importSpokenScriptFile(spoken, "long spoken.txt");
        EXPECT_TRUE(testing::waitUntil([&] { return !window.state().working; }, minutes));
        EXPECT_EQ(window.state().importError, tooMany);
        EXPECT_EQ(window.project().spokenScriptText, std::nullopt) << "the project stays as it was";

        // As a version without the limit saved it: with a spoken script it cannot pair, the
        // script itself with another first speaker.
        Project project = window.project();
        std::u16string text = project.scriptText.str();
        const size_t first = text.find(u"ANNA");
        if (first == std::u16string::npos) return false;
        project.spokenScriptText = text.replace(first, 4, u"DORA");
        writeFile(saved, QByteArray::fromStdString(encodeProject(project)));
        window.windowClosed();
        return !::testing::Test::HasFailure();
    });
    ASSERT_TRUE(importing.has_value());
    // Some 800 MB under the sanitizers (whose quarantine keeps freed memory resident): the window
    // holds several copies of 100,000 titles. The pairing the alignment once tried took 40 GB.
    EXPECT_LT(*importing, 2048 * megabyte);

    const auto opening = testing::peakGrowthHere([&] {
        auto controller = makeController();
        auto* document = static_cast<LumetraDocument*>(controller->openFile(saved));
        if (!document) return false;
        EXPECT_EQ(document->project().titles.size(), count);
        WindowController window(*document, services.window());
        window.appeared();
        EXPECT_TRUE(testing::waitUntil([&] { return !window.spokenPairing() && window.spokenBuilds() > 0; }, minutes));
        EXPECT_TRUE(window.spoken().tooManySpeeches) << "the inspector says why nothing is paired";
        window.windowClosed();
        return !::testing::Test::HasFailure();
    });
    ASSERT_TRUE(opening.has_value());
    EXPECT_LT(*opening, 1024 * megabyte);
    EXPECT_TRUE(prompter.errors.isEmpty()) << prompter.errors.join('\n').toStdString();
}

// Codes an older version wrote in their long form are read in their short one: opening makes no
// undo step and leaves the project unedited, however many languages it has.
TEST_F(LargeInputs, AProjectOf100000LanguageCodesOpensUnedited)
{
    Project project;
    project.titles.push_back(TitleItem{.id = Uuid::generate(), .lines = PackedLines{u"Hello"}});
    project.titles[0].setLines(PackedLines{u"Hallo"}, u"de-AT");
    project.titles[0].setLines(PackedLines{u"Salut"}, u"fr_FR");
    project.projectedLanguage = u"fr_FR";
    project.languages.emplace();
    const std::u16string regions[] = {u"de-AT", u"de-CH", u"fr_FR", u"pt-BR", u"zh-Hant-TW"};
    for (size_t i = 0; i < 100000; ++i) project.languages->push_back(TitleLanguage{.code = regions[i % 5]});
    const QString path = dir.filePath("languages.lumetra");
    writeFile(path, QByteArray::fromStdString(encodeProject(project)));

    auto controller = makeController();
    auto* document = static_cast<LumetraDocument*>(controller->openFile(path));
    ASSERT_NE(document, nullptr);
    WindowController window(*document, services.window());
    window.appeared();
    EXPECT_FALSE(document->isEdited());
    EXPECT_EQ(document->undoStack()->count(), 0);
    const Project& read = document->project();
    ASSERT_EQ(read.languages->size(), 100000u);
    // The first of each short form takes it; the others, whose short form is taken, stay as written.
    EXPECT_EQ(read.languageCodes()[0], u"de");
    EXPECT_EQ(read.languageCodes()[2], u"fr");
    EXPECT_EQ(read.languageCodes()[4], u"zh-Hant");
    EXPECT_EQ(read.languageCodes()[5], u"de-AT");
    EXPECT_EQ(read.projectedLanguage, u"fr");
    EXPECT_EQ(read.titles[0].linesIn(u"de"), PackedLines{u"Hallo"});
    EXPECT_EQ(read.titles[0].linesIn(u"fr"), PackedLines{u"Salut"});
    EXPECT_EQ(read.titles[0].linesIn(u"fr_FR"), PackedLines());
    window.windowClosed();
}

} // namespace
} // namespace lumetra
