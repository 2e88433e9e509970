#include "app/document/DocumentError.h"
#include "app/document/PendingScript.h"
#include "app/platform/Preferences.h"
#include "app/document/SafeWrite.h"

#include "tests/support/FullDisk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lumetra {
namespace {

namespace fs = std::filesystem;
using testing::FullDisk;

class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path()
                 / ("lumetra-write-" + std::to_string(::getpid()) + "-"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    size_t filesInFolder() const { return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator())); }

    fs::path folder;
};

TEST_F(SafeWrite, ReplacesWholeAndKeepsPermissions)
{
    const fs::path file = folder / "play.lumetra";
    write(file, "old");
    ::chmod(file.c_str(), 0640);
    safeWrite::replaceFile(file, "new bytes");
    EXPECT_EQ(read(file), "new bytes");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    safeWrite::replaceFile(folder / "private", "x", 0600);
    ASSERT_EQ(::stat((folder / "private").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Through a link, the file it names is replaced and the link stays.
    fs::create_symlink(file, folder / "link.lumetra");
    safeWrite::replaceFile(folder / "link.lumetra", "through the link");
    EXPECT_TRUE(fs::is_symlink(folder / "link.lumetra"));
    EXPECT_EQ(read(file), "through the link");
    EXPECT_EQ(filesInFolder(), 3u);
}

// Bytes that reach the disk only when the last buffer is flushed are the case that was lost:
// a file smaller than any write buffer, on a disk with a few bytes left.
TEST_F(SafeWrite, AFullDiskLeavesTheOldFileAndSaysWhy)
{
    const fs::path file = folder / "play.lumetra";
    write(file, "the old project");
    for (const size_t size : {size_t(100), size_t(300 * 1024)}) {
        std::string reason;
        {
            const FullDisk disk(40);
            try {
                safeWrite::replaceFile(file, std::string(size, 'x'));
            } catch (const std::system_error& error) {
                reason = error.what();
            }
        }
        EXPECT_EQ(reason, "File too large") << size;
        EXPECT_EQ(read(file), "the old project") << size;
        EXPECT_EQ(filesInFolder(), 1u) << "no temporary file left";
    }

    std::string reason;
    {
        const FullDisk disk(40);
        try {
            safeWrite::createFile(folder / "copy.txt", std::string(100, 'x'), 0600);
        } catch (const std::system_error& error) {
            reason = error.what();
        }
    }
    EXPECT_EQ(reason, "File too large");
    EXPECT_FALSE(fs::exists(folder / "copy.txt")) << "no partial copy left";
}

TEST_F(SafeWrite, PendingCopiesAndPreferencesAreWholeOrNothing)
{
    const fs::path pending = folder / "pending";
    {
        const FullDisk disk(40);
        EXPECT_THROW(pendingScripts::write(std::string(1000, 'x'), u"play.txt", u"", pending), DocumentError);
    }
    EXPECT_TRUE(fs::is_empty(pending)) << "no partial copy left";

    const fs::path file = folder / "lumetra" / "preferences.json";
    {
        Preferences preferences(file);
        preferences.set("phones.enabled", true);
    }
    const std::string saved = read(file);
    {
        Preferences preferences(file);
        const FullDisk disk(40);
        preferences.set("translation.model.claude", std::string(1000, 'x'));
    }
    EXPECT_EQ(read(file), saved);
    EXPECT_EQ(Preferences(file).boolean("phones.enabled"), true);
}

} // namespace
} // namespace lumetra
