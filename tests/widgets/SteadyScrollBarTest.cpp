/*
 * Checks that the scroll bar repaints exactly when a change alters its pixels. Each case starts
 * from the same settled bar, applies one change and compares three things: the bar's look, the
 * number of paint events, and the screen before and after a forced repaint.
 */
#include "app/widgets/SteadyScrollBar.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QScreen>

namespace lumetra {
namespace {

class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    // The filter sees each event before the widget does. It must return false, or the widget would
    // never paint.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// What the window shows, from the screen.
QImage shown(QWidget& widget)
{
    // Taken from the screen because rendering the widget anew would hide a repaint that was left
    // out.
    return widget.screen()->grabWindow(widget.winId()).toImage();
}

// The bar of a long list: whatever the change, it is drawn again exactly when its pixels would
// differ, and what it shows is what a bar set to the same numbers from scratch shows.
TEST(SteadyScrollBar, IsDrawnAgainOnlyWhenItWouldLookDifferent)
{
    struct Case {
        const char* name;
        std::function<void(QScrollBar&)> change;
        bool looksDifferent;
    };
    const std::vector<Case> cases{
        {"scrolled by a row of thousands", [](QScrollBar& b) { b.setValue(b.value() + 30); }, false},
        {"scrolled by a page of rows", [](QScrollBar& b) { b.setValue(b.value() + 40000); }, true},
        {"range grown by a row", [](QScrollBar& b) { b.setMaximum(b.maximum() + 2); }, false},
        {"range halved", [](QScrollBar& b) { b.setMaximum(b.maximum() / 2); }, true},
        {"steps changed", [](QScrollBar& b) { b.setPageStep(b.pageStep() + 1); }, false},
        {"to the end", [](QScrollBar& b) { b.setValue(b.maximum()); }, true},
        {"to the start", [](QScrollBar& b) { b.setValue(b.minimum()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SteadyScrollBar bar(Qt::Vertical);
        // With 300000 values on 600 pixels, one pixel stands for about 500. A step of 30 is a
        // small part of a pixel, while 40000 moves the slider by up to 80.
        bar.setRange(0, 300000);
        bar.setPageStep(600);
        bar.setValue(150000);
        bar.resize(16, 600);
        PaintCount count(&bar);
        bar.show();
        ASSERT_TRUE(testing::waitUntil([&] { return count.paints > 0; }, 2000));
        QCoreApplication::processEvents();
        const SteadyScrollBar::Look before = bar.look();
        // Reset only after the paints of the first showing are through, so that just the change is
        // counted.
        count.paints = 0;
        c.change(bar);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar.look() != before, c.looksDifferent);
        EXPECT_EQ(count.paints > 0, c.looksDifferent);

        // Must be grabbed before repaint(), which would replace any outdated pixels.
        const QImage now = shown(bar);
        bar.repaint();
        const QImage whole = shown(bar);
        ASSERT_FALSE(whole.isNull());
        EXPECT_TRUE(now == whole) << "the bar shows other pixels than a whole repaint draws";
    }
}

} // namespace
} // namespace lumetra
