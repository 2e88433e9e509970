// The titles display's painting on its own, in this process on Qt's offscreen platform: a warped
// two-line title at 1920 x 1080 painted into an image, its outlines filled under the warp or through
// the title's image drawn ahead, and a new live title through the output manager until the titles
// window has repainted it. None of these is GO as the audience meets it (no X server, no key, no
// Show screen): bench_go times that, through the real binary.

#include "app/output/OutputGeometryStore.h"
#include "app/output/OutputManager.h"
#include "app/output/OutputSurface.h"
#include "app/output/OutputView.h"
#include "app/output/KeepAwake.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"
#include "bench/support/Application.h"
#include "bench/support/OutputStandIns.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>


namespace {

using namespace lumetra;

OutputSurfaceContent warpedTitle()
{
    OutputSurfaceContent content;
    content.lines = {u"I have of late, but wherefore I know not,", u"lost all my mirth, forgone all custom."};
    content.geometry.area = {0.05, 0.6, 0.9, 0.35};
    content.geometry.corners = {{0.04, 0.02}, {0.97, 0}, {1, 1}, {0, 0.97}};
    content.geometry.maskBottom = 0.03;
    return content;
}

void BM_PaintWarpedTitle(benchmark::State& state)
{
    bench::ensureApplication();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const OutputSurfaceContent content = warpedTitle();
    for (auto _ : state) {
        QPainter painter(&image);
        paintOutputSurface(painter, QSizeF(1920, 1080), content);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintWarpedTitle)->Unit(benchmark::kMillisecond);

// The same through the image of the title, drawn once ahead.
void BM_PaintWarpedTitleFromImage(benchmark::State& state)
{
    bench::ensureApplication();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const OutputSurfaceContent content = warpedTitle();
    TitleImages images;
    for (auto _ : state) {
        QPainter painter(&image);
        paintOutputSurface(painter, QSizeF(1920, 1080), content, &images);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["images_made"] = images.made();
}
BENCHMARK(BM_PaintWarpedTitleFromImage)->Unit(benchmark::kMillisecond);

// A new live title through the owner (the title goes live, the playhead moves to the next one),
// until the titles window, offscreen, has repainted the warped title at 1920 x 1080: the painting
// part of a GO, without the key, the Show screen or the X server. The pause between two cues, when
// the next title is drawn ahead, is not timed.
void BM_LiveTitleRepaintOffscreen(benchmark::State& state)
{
    bench::ensureApplication();
    QTemporaryDir dir;
    Preferences store(dir.filePath("preferences.json").toStdString());
    QtPreferences preferences(store);
    OutputGeometryStore geometry(store);
    bench::NoDisplays displays;
    displays.main = {"1-1-1", 0, "Main", 1440, 900, true, true, QRect(0, 0, 1440, 900)};
    displays.titles = {"2-2-2", 0, "Projector", 1920, 1080, false, false, QRect(1440, 0, 1920, 1080)};
    bench::NoKeepAwake keepAwake;
    bench::NoQuestion question;
    OutputManager manager(preferences, geometry, displays, keepAwake, question);
    manager.start();

    ShowController controller{&manager};
    std::vector<TitleItem> titles;
    for (int i = 0; i < 1000; ++i) {
        TitleItem t;
        t.id = Uuid::generate();
        t.lines = {u"Line " + std::u16string(1, char16_t(u'A' + i % 26)) + u" of a title that is long enough",
                   u"and its second line, a little shorter"};
        titles.push_back(t);
    }
    controller.setTitles(titles);
    controller.setGeometry(warpedTitle().geometry);
    manager.setOwner(&controller);
    controller.setEditing(false);
    controller.setPlayheadID(titles[0].id);
    auto* window = qobject_cast<OutputView*>(manager.titlesWindow());
    if (!window || window->size() != QSize(1920, 1080)) {
        state.SkipWithError("no titles window of 1920 x 1080");
        return;
    }
    QCoreApplication::processEvents();
    size_t i = 0;
    for (auto _ : state) {
        const size_t live = i++ % titles.size();
        controller.go(titles[live].id);
        controller.setPlayheadID(titles[(live + 1) % titles.size()].id);
        window->repaint();
        state.PauseTiming();
        QCoreApplication::processEvents(); // the wait for the next cue
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LiveTitleRepaintOffscreen)->Unit(benchmark::kMillisecond);

} // namespace
