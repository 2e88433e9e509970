// Peak memory of importing a script from a text file, per megabyte of text: the whole job of
// Import Script (read, recognise the language, make the titles, review the paragraphs). Each run
// happens in a child process whose peak resident size is reset first, so that the figure is the
// import's alone. It must stay flat as the text grows, and small.

#include "bench/support/ImportPlays.h"

#include "app/document/Project.h"
#include "app/document/ScriptDocument.h"
#include "app/document/TitleMaking.h"
#include "app/document/LanguageDetection.h"
#include "app/platform/Preferences.h"
#include "engine/ScriptReview.h"
#include "engine/Text.h"
#include "engine/fonts/Fonts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A status line of this process, in kilobytes.
long statusKilobytes(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

// The script file of about `megabytes` of UTF-8 text.
fs::path scriptFile(int megabytes)
{
    const fs::path file = fs::temp_directory_path() / ("lumetra-bench-" + std::to_string(::getpid()) + "-"
                                                       + std::to_string(megabytes) + ".txt");
    const std::string one = lumetra::utf8(lumetra::bench::generatedColonPlay(1));
    std::ofstream out(file, std::ios::binary);
    for (size_t written = 0; written < size_t(megabytes) << 20; written += one.size()) out << one;
    return file;
}

// Peaks in kilobytes above what the process held before the import: the whole job's, then each
// step's above what the steps before it still held.
struct Peaks {
    long whole = -1;
    long read = 0, language = 0, titles = 0, review = 0;
    double seconds[4] = {};
};

Peaks importPeaks(const fs::path& file)
{
    int answer[2];
    if (::pipe(answer) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        Peaks peaks;
        long wholePeak = 0;
        long stepStart = 0;
        // Start the peak afresh at what the process holds now.
        std::chrono::steady_clock::time_point clock;
        int step = 0;
        const auto startStep = [&] {
            std::ofstream("/proc/self/clear_refs") << "5";
            stepStart = statusKilobytes("VmRSS");
            clock = std::chrono::steady_clock::now();
        };
        const auto endStep = [&](long& peak) {
            peaks.seconds[step++] = std::chrono::duration<double>(std::chrono::steady_clock::now() - clock).count();
            const long top = statusKilobytes("VmHWM");
            peak = top - stepStart;
            wholePeak = std::max(wholePeak, top);
        };
        startStep();
        const long before = stepStart;
        const std::u16string text = lumetra::readScriptDocument(file);
        endStep(peaks.read);
        startStep();
        const auto language = lumetra::dominantLanguage(text);
        endStep(peaks.language);
        startStep();
        const lumetra::ProjectSettings settings;
        const auto titles = lumetra::makeTitles(text, lumetra::deviceMeasureContext(settings.device, settings.style,
                                                                                    lumetra::Preferences::defaultMinLetterWidthPx));
        endStep(peaks.titles);
        startStep();
        const auto paragraphs = lumetra::reviewParagraphs(text);
        endStep(peaks.review);
        benchmark::DoNotOptimize(language);
        benchmark::DoNotOptimize(titles.data());
        benchmark::DoNotOptimize(paragraphs.data());
        peaks.whole = wholePeak - before;
        const bool sent = ::write(answer[1], &peaks, sizeof peaks) == sizeof peaks;
        ::_exit(sent ? 0 : 1);
    }
    ::close(answer[1]);
    Peaks peaks;
    if (child < 0 || ::read(answer[0], &peaks, sizeof peaks) != sizeof peaks) peaks = {};
    ::close(answer[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return peaks;
}

void BM_ImportPeakMemoryPerMegabyte(benchmark::State& state)
{
    const fs::path file = scriptFile(int(state.range(0)));
    const double textMegabytes = double(fs::file_size(file)) / double(1 << 20);
    Peaks peaks;
    for (auto _ : state) {
        peaks = importPeaks(file);
        if (peaks.whole < 0) state.SkipWithError("the import's child failed");
    }
    fs::remove(file);
    const auto perTextMegabyte = [&](long kilobytes) { return double(kilobytes) / 1024.0 / textMegabytes; };
    state.counters["textMB"] = textMegabytes;
    state.counters["peakMB"] = double(peaks.whole) / 1024.0;
    state.counters["peakMBperTextMB"] = perTextMegabyte(peaks.whole);
    // Each step's own peak per megabyte, to see where the memory goes.
    state.counters["readPerMB"] = perTextMegabyte(peaks.read);
    state.counters["languagePerMB"] = perTextMegabyte(peaks.language);
    state.counters["titlesPerMB"] = perTextMegabyte(peaks.titles);
    state.counters["reviewPerMB"] = perTextMegabyte(peaks.review);
    state.counters["readSeconds"] = peaks.seconds[0];
    state.counters["languageSeconds"] = peaks.seconds[1];
    state.counters["titlesSeconds"] = peaks.seconds[2];
    state.counters["reviewSeconds"] = peaks.seconds[3];
}
BENCHMARK(BM_ImportPeakMemoryPerMegabyte)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
