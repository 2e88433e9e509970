#include "app/document/DocumentError.h"
#include "app/document/PendingScript.h"
#include "app/platform/Preferences.h"
#include "app/document/SafeWrite.h"

#include "tests/support/FullDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A file written piece by piece as it is made: the same bytes; a producer that fails, or a disk
// that fills, half-way leaves the old file and no temporary one, and the failure is passed on.
TEST_F(SafeWrite, AFileMadeWhileWrittenIsWholeOrNothing)
{
    const fs::path file = folder / "copy.data";
    write(file, "the old copy");
    const std::string piece(64 * 1024, 'p');
    const auto pieces = [&](int count, bool failAfter) {
        return [&piece, count, failAfter](const safeWrite::Sink& sink) {
            for (int i = 0; i < count; ++i) sink(piece);
            if (failAfter) throw std::runtime_error("the project could not be encoded");
        };
    };

    std::string reason;
    try {
        safeWrite::replaceFile(file, pieces(3, true), 0600);
    } catch (const std::runtime_error& error) {
        reason = error.what();
    }
    EXPECT_EQ(reason, "the project could not be encoded");
    EXPECT_EQ(read(file), "the old copy");
    EXPECT_EQ(filesInFolder(), 1u) << "no temporary file left";

    reason.clear();
    {
        const FullDisk disk(100 * 1024);
        try {
            safeWrite::replaceFile(file, pieces(3, false), 0600);
        } catch (const std::system_error& error) {
            reason = error.what();
        }
    }
    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(read(file), "the old copy");
    EXPECT_EQ(filesInFolder(), 1u) << "no temporary file left";

    safeWrite::replaceFile(file, pieces(3, false), 0600);
    EXPECT_EQ(read(file), piece + piece + piece);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Sets a file's modification time a minute back: older than any write still getting started.
void age(const fs::path& file)
{
    const struct timespec times[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A save killed half-way (here by the kernel, as the file passes the size limit) leaves its
// temporary file; the next save into that folder removes it.
TEST_F(SafeWrite, ATemporaryFileLeftByAKilledSaveGoesAtTheNextSave)
{
    const fs::path file = folder / "play.lumetra";
    write(file, "the old project");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const struct rlimit small {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_DFL);
        try {
            safeWrite::replaceFile(file, std::string(1 << 20, 'x'));
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not cut short";
    std::vector<std::string> left = namesIn(folder);
    ASSERT_EQ(left.size(), 2u);
    const std::string temporary = left[0];
    EXPECT_TRUE(temporary.starts_with(".play.lumetra.lumetra-tmp-")) << temporary;
    EXPECT_EQ(read(file), "the old project");

    // Just now, it might be a save getting started: it stays a moment.
    safeWrite::replaceFile(file, "saved again");
    EXPECT_EQ(namesIn(folder).size(), 2u);
    age(folder / temporary);
    safeWrite::replaceFile(file, "saved once more");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"play.lumetra"});
    EXPECT_EQ(read(file), "saved once more");
}

// Only our own temporary files whose writer is gone are removed, whatever file they were for.
TEST_F(SafeWrite, TheSweepLeavesLiveWritesAndOtherFilesAlone)
{
    const std::vector<std::string> stale = {".play.lumetra.lumetra-tmp-Ab12Cd", ".titles.csv.lumetra-tmp-zz99ZZ"};
    const std::vector<std::string> kept = {
        ".live.lumetra.lumetra-tmp-Qw3rty", // its writer still holds the lock
        ".play.lumetra.Ab12Cd",             // another program's naming
        ".play.lumetra.lumetra-tmp-Ab12C",  // not our naming: five random letters
        "play.lumetra.lumetra-tmp-Ab12Cd",  // not hidden
        ".link.lumetra.lumetra-tmp-Ab12Cd", // a link, not a file
        ".dir.lumetra.lumetra-tmp-Ab12Cd",  // a folder
        "notes.txt",
    };
    for (const auto& name : stale) write(folder / name, "half");
    for (const auto& name : kept) {
        if (name.starts_with(".link")) fs::create_symlink(folder / "notes.txt", folder / name);
        else if (name.starts_with(".dir")) fs::create_directory(folder / name);
        else write(folder / name, "other");
    }
    for (const auto& name : namesIn(folder)) age(folder / name);
    const int live = ::open((folder / kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    safeWrite::removeStaleTemporaries(folder);
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder), expected);
    ::close(live);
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
