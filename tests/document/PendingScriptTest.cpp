/*
 * Exercises the copies that `pendingScripts::write` leaves in a folder and the sweep that later
 * clears them. The fixture gives a test its own base directory, and names a child folder in it
 * without creating it, so that a test decides what stands there first: nothing, an open directory
 * or a symbolic link. Results are then checked on the disk, by mode bits, contents and directory
 * entries, and against the name and path in the returned record.
 */
#include "app/document/PendingScript.h"

#include "app/document/DocumentError.h"
#include "app/document/Uuid.h"
#include "engine/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path)
{
    struct stat info {};
    // `lstat` does not follow a symbolic link, so a link put in place of the file would show its
    // own mode and not the target's.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class PendingScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs that share the temporary directory apart.
        base = fs::temp_directory_path()
               / ("lumetra-pending-" + std::to_string(::getpid()) + "-"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        fs::create_directories(base);
        folder = base / "scripts";
    }
    void TearDown() override { fs::remove_all(base); }

    fs::path base;
    fs::path folder;
};

TEST(PendingScriptExtension, TheNamesOwnElseTheTypesElseTxt)
{
    struct Case {
        std::u16string name, typeExtension, expected;
    };
    // The last dot decides, so "Hamlet.v2.docx" gives docx. A trailing dot leaves nothing after it
    // and counts as no extension: with no type either, "Hamlet." falls through to txt.
    for (const Case& c : std::vector<Case>{
             {u"Hamlet.fountain", u"txt", u"fountain"},
             {u"Hamlet.v2.docx", u"", u"docx"},
             {u"Hamlet", u"rtf", u"rtf"},
             {u"Hamlet", u"", u"txt"},
             {u"Hamlet.", u"", u"txt"},
             {u".fountain", u"pdf", u"pdf"}, // a hidden file's name, not an extension
         }) {
        EXPECT_EQ(pendingScripts::extensionFor(c.name, c.typeExtension), c.expected) << utf8(c.name);
    }
}

TEST_F(PendingScriptTest, TheCopyIsPrivateAndNamedByANewUuid)
{
    const PendingScript first = pendingScripts::write("HAMLET\nTo be.\n", u"Hamlet.fountain", u"txt", folder);
    // No bytes, no name and no type are still accepted: the record is called "Script" and the copy
    // ends in .txt.
    const PendingScript second = pendingScripts::write("", u"", u"", folder);
    EXPECT_EQ(first.name, u"Hamlet.fountain");
    EXPECT_EQ(second.name, u"Script");
    EXPECT_EQ(first.url.parent_path(), folder);
    EXPECT_EQ(first.url.extension(), ".fountain");
    EXPECT_EQ(second.url.extension(), ".txt");
    // The given name survives in the record only; the file on disk takes a UUID as its stem and
    // keeps just the extension.
    EXPECT_TRUE(Uuid::parse(first.url.stem().string()).has_value()) << first.url;
    EXPECT_NE(first.url, second.url);
    EXPECT_EQ(contents(first.url), "HAMLET\nTo be.\n");
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(first.url), 0600u);
}

TEST_F(PendingScriptTest, AFolderOthersCouldEnterIsClosedFirst)
{
    // The mode is set in a second step because the umask can narrow what `create_directory` asks
    // for.
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    pendingScripts::write("x", u"a.txt", u"", folder);
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(PendingScriptTest, ALinkInPlaceOfTheFolderIsRefused)
{
    fs::create_directory(base / "elsewhere");
    fs::create_directory_symlink(base / "elsewhere", folder);
    EXPECT_THROW(pendingScripts::write("x", u"a.txt", u"", folder), DocumentError);
    // The refusal has to come before any byte is written, or the copy would land in the folder the
    // link points to.
    EXPECT_TRUE(fs::is_empty(base / "elsewhere"));
}

TEST_F(PendingScriptTest, AFolderThatCannotBeMadeFailsWithTheReason)
{
    // A plain file used as a parent directory makes the creation fail for any user, root included,
    // which a permission bit would not.
    std::ofstream(base / "file") << "in the way";
    try {
        pendingScripts::write("x", u"a.txt", u"", base / "file" / "scripts");
        FAIL() << "no error";
    } catch (const DocumentError& error) {
        EXPECT_STRNE(error.what(), "");
    }
}

TEST_F(PendingScriptTest, SweepingRemovesOnlyLeftCopies)
{
    const PendingScript left = pendingScripts::write("x", u"a.pdf", u"", folder);
    // A UUID with no extension counts as a left copy too.
    const fs::path bare = folder / utf8(Uuid::generate().string());
    std::ofstream(bare) << "y";
    std::ofstream(folder / "notes.txt") << "keep";
    // This name has the form of a copy but belongs to a directory, so it must survive; with
    // notes.txt it makes the two entries counted below.
    fs::create_directory(folder / utf8(Uuid::generate().string() + u".d"));
    pendingScripts::sweep(folder);
    EXPECT_FALSE(fs::exists(left.url));
    EXPECT_FALSE(fs::exists(bare));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    pendingScripts::sweep(base / "absent"); // nothing to sweep
}

} // namespace
} // namespace lumetra
