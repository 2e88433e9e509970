/*
 * Drives the Area settings tab as an operator would, with drags, keys and typed pixels, and
 * follows each change to its destination. The canvases and fields change the OutputManager's
 * geometry, which goes to the app-wide store when there is no owner and to the owner's project
 * when there is one. Geometry is kept as fractions of the display while the fields show pixels, so
 * many expectations are a fraction times 1920 or 1080. Showing the tab starts the adjustment and
 * hiding it ends it, which is why the tests work on a shown tab.
 */
#include "tests/support/OutputFakes.h"

#include "app/output/GeometryCanvases.h"
#include "app/output/OutputGeometryStore.h"
#include "app/output/OutputSurface.h"
#include "app/output/OutputView.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"
#include "app/settings/AreaCanvas.h"
#include "app/settings/AreaSettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <memory>

namespace lumetra {
namespace {

using namespace lumetra::testing;

// A drag with the left button as the operator makes it: press, one move, release.
void drag(QWidget* widget, QPointF from, QPointF to)
{
    // Each event carries the button that changed and the buttons held afterwards: a move has no
    // changed button but the left one still down, and a release has none left. sendEvent()
    // delivers at once, so callers can check the result as soon as drag() returns.
    QMouseEvent press(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Sends a press without a release straight to the widget, whichever widget has the focus.
void key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
}

// OutputRig supplies the fake displays, the geometry store and the manager that the tab works on.
class AreaSettingsTest : public ::testing::Test, protected testing::OutputRig {
protected:
    ConnectedDisplay projector = display("2-2-2", 1440);

    void SetUp() override { displays.list = {laptop, projector}; }

    // Set displays.list and the owner before calling this if the tab should open with them. The
    // caller owns the tab, and the fixed size gives the canvases room to be laid out before a test
    // measures them.
    std::unique_ptr<AreaSettings> shownTab()
    {
        auto tab = std::make_unique<AreaSettings>(*manager);
        tab->resize(640, 600);
        tab->show();
        QApplication::processEvents();
        return tab;
    }

    // Reads the values in a fixed order: x, y, width, height, then the mask edges in the order of
    // allMaskEdges. One comparison thus covers the area and all the masks.
    std::vector<long long> fields(AreaSettings& tab)
    {
        std::vector<long long> values;
        for (AreaField f : {AreaField::x, AreaField::y, AreaField::width, AreaField::height})
            values.push_back(tab.areaField(f)->value());
        for (MaskEdge e : allMaskEdges) values.push_back(tab.maskField(e)->value());
        return values;
    }
};

TEST_F(AreaSettingsTest, ADragOnTheCornerCanvasReachesTheTitlesDisplay)
{
    const auto tab = shownTab();
    EXPECT_EQ(manager->adjustMode(), AdjustMode::area) << "adjusting while the tab is shown";
    EXPECT_EQ(tab->sizeHeader(), "“Display 2-2-2”, 1920 × 1080 px");
    auto* titles = qobject_cast<OutputView*>(manager->titlesWindow());
    ASSERT_TRUE(titles) << "the sample is up on the titles display without a project";

    tab->setMode(AdjustMode::corners);
    EXPECT_EQ(manager->adjustMode(), AdjustMode::corners);
    auto* canvas = qobject_cast<CornerCanvas*>(tab->canvas());
    ASSERT_TRUE(canvas);
    EXPECT_NEAR(double(canvas->width()) / canvas->height(), 16.0 / 9, 0.02) << "the display's shape";
    EXPECT_FALSE(tab->resetCornersButton()->isEnabled());

    // Corner 0 starts at 0, 0, so a drag over a tenth of the width and a fifth of the height ends
    // at 0.1, 0.2. The tolerance allows for the canvas being much smaller than the display.
    drag(canvas, canvas->handleCentre(0), canvas->handleCentre(0) + QPointF(canvas->width() * 0.1, canvas->height() * 0.2));
    const OutputGeometry g = manager->currentGeometry();
    EXPECT_NEAR(g.corners[0].x, 0.1, 0.01);
    EXPECT_NEAR(g.corners[0].y, 0.2, 0.01);
    EXPECT_EQ(geometry.geometry(), g) << "kept app-wide";
    EXPECT_EQ(titles->surface().content().geometry, g) << "the titles display shows it at once";
    EXPECT_EQ(titles->surface().content().guide, AdjustMode::corners);
    EXPECT_TRUE(tab->resetCornersButton()->isEnabled());

    // The drag gave the canvas the keyboard: Tab selects the next corner, arrows move it.
    key(canvas, Qt::Key_Tab);
    EXPECT_EQ(canvas->selected(), 1);
    // With Shift an arrow key moves the corner by 10 display pixels, not canvas pixels: the
    // right-hand corner goes from 1 to 1 - 10/1920, about 0.9948.
    key(canvas, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(manager->currentGeometry().corners[1].x, 1 - 10.0 / 1920);

    tab->resetCornersButton()->click();
    EXPECT_TRUE(isUnitSquare(manager->currentGeometry().corners));
    EXPECT_FALSE(tab->resetCornersButton()->isEnabled());

    // Another mode makes its canvas afresh: back in Corners the top-left corner is selected again.
    tab->setMode(AdjustMode::area);
    tab->setMode(AdjustMode::corners);
    // The canvas is fetched again because the earlier pointer belongs to a canvas that the mode
    // changes have replaced. Corner 1 was selected before, so 0 shows that the selection did not
    // carry over.
    EXPECT_EQ(qobject_cast<CornerCanvas*>(tab->canvas())->selected(), 0);

    tab->hide();
    EXPECT_FALSE(manager->adjustMode()) << "nothing adjusted once the tab is gone";
    EXPECT_FALSE(manager->titlesWindow());
    tab->show();
    EXPECT_EQ(manager->adjustMode(), AdjustMode::corners) << "the mode shown";
}

TEST_F(AreaSettingsTest, AreaAndMaskCanvasesDragThroughTheManagerIntoTheOwnersProject)
{
    ShowController controller;
    int saves = 0;
    // Counts the writes to the project, so that the end of the test can tell one save from a save
    // for each mouse move or drag.
    controller.setSaveGeometry([&](const OutputGeometry&) { ++saves; });
    manager->setOwner(&controller);
    const auto tab = shownTab();
    EXPECT_EQ(tab->savingNote(),
              "Saved in the project that drives the titles display, so that it works the same on another computer.");

    auto* area = qobject_cast<AreaCanvas*>(tab->canvas());
    ASSERT_TRUE(area);
    // The right handle dragged half-way in: the area ends at the centre, where it snaps.
    const QRectF handle = area->handleRect(AreaHandle::right);
    // The handle goes from 1 to about 0.51, which unsnapped would be some 979 pixels. Snapping
    // makes it exactly 0.5, hence the exact comparisons and the width of 960.
    drag(area, handle.center(), handle.center() - QPointF(area->width() * 0.49, 0));
    ASSERT_TRUE(controller.geometry());
    EXPECT_EQ(controller.geometry()->area, (GeometryRect{0, 0, 0.5, 1}));
    EXPECT_EQ(fields(*tab), (std::vector<long long>{0, 0, 960, 1080, 0, 0, 0, 0}));

    tab->setMode(AdjustMode::masks);
    // Each mode has its own canvas type, so the canvas must be asked for again after setMode().
    auto* masks = qobject_cast<MaskCanvas*>(tab->canvas());
    ASSERT_TRUE(masks);
    const QRectF top = masks->handleRect(MaskEdge::top);
    drag(masks, top.center(), top.center() + QPointF(0, masks->height() * 0.25));
    EXPECT_NEAR(controller.geometry()->maskTop, 0.25, 0.01);
    EXPECT_EQ(controller.geometry()->area, (GeometryRect{0, 0, 0.5, 1})) << "the area stays";

    // Writes out what is still pending. Both the area drag and the mask drag are in that single
    // save.
    manager->flushGeometry();
    EXPECT_EQ(saves, 1) << "the whole adjustment written to the project once";
}

TEST_F(AreaSettingsTest, TypedPixelsAndResets)
{
    const auto tab = shownTab();
    EXPECT_EQ(fields(*tab), (std::vector<long long>{0, 0, 1920, 1080, 0, 0, 0, 0}));

    // The narrowest area is a tenth of the display, so 100 is raised to 192 of 1920 pixels.
    tab->areaField(AreaField::width)->setValue(100);
    EXPECT_EQ(tab->areaField(AreaField::width)->value(), 192) << "a tenth at least";
    // The width is still 192, so the furthest left edge that keeps the area on the display is 1920
    // - 192 = 1728.
    tab->areaField(AreaField::x)->setValue(5000);
    EXPECT_EQ(tab->areaField(AreaField::x)->value(), 1728) << "pushed back inside";

    tab->setMode(AdjustMode::masks);
    // A mask band stops at 0.45 of the height, so 600 becomes 486 of 1080 pixels. Two such bands
    // together cover 0.9 and still leave a strip of picture between them.
    tab->maskField(MaskEdge::top)->setValue(600);
    EXPECT_EQ(tab->maskField(MaskEdge::top)->value(), 486);
    tab->maskField(MaskEdge::bottom)->setValue(486);
    EXPECT_EQ(manager->currentGeometry().maskBottom, 0.45) << "the fields allow two deep bands";

    // Copied after the area and masks were changed, so that all three parts differ from their
    // defaults and each reset can be seen to leave the others alone.
    OutputGeometry withCorners = manager->currentGeometry();
    withCorners.corners[2] = {0.9, 0.95};
    manager->setGeometry(withCorners);
    tab->removeMasksButton()->click();
    EXPECT_EQ(manager->currentGeometry().maskTop, 0);
    EXPECT_EQ(manager->currentGeometry().corners, withCorners.corners) << "the corners stay";
    EXPECT_EQ(manager->currentGeometry().area, withCorners.area) << "the area stays";
    tab->resetAreaButton()->click();
    EXPECT_EQ(manager->currentGeometry().area, (GeometryRect{0, 0, 1, 1}));
    EXPECT_EQ(manager->currentGeometry().corners, withCorners.corners);
}

TEST_F(AreaSettingsTest, WithoutTitlesDisplayOrProjectTheDefaultDevice)
{
    // Replaces the list from SetUp() before the tab exists. The laptop alone offers no titles
    // display, so the canvas takes its shape from the 1920 x 1080 of the project device.
    displays.list = {laptop};
    const auto tab = shownTab();
    EXPECT_EQ(tab->sizeHeader(), "No titles display: 1920 × 1080 px (project device)");
    EXPECT_EQ(tab->savingNote(), "No project is open: these settings are the starting point for new projects.");
    EXPECT_NEAR(double(tab->canvas()->width()) / tab->canvas()->height(), 16.0 / 9, 0.02);
}

} // namespace
} // namespace lumetra
