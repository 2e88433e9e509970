// Peak memory of Import Script, over the size of the text file: the whole job as the app runs it.
// The worker reads the file, recognises its language, makes the titles and counts the paragraphs to
// check (readImportedScript); the window then puts what was read into its project, which makes
// every added language's titles again (applyImportedScript). Each run happens in a child process
// whose peak resident size is reset first, so that the figure is the import's alone. It must stay
// flat as the text grows and at most 10 times the text's size.

#include "bench/support/ImportPlays.h"

#include "app/document/Project.h"
#include "app/document/ScriptImport.h"
#include "app/platform/Preferences.h"
#include "engine/Text.h"
#include "engine/fonts/Fonts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include "bench/support/ProcStatus.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using lumetra::bench::statusKilobytes;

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

// Peaks in kilobytes above what the process held before the import: the whole job's, then the
// worker's and the window's step each above what the process held when the step began.
struct Peaks {
    long whole = -1;
    long read = 0, apply = 0;
    double seconds[2] = {};
    long titles = 0;
};

// The project the script is imported into: a new one, or one whose added language has the same
// play as its script, so that the import makes that language's titles again.
lumetra::Project targetProject(bool withLanguage, const fs::path& file)
{
    lumetra::Project project;
    if (withLanguage) {
        lumetra::TitleLanguage language;
        language.code = u"fr";
        language.scriptText = lumetra::readScriptText(file, u"play.txt");
        project.languages = std::vector<lumetra::TitleLanguage>{std::move(language)};
    }
    return project;
}

Peaks importPeaks(const fs::path& file, bool withLanguage)
{
    int answer[2];
    if (::pipe(answer) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        Peaks peaks;
        const lumetra::ProjectSettings& settings = lumetra::ProjectSettings::defaultSettings();
        const auto measure = lumetra::deviceMeasureContext(settings.device, settings.style,
                                                           lumetra::Preferences::defaultMinLetterWidthPx);
        lumetra::Project project = targetProject(withLanguage, file);
        long wholePeak = 0;
        long stepStart = 0;
        std::chrono::steady_clock::time_point clock;
        int step = 0;
        // Start the peak afresh at what the process holds now.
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
        // Without the app's cap on titles, which a 20 MB play passes: the figure is the engine's
        // whole job, never a refusal's.
        lumetra::ImportedScript script =
            lumetra::readImportedScript(file, u"play.txt", measure, std::numeric_limits<size_t>::max());
        endStep(peaks.read);
        startStep();
        lumetra::applyImportedScript(project, std::move(script), u"play.txt", lumetra::OutputGeometry(), measure);
        endStep(peaks.apply);
        benchmark::DoNotOptimize(project.titles);
        peaks.titles = long(project.titles.size());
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

// Arguments: megabytes of text, and 1 to import into a project with an added language.
void BM_ImportPeakMemory(benchmark::State& state)
{
    const fs::path file = scriptFile(int(state.range(0)));
    const double textMegabytes = double(fs::file_size(file)) / double(1 << 20);
    Peaks peaks;
    for (auto _ : state) {
        peaks = importPeaks(file, state.range(1) != 0);
        if (peaks.whole < 0) state.SkipWithError("the import's child failed");
    }
    fs::remove(file);
    const auto perTextMegabyte = [&](long kilobytes) { return double(kilobytes) / 1024.0 / textMegabytes; };
    state.counters["textMB"] = textMegabytes;
    state.counters["peakMB"] = double(peaks.whole) / 1024.0;
    // The goal: at most 10.
    state.counters["peakOverText"] = perTextMegabyte(peaks.whole);
    // Each step's own peak per megabyte, to see where the memory goes.
    state.counters["readPerMB"] = perTextMegabyte(peaks.read);
    state.counters["applyPerMB"] = perTextMegabyte(peaks.apply);
    state.counters["readSeconds"] = peaks.seconds[0];
    state.counters["applySeconds"] = peaks.seconds[1];
    state.counters["titles"] = double(peaks.titles);
}
BENCHMARK(BM_ImportPeakMemory)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
