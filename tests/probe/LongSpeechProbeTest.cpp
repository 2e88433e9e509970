// One speech of ordinary words far longer than any play, imported as the window imports it (read,
// checked for paragraphs to confirm, cut): taken when its titles are within what an import may
// make, refused as soon as it passes them, and the import holds a bounded multiple of the text on
// the way (it once took 160 times a 10 MB speech, 7.7 GB for 50 MB). The whole application's peak
// on the same speeches, without the sanitizers, is bench_app_import_memory's.
#include "tests/support/Probe.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace lumetra::testing {
namespace {

constexpr long megabyte = 1L << 20;

struct ProbeRun {
    int exitCode = -1;
    std::string err;
    long peakBytes = 0; // the program's resident high-water mark
};

// The probe in a process of its own, its peak memory as the system counted it. The sanitizers'
// quarantine keeps freed memory resident, which would count what was let go; it is turned off.
ProbeRun probePeak(const std::vector<std::string>& args, const std::string& errPath)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::string options = "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
        if (const char* given = std::getenv("ASAN_OPTIONS")) options = std::string(given) + ":" + options;
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr)) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(LUMETRA_PROBE_PATH)};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(LUMETRA_PROBE_PATH, argv.data());
        ::_exit(127);
    }
    ProbeRun run;
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakBytes = usage.ru_maxrss * 1024L;
    run.err = readFile(errPath);
    return run;
}

// A speech of `bytes` bytes of plain sentences, one character's, written as a plain-text script.
void writeLongSpeech(const std::string& path, size_t bytes)
{
    const char* sentences[] = {"The king will ride at dawn, and we shall follow him to the sea. ",
                               "Say nothing of this to my brother; he would not understand it. ",
                               "I have waited all my life for a morning such as this one. ",
                               "Where were you when the bells rang out across the square? "};
    std::ofstream out(path, std::ios::binary);
    out << "ANNA\n";
    size_t written = 5;
    // Written piece by piece: a string made per line would stay with this process (the sanitizers
    // keep what is freed), and a child forked from it starts with all this process holds.
    for (size_t i = 0; written < bytes; ++i) {
        out << sentences[i % 4] << sentences[(i / 4) % 4] << '\n';
        written += std::strlen(sentences[i % 4]) + std::strlen(sentences[(i / 4) % 4]) + 1;
    }
}

// `unit` written again and again up to `bytes` bytes, as a plain-text script of many short lines.
void writeRepeated(const std::string& path, std::string_view unit, size_t bytes)
{
    std::string block;
    while (block.size() + unit.size() <= (size_t{1} << 20)) block += unit;
    std::ofstream out(path, std::ios::binary);
    for (size_t written = 0; written + unit.size() <= bytes;) {
        const size_t units = std::min(block.size(), bytes - written) / unit.size();
        out.write(block.data(), static_cast<std::streamsize>(units * unit.size()));
        written += units * unit.size();
    }
}

// Lines of five capital letters, each line different: names the speaker analysis would count.
void writeDifferentNames(const std::string& path, size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    char name[] = "AAAAA\n";
    for (size_t written = 0; written + 6 <= bytes; written += 6) {
        out << name;
        for (int i = 4; i >= 0 && ++name[i] > 'Z'; --i) name[i] = 'A';
    }
}

// A folder of the test's own, and what the probe itself takes to start, read a file and cut one
// title: the growth a speech causes is counted above it.
class LongSpeechProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder);
        const std::string small = (folder / "small.txt").string();
        writeLongSpeech(small, 200);
        baseline = probePeak({"import-script", small}, errPath);
        ASSERT_EQ(baseline.exitCode, 0) << baseline.err;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumetra-long-speech-" + std::to_string(::getpid()));
    const std::string errPath = (folder / "err.txt").string();
    ProbeRun baseline;
};

TEST_F(LongSpeechProbe, OneLongSpeechIsTakenOrRefusedInMemoryBoundedByItsSize)
{

    // Under the sanitizers, whose shadow and redzones add to every allocation, the goal of ten
    // times the text holds where the text's own copies are most of the peak; a speech that is
    // taken holds its 85,000 titles as many small allocations, each with a redzone (some 12 times).
    // The largest is just under the size a script may have.
    struct Case {
        long size;
        bool taken;
        long bound; // times the text
        void (*write)(const std::string& path, size_t bytes) = writeLongSpeech;
    };
    // Plain text of many short lines: nothing may be kept per line (a list of lines once took 16
    // bytes for each, 36 times a text of blank lines). Blank lines, and paragraphs of one letter
    // that become directions, are taken with no title; short speeches are refused at the title
    // limit; lines of different capital names are refused too, their names not all counted.
    constexpr auto blankLines = [](const std::string& path, size_t bytes) { writeRepeated(path, "\n", bytes); };
    constexpr auto windowsBlankLines = [](const std::string& path, size_t bytes) { writeRepeated(path, "\r\n", bytes); };
    constexpr auto oneLetterLines = [](const std::string& path, size_t bytes) { writeRepeated(path, "a\n", bytes); };
    constexpr auto oneLetterParagraphs = [](const std::string& path, size_t bytes) { writeRepeated(path, "a\n\n", bytes); };
    constexpr auto shortSpeeches = [](const std::string& path, size_t bytes) { writeRepeated(path, "ANNA\nhi\n\n", bytes); };
    int row = 0;
    for (const Case& c : {Case{5 * megabyte, true, 13}, Case{10 * megabyte, false, 10},
                          Case{50 * megabyte - 4096, false, 10},
                          Case{50 * megabyte - 4096, true, 10, blankLines}, Case{10 * megabyte, true, 10, windowsBlankLines},
                          Case{10 * megabyte, true, 10, oneLetterLines}, Case{10 * megabyte, true, 10, oneLetterParagraphs},
                          Case{10 * megabyte, false, 10, shortSpeeches}, Case{10 * megabyte, false, 10, writeDifferentNames}}) {
        SCOPED_TRACE(::testing::Message() << "row " << row++);
        const std::string path = (folder / "speech.txt").string();
        c.write(path, static_cast<size_t>(c.size));
        const ProbeRun run = probePeak({"import-script", path}, errPath);
        if (c.taken) {
            EXPECT_EQ(run.exitCode, 0) << c.size << run.err;
        } else {
            EXPECT_EQ(run.exitCode, 1) << c.size;
            EXPECT_EQ(run.err, "The file \u201Cspeech.txt\u201D couldn\u2019t be imported because it makes more than "
                               "100000 titles, far more than any play.\n");
        }
        const long growth = run.peakBytes - baseline.peakBytes;
        std::fprintf(stderr, "%ld MB %s: peak %ld MB above the probe's own\n", c.size / megabyte,
                     c.write == writeLongSpeech ? "speech" : "of short lines", growth / megabyte);
        EXPECT_LT(growth, c.bound * c.size) << c.size;
    }
}

// Text that gives the cutting no point every later cut must pass through (runs of equal cuts, no
// sentence end) is still cut a bounded stretch at a time, and the cutting holds a few megabytes of
// its own, whatever the words: the import grows by about what it takes for a megabyte of ordinary
// sentences (some 12 MB under the sanitizers, give or take a few). It once held the widths of a
// title's runs from every word of a stretch, 29 MB in all for one-letter words, and before that
// 400 times the speech.
TEST_F(LongSpeechProbe, ASpeechThatNeverSettlesIsCutInBoundedMemory)
{
    // Lines of two one-letter words: every cut is as good as its neighbours.
    const std::string path = (folder / "speech.txt").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "ANNA\n";
        for (size_t i = 0; i < (size_t{1} << 18); ++i) out << "a b\n";
    }
    const ProbeRun run = probePeak({"import-script", path}, errPath);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const long growth = run.peakBytes - baseline.peakBytes;
    std::fprintf(stderr, "1 MB unsettled speech: peak %ld MB above the probe's own\n", growth / megabyte);
    EXPECT_LT(growth, 20 * megabyte);
}

} // namespace
} // namespace lumetra::testing
