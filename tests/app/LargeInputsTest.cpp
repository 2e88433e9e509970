// Inputs far larger than any play, built here because a fuzzer's small inputs cannot reach them:
// each is refused with a clear message, or handled, within bounded memory.
#include "app/document/ProjectFile.h"
#include "app/platform/DocumentController.h"
#include "app/project/LumetraDocument.h"

#include "ScriptedPrompter.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace lumetra {
namespace {

constexpr long megabyte = 1L << 20;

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
    const auto growth = testing::peakGrowth([&] {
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

} // namespace
} // namespace lumetra
