#include "app/output/LiveNextLayout.h"
#include "app/output/OutputManager.h"
#include "app/output/PreviewPanel.h"
#include "app/output/ShowProgress.h"
#include "app/output/ShowRow.h"
#include "app/output/ShowScreen.h"
#include "app/output/TitleText.h"
#include "app/widgets/TitleLook.h"

#include "tests/support/ShowTitles.h"
#include "tests/support/OutputFakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>
#include <QLabel>
#include <QPushButton>
#include <QBackingStore>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <map>
#include <set>

namespace lumetra {
namespace {

class ShowScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        titles = testing::showTitles(4);
        controller.setTitles(titles);
        controller.setEditing(false);
        screen = makeScreen(controller);
        QApplication::setActiveWindow(screen.get());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        screen.reset();
    }
    static std::unique_ptr<ShowScreen> makeScreen(ShowController& c)
    {
        auto made = std::make_unique<ShowScreen>(
            c, ShowRules::Playhead{[&c] { return c.playheadID(); }, [&c](std::optional<Uuid> id) { c.setPlayheadID(id); }},
            true);
        made->resize(1000, 700);
        made->show();
        return made;
    }
    QString labelText(const char* name) const
    {
        auto* box = screen->findChild<QWidget*>(QString::fromLatin1(name));
        if (!box || box->isHidden()) return {};
        return box->findChildren<QLabel*>().back()->text();
    }
    testing::OutputRig rig;
    std::vector<TitleItem> titles;
    ShowController controller{rig.manager.get()};
    std::unique_ptr<ShowScreen> screen;
};

TEST_F(ShowScreenTest, KeysInTheListRunTheShowAndNoButtonTakesTheFocus)
{
    for (auto* button : screen->findChildren<QPushButton*>()) EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    ShowList* list = screen->list();
    EXPECT_TRUE(list->hasFocus()) << "the list takes the focus when first shown";

    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(controller.liveID(), titles[0].id) << "Space in the list means GO";
    EXPECT_EQ(controller.playheadID(), titles[1].id);
    EXPECT_EQ(rig.manager->owner(), &controller);

    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(controller.playheadID(), titles[3].id);
    auto* back = screen->findChild<QPushButton*>(QStringLiteral("backToLive"));
    EXPECT_TRUE(back->isEnabled());
    QTest::keyClick(list, Qt::Key_L);
    EXPECT_EQ(controller.playheadID(), titles[1].id) << "l: back to live";
    EXPECT_FALSE(back->isEnabled());

    QTest::keyClick(list, Qt::Key_B);
    EXPECT_TRUE(controller.blackout());
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("blackout"))->text(), QStringLiteral("Restore"));
    EXPECT_EQ(screen->livePanel()->role(), PreviewPanel::Role::blackout);
    EXPECT_TRUE(screen->livePanel()->lines().empty());
    QTest::keyClick(list, Qt::Key_B);
    EXPECT_FALSE(controller.blackout());
    EXPECT_EQ(screen->livePanel()->lines(), titles[0].lines);
    EXPECT_EQ(screen->nextPanel()->lines(), titles[1].lines);
    EXPECT_TRUE(list->hasFocus());
}

// A key held down sends one press and then repeats; only the playhead's arrows step on with them.
TEST_F(ShowScreenTest, AHeldKeyIsOnePressExceptForTheArrows)
{
    ShowList* list = screen->list();
    const auto hold = [list](Qt::Key key, const QString& text, int repeats) {
        QTest::simulateEvent(list, true, key, Qt::NoModifier, text, false);
        for (int i = 0; i < repeats; ++i) QTest::simulateEvent(list, true, key, Qt::NoModifier, text, true);
        QTest::simulateEvent(list, false, key, Qt::NoModifier, text, false);
    };
    hold(Qt::Key_Space, QStringLiteral(" "), 5);
    EXPECT_EQ(controller.liveID(), titles[0].id) << "one GO, not a run through the play";
    EXPECT_EQ(controller.playheadID(), titles[1].id);
    hold(Qt::Key_B, QStringLiteral("b"), 3);
    EXPECT_TRUE(controller.blackout()) << "one blackout, no flicker";
    hold(Qt::Key_B, QStringLiteral("b"), 0);
    EXPECT_FALSE(controller.blackout());
    hold(Qt::Key_Down, {}, 1);
    EXPECT_EQ(controller.playheadID(), titles[3].id) << "the arrows repeat";
    hold(Qt::Key_L, QStringLiteral("l"), 2);
    EXPECT_EQ(controller.playheadID(), titles[1].id);
    EXPECT_EQ(controller.liveID(), titles[0].id);
}

// Rows once cut their text mid-word ("Before we proceed any fur").
TEST_F(ShowScreenTest, RowsWrapTheirTextToTheListsWidth)
{
    std::vector<TitleItem> changed = titles;
    changed[1].lines = {u"Before we proceed any further, hear me speak: the wind is up, the ships are ready and "
                        u"the town is waiting at the harbour for the word of the council"};
    controller.setTitles(changed);
    ShowList* list = screen->list();
    const auto rowHeight = [list](int row) {
        QApplication::processEvents();
        return list->visualRect(list->model()->index(row, 0)).height();
    };
    screen->resize(700, 700);
    const int line = QFontMetrics(titleFont(list->font())).lineSpacing();
    const int narrow = rowHeight(1);
    EXPECT_GE(narrow, rowHeight(0) + 2 * line) << "three lines or more at 700 pixels";
    screen->resize(1600, 700);
    EXPECT_LT(rowHeight(1), narrow) << "fewer lines in a wider list";
}

// GO repaints the rows it changes and measures no row's text again: a list that laid every row out
// on each GO would take longer the longer the play.
TEST_F(ShowScreenTest, GoMeasuresNoRowsAgain)
{
    struct CountingDelegate : ShowRowDelegate {
        using ShowRowDelegate::ShowRowDelegate;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
        {
            ++measured;
            return ShowRowDelegate::sizeHint(option, index);
        }
        mutable int measured = 0;
    };
    const int count = 2000;
    controller.setTitles(testing::showTitles(count));
    ShowList* list = screen->list();
    auto* delegate = new CountingDelegate(screen->view(), list);
    list->setItemDelegate(delegate);
    const auto settle = [] {
        for (int i = 0; i < 50; ++i) QApplication::processEvents();
    };
    settle();
    ASSERT_GE(delegate->measured, count) << "the first layout measures every row";

    delegate->measured = 0;
    for (int go = 0; go < 3; ++go) {
        QTest::keyClick(list, Qt::Key_Space);
        settle();
    }
    EXPECT_EQ(screen->view().liveIndex(), std::optional<size_t>(2));
    EXPECT_LT(delegate->measured, count / 4) << "only the rows in view, to paint them";

    // Painted again, a row shows the text it laid out before.
    const int laidOut = delegate->layoutsMade();
    ASSERT_GT(laidOut, 0);
    list->viewport()->repaint();
    for (int go = 0; go < 3; ++go) {
        QTest::keyClick(list, Qt::Key_Space);
        settle();
    }
    EXPECT_LE(delegate->layoutsMade() - laidOut, 6) << "only the rows the scroll brought into view";
    EXPECT_EQ(delegate->numbersShaped(), 0) << "numbers are set from their font's digits";
}

// A scroll step repaints only the strip it uncovered, and a row leaves out what lies wholly
// outside it: every strip, however thin, shows the pixels of the whole list painted at once.
TEST_F(ShowScreenTest, AStripOfTheListShowsWhatTheWholeListShows)
{
    std::vector<TitleItem> rows;
    for (int i = 0; i < 12; ++i) {
        TitleItem item = testing::showTitles(1)[0];
        item.lines = PackedLines({u"A first line of a title, long enough to wrap in a narrow list of titles",
                                  std::u16string(i % 3 ? u"and its second line" : u"")});
        if (i % 4 == 1) item.who = SharedText(std::u16string());
        rows.push_back(std::move(item));
    }
    controller.setTitles(rows);
    screen->resize(700, 700);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    QWidget* viewport = screen->list()->viewport();
    const auto drawn = [&](const QRegion& region) {
        QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        viewport->render(&image, region.boundingRect().topLeft(), region);
        return image;
    };
    const QImage whole = drawn(viewport->rect());
    for (const int height : {1, 3, 9, 17, 27})
        for (int y = 0; y + height <= viewport->height(); y += 5) {
            const QRect strip(0, y, viewport->width(), height);
            ASSERT_EQ(drawn(strip).copy(strip), whole.copy(strip)) << height << " at " << y;
        }
}

// A GO scrolls the playhead's row to the middle in steps, each repainting the strip it uncovered:
// the rows a strip cuts through are copied from a picture of them drawn once, so a GO draws only
// the rows it marks and those coming into view, and at every step the window shows what drawing
// the list, its scroll bar included, now shows.
TEST_F(ShowScreenTest, AScrollStepCopiesTheRowsItUncoversAsDrawingThemShowsThem)
{
    std::vector<TitleItem> rows = testing::showTitles(60);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i % 5 == 1) rows[i].who = SharedText(std::u16string());
        if (i % 7 == 3) rows[i].lines = PackedLines({u"A first line long enough to wrap in the list's narrow column of text",
                                                      std::u16string(u"and a second one")});
        if (i % 11 == 6) rows[i].lines = PackedLines(std::vector<std::u16string>{});
    }
    controller.setTitles(rows);
    screen->resize(700, 700);
    ShowList* list = screen->list();
    auto* delegate = dynamic_cast<const ShowRowDelegate*>(list->itemDelegate());
    ASSERT_TRUE(delegate);
    QWidget* viewport = list->viewport();
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
    };
    const auto shown = [&] {
        const auto* store = static_cast<const QImage*>(screen->backingStore()->paintDevice());
        const QRect area(list->mapTo(screen.get(), QPoint(0, 0)), list->size());
        return store->copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // Drawn now, row by row: no row's picture is used for an image that is not premultiplied.
    const auto drawnNow = [&] {
        QImage image(list->size(), QImage::Format_ARGB32);
        list->render(&image);
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto inView = [&] {
        std::set<int> seen;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->visualRect(list->model()->index(row, 0)).intersects(viewport->rect())) seen.insert(row);
        return seen;
    };
    settle();

    int steps = 0;
    for (int go = 0; go < 16; ++go) {
        SCOPED_TRACE(go);
        const std::set<int> before = inView();
        // Rows the screen drew, leaving out those drawn here to compare.
        int drawn = 0;
        const auto run = [&](const std::function<void()>& action) {
            const int from = delegate->rowsDrawn();
            action();
            drawn += delegate->rowsDrawn() - from;
        };
        run([&] { QTest::keyClick(list, Qt::Key_Space); });
        QElapsedTimer clock;
        clock.start();
        const int start = list->verticalScrollBar()->value();
        int value = start, moves = 0;
        while (clock.elapsed() < 300) {
            run([] { QApplication::processEvents(); });
            if (list->verticalScrollBar()->value() == value) continue;
            value = list->verticalScrollBar()->value();
            ++moves;
            ASSERT_EQ(shown(), drawnNow()) << "at scroll position " << value;
        }
        ASSERT_EQ(shown(), drawnNow());
        steps += moves;
        // A scroll of under 62 pixels is on its target at 0.12 s: no fifth step.
        if (std::abs(value - start) < 62) {
            EXPECT_LE(moves, 4) << value - start << " pixels";
        }
        std::set<int> entered = inView();
        for (int row : before) entered.erase(row);
        // The rows whose live or playhead mark changed, and those the scroll brought into view.
        EXPECT_LE(drawn, 3 + int(entered.size()));
    }
    EXPECT_GE(steps, 20) << "the list scrolled in steps";
}

// While the list's background is one solid colour the rows lay it down themselves and the viewport
// is not filled first: every pixel of the list, under rows, under the margin and below a short
// list, is what the viewport's own fill and the rows put down, whatever the window held there.
TEST_F(ShowScreenTest, TheRowsLayDownTheBackgroundTheViewportWouldFill)
{
    ShowList* list = screen->list();
    QWidget* viewport = list->viewport();
    QLinearGradient gradient(0, 0, 0, 400);
    gradient.setColorAt(0, QColor(20, 20, 60));
    gradient.setColorAt(1, QColor(60, 20, 20));
    const auto settle = [] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 250) QApplication::processEvents();
    };
    for (const int count : {1, 60})
        for (const QBrush& brush : {QBrush(QColor(30, 60, 90)), QBrush(gradient)}) {
            SCOPED_TRACE(::testing::Message() << count << " titles, " << (brush.gradient() ? "gradient" : "solid"));
            controller.setTitles(testing::showTitles(count));
            QPalette colours = list->palette();
            colours.setBrush(QPalette::Base, brush);
            list->setPalette(colours);
            const bool solid = !brush.gradient();
            EXPECT_EQ(viewport->testAttribute(Qt::WA_OpaquePaintEvent), solid);
            settle();
            QTest::keyClick(list, Qt::Key_Space);
            QTest::keyClick(list, Qt::Key_Space);
            settle();
            // Whatever the window held there before.
            auto* store = static_cast<QImage*>(screen->backingStore()->paintDevice());
            const QRect area(viewport->mapTo(screen.get(), QPoint(0, 0)), viewport->size());
            {
                QPainter poison(store);
                poison.fillRect(area, Qt::red);
            }
            viewport->repaint();
            const QImage shown = store->copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            viewport->setAttribute(Qt::WA_OpaquePaintEvent, false);
            QImage filled(screen->size(), QImage::Format_ARGB32_Premultiplied);
            filled.fill(Qt::red);
            screen->render(&filled);
            viewport->setAttribute(Qt::WA_OpaquePaintEvent, solid);
            EXPECT_EQ(shown, filled.copy(area));
        }
}

// The scroll to the playhead's row eases out over 0.15 s onto the nearest pixel of the curve, so a
// scroll of a row or so lands on its target a step early (the last step would move no pixel) and
// a long one keeps every step; both end exactly on the target, never past it.
TEST(ShowScroll, TheStepsFollowTheEaseOutToTheTarget)
{
    struct Case {
        int from, to;
        std::vector<int> at30msSteps; // at 30, 60, 90, 120 and 150 ms
    };
    for (const Case& c : std::vector<Case>{{0, 56, {27, 44, 52, 56, 56}},
                                           {100, 44, {73, 56, 48, 44, 44}},
                                           {0, 400, {195, 314, 374, 397, 400}},
                                           {3000, 2400, {2707, 2530, 2438, 2405, 2400}},
                                           {10, 10, {10, 10, 10, 10, 10}}}) {
        SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
        std::vector<int> steps;
        for (int ms = 30; ms <= 150; ms += 30) steps.push_back(playheadScrollPosition(c.from, c.to, ms));
        EXPECT_EQ(steps, c.at30msSteps);
        EXPECT_EQ(playheadScrollPosition(c.from, c.to, 0), c.from);
        for (int ms = 0; ms < 150; ms += 7)
            EXPECT_EQ(playheadScrollPosition(c.from, c.to, ms),
                      c.from + std::lround((c.to - c.from) * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(ms / 150.0)))
                << ms;
        EXPECT_EQ(playheadScrollPosition(c.from, c.to, 1000), c.to);
        int last = c.from;
        for (int ms = 0; ms <= 160; ++ms) {
            const int position = playheadScrollPosition(c.from, c.to, ms);
            EXPECT_LE(std::abs(position - last) + std::abs(c.to - position), std::abs(c.to - last)) << ms;
            last = position;
        }
    }
}

// A row keeps its laid-out text only while the text, the font and the width stay: after a change
// it paints what a list made afresh paints.
TEST_F(ShowScreenTest, ARowPaintsItsNewTextAfterAChange)
{
    std::vector<TitleItem> longer = testing::showTitles(6);
    longer[1].lines = PackedLines({std::u16string(u"A second title that is now long enough to wrap in a narrow list"),
                                   std::u16string(u"and a line of its own")});
    longer[2].who = SharedText(std::u16string(u"A SPEAKER WITH A NAME TOO LONG FOR ITS COLUMN"));
    longer[3].lines = PackedLines({std::u16string(u"שלום עולם, זו שורה ארוכה מספיק כדי לעטוף את הטקסט")});
    ShowList* list = screen->list();
    const auto picture = [](ShowScreen& s) {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        return s.list()->viewport()->grab().toImage();
    };
    const QImage before = picture(*screen);
    for (int width : {700, 1000}) {
        SCOPED_TRACE(width);
        screen->resize(width, 700);
        picture(*screen);
        controller.setTitles(width == 700 ? longer : titles);
        const QImage changed = picture(*screen);
        ShowController fresh{rig.manager.get()};
        fresh.setTitles(width == 700 ? longer : titles);
        fresh.setEditing(false);
        auto made = makeScreen(fresh);
        made->resize(width, 700);
        QApplication::setActiveWindow(made.get());
        EXPECT_EQ(changed, picture(*made));
        made.reset();
        QApplication::setActiveWindow(screen.get());
        EXPECT_NE(list->visualRect(list->model()->index(1, 0)), QRect());
    }
    EXPECT_EQ(picture(*screen), before) << "back to the first titles at the first width";
}

// A GO moves the live title and then the playhead; the screen is refreshed once, after both: the
// menus are told once, the Back to Live button is not enabled and disabled again, and a progress
// whose digits change alone lays nothing out again.
TEST_F(ShowScreenTest, AGoRefreshesTheScreenOnceAndLaysNothingOut)
{
    struct Counter : QObject {
        std::map<QEvent::Type, int> events;
        bool eventFilter(QObject*, QEvent* event) override
        {
            ++events[event->type()];
            return false;
        }
    };
    auto* back = screen->findChild<QPushButton*>(QStringLiteral("backToLive"));
    ASSERT_TRUE(back);
    int told = 0;
    QObject::connect(screen.get(), &ShowScreen::showActionsChanged, [&] { ++told; });
    QTest::keyClick(screen->list(), Qt::Key_Space);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    ASSERT_EQ(controller.liveID(), titles[0].id);
    ASSERT_FALSE(back->isEnabled());
    EXPECT_EQ(told, 1);

    Counter buttonEvents, allEvents;
    back->installEventFilter(&buttonEvents);
    qApp->installEventFilter(&allEvents);
    told = 0;
    QTest::keyClick(screen->list(), Qt::Key_Space);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    qApp->removeEventFilter(&allEvents);
    EXPECT_EQ(controller.liveID(), titles[1].id);
    EXPECT_EQ(screen->findChild<ShowProgress*>()->positionText(), QStringLiteral("2 / 4"));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(buttonEvents.events[QEvent::EnabledChange], 0);
    EXPECT_EQ(allEvents.events[QEvent::LayoutRequest], 0);
}

// The list lays a row's text out once and draws it at every paint: pixel for pixel where drawText
// draws it, wrapped or on one line, left to right or right to left, fitting or overflowing.
TEST(ShowRowTextDrawing, LaidOutOnceIsDrawnAsDrawTextDrawsIt)
{
    const QStringList texts = {
        QStringLiteral("Line 12 of a title that is long enough\nand its second line, a little shorter"),
        QStringLiteral("שלום עולם, זו שורה ארוכה מספיק כדי לעטוף את הטקסט\nשורה שנייה"),
        QStringLiteral("Mixed עברית and English words wrapping at the column's edge"),
        QStringLiteral("averyveryveryverylongwordthatfitsinnocolumnatall and more"),
        QStringLiteral("4999"),
        QString(),
    };
    // Sizes whose lines are not a whole number of pixels high, and one that is.
    QFont plain, italic, fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    plain.setPointSizeF(11);
    italic.setPointSizeF(13);
    italic.setItalic(true);
    fixed.setPointSizeF(13);
    const QFont fonts[] = {QFont(), plain, italic, fixed};
    for (const double ratio : {1.0, 2.0})
        for (const QFont& font : fonts)
            for (const QString& text : texts)
                for (const QSize size : {QSize(44, 17), QSize(150, 20), QSize(300, 23), QSize(700, 120)}) {
                    SCOPED_TRACE(text.toStdString() + " " + std::to_string(size.width()) + "x" +
                                 std::to_string(size.height()) + " at " + std::to_string(ratio));
                    const QRect rect(QPoint(20, 10), size);
                    const auto draw = [&](auto paint) {
                        QImage image(QSize(760, 150) * ratio, QImage::Format_ARGB32_Premultiplied);
                        image.setDevicePixelRatio(ratio);
                        image.fill(Qt::white);
                        QPainter painter(&image);
                        painter.setRenderHint(QPainter::Antialiasing);
                        painter.setFont(font);
                        paint(painter);
                        return image;
                    };
                    EXPECT_EQ(draw([&](QPainter& p) { p.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text); }),
                              draw([&](QPainter& p) { drawWrappedText(&p, *wrappedTextLayout(text, font, rect.width()), rect); }));
                    for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignRight}) {
                        if (text.contains(u'\n')) continue;
                        EXPECT_EQ(draw([&](QPainter& p) { p.drawText(rect, alignment | Qt::AlignVCenter, text); }),
                                  draw([&](QPainter& p) { drawLineText(&p, *lineTextLayout(text, font), rect, alignment); }));
                    }
                }
}

// A row's number is set from its font's digits, laid out once: pixel for pixel what drawText draws,
// fitting or overflowing its column; anything but ASCII digits is left to be laid out as text.
TEST(ShowRowTextDrawing, ANumberSetFromItsDigitsIsDrawnAsDrawTextDrawsIt)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont), plain, italic;
    plain.setPointSizeF(11);
    italic.setPointSizeF(13.5);
    italic.setItalic(true);
    QFont fixedOdd = fixed;
    fixedOdd.setPointSizeF(13.3);
    for (const QFont& font : {fixed, fixedOdd, plain, italic, QFont()}) {
        const DigitGlyphs digits(font);
        if (font == fixed) {
            ASSERT_TRUE(digits.line(QStringLiteral("4999"))) << "the list's own number font";
        }
        for (const QString& text : {QStringLiteral("a1"), QStringLiteral("12 "), QString(), QStringLiteral("١٢"), QStringLiteral("-3")})
            EXPECT_FALSE(digits.line(text)) << text.toStdString();
        if (!digits.line(QStringLiteral("0"))) continue;
        for (const double ratio : {1.0, 2.0})
            for (const QString& text : {QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("10"), QStringLiteral("4999"),
                                        QStringLiteral("12345"), QStringLiteral("1234567890"), QStringLiteral("111")})
                for (const QSize size : {QSize(44, 17), QSize(44, 23), QSize(19, 9)})
                    for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignRight}) {
                        SCOPED_TRACE(font.toString().toStdString() + " " + text.toStdString() + " " +
                                     std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at " +
                                     std::to_string(ratio));
                        const QRect rect(QPoint(21, 10), size);
                        const auto draw = [&](auto paint) {
                            QImage image(QSize(200, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
                            image.setDevicePixelRatio(ratio);
                            image.fill(Qt::white);
                            QPainter painter(&image);
                            painter.setRenderHint(QPainter::Antialiasing);
                            painter.setFont(font);
                            painter.setPen(QColor(90, 90, 90));
                            paint(painter);
                            return image;
                        };
                        const auto line = digits.line(text);
                        ASSERT_TRUE(line);
                        EXPECT_EQ(draw([&](QPainter& p) { p.drawText(rect, alignment | Qt::AlignVCenter, text); }),
                                  draw([&](QPainter& p) { drawDigitLine(&p, *line, rect, alignment); }));
                    }
    }
}

TEST(ShowKeys, SpaceBAndLActOncePerPressTheArrowsRepeat)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<RemoteCommand> pressed, repeated;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, RemoteCommand::go, std::nullopt},
        {Qt::Key_B, Qt::NoModifier, RemoteCommand::blackout, std::nullopt},
        {Qt::Key_L, Qt::NoModifier, RemoteCommand::live, std::nullopt},
        {Qt::Key_Down, Qt::KeypadModifier, RemoteCommand::next, RemoteCommand::next},
        {Qt::Key_Up, Qt::NoModifier, RemoteCommand::previous, RemoteCommand::previous},
        {Qt::Key_Space, Qt::ShiftModifier, std::nullopt, std::nullopt},
        {Qt::Key_Z, Qt::ControlModifier, std::nullopt, std::nullopt},
        {Qt::Key_G, Qt::NoModifier, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(showKeyCommand(c.key, c.modifiers, false), c.pressed) << c.key;
        EXPECT_EQ(showKeyCommand(c.key, c.modifiers, true), c.repeated) << c.key;
    }
}

// While the display shows another window's show, nothing of this one is presented as on it.
TEST_F(ShowScreenTest, AShowOffTheDisplayIsPresentedAsSuch)
{
    QTest::keyClick(screen->list(), Qt::Key_Space);
    ASSERT_EQ(controller.liveID(), titles[0].id);
    const auto liveRows = [this] {
        int count = 0;
        QAbstractItemModel* rows = screen->list()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            count += rows->index(row, 0).data(ShowListModel::IsLiveRole).toBool();
        return count;
    };
    ASSERT_EQ(liveRows(), 1);
    EXPECT_TRUE(screen->displayNote()->isHidden());

    screen->setDisplayHolder(DisplayHolder::anotherShow);
    EXPECT_EQ(screen->livePanel()->role(), PreviewPanel::Role::offDisplay);
    EXPECT_EQ(PreviewPanel::title(screen->livePanel()->role()), QStringLiteral("NOT ON THE DISPLAY"));
    EXPECT_EQ(screen->livePanel()->lines(), titles[0].lines) << "its own title, dimmed";
    EXPECT_EQ(liveRows(), 0);
    EXPECT_FALSE(screen->displayNote()->isHidden());
    EXPECT_EQ(screen->displayNote()->findChildren<QLabel*>().back()->text(),
              QStringLiteral("The titles display belongs to another window’s show. GO here takes it over."));
    controller.setBlackout(true);
    EXPECT_EQ(screen->livePanel()->role(), PreviewPanel::Role::offDisplay) << "its blackout is not the display's either";

    screen->setDisplayHolder(DisplayHolder::thisShow);
    EXPECT_EQ(screen->livePanel()->role(), PreviewPanel::Role::blackout);
    controller.setBlackout(false);
    EXPECT_EQ(screen->livePanel()->role(), PreviewPanel::Role::live);
    EXPECT_EQ(liveRows(), 1);
    EXPECT_TRUE(screen->displayNote()->isHidden());
}

TEST(ShowPanels, TheNoteSaysWhoseShowTheDisplayShows)
{
    EXPECT_FALSE(displayNoteText(DisplayHolder::thisShow, false));
    EXPECT_EQ(displayNoteText(DisplayHolder::anotherShow, false),
              QStringLiteral("The titles display belongs to another window’s show. GO here takes it over."));
    EXPECT_EQ(displayNoteText(DisplayHolder::anotherShow, true), QStringLiteral("The titles display belongs to another window’s show."))
        << "GO in Edit leaves a live show its display";
    EXPECT_EQ(displayNoteText(DisplayHolder::noShow, false),
              QStringLiteral("This window’s show is not on the titles display. GO puts it there."));
    EXPECT_FALSE(displayNoteText(DisplayHolder::noShow, true));
}

TEST_F(ShowScreenTest, OnlyTheOwnControllersRemoteCommandsAreObeyed)
{
    ShowController other;
    other.setTitles(titles);
    emit other.remoteCommand(RemoteCommand::go);
    emit other.remoteCommand(RemoteCommand::blackout);
    EXPECT_FALSE(controller.liveID());
    EXPECT_FALSE(controller.blackout());
    EXPECT_FALSE(controller.playheadID());

    emit controller.remoteCommand(RemoteCommand::next);
    EXPECT_EQ(controller.playheadID(), titles[0].id);
    emit controller.remoteCommand(RemoteCommand::go);
    EXPECT_EQ(controller.liveID(), titles[0].id);
}

TEST_F(ShowScreenTest, ClickingARowMovesThePlayheadAndWithoutASeparatePlayheadGoesLive)
{
    ShowList* list = screen->list();
    const auto click = [&](int row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    };
    click(2);
    EXPECT_EQ(controller.playheadID(), titles[2].id);
    EXPECT_FALSE(controller.liveID());
    screen->setSeparatePlayhead(false);
    click(1);
    EXPECT_EQ(controller.liveID(), titles[1].id);
    EXPECT_EQ(screen->nextPanel()->lines(), titles[2].lines) << "the title after the live one";
}

TEST_F(ShowScreenTest, LabelsOfTheLanguageAndThePhones)
{
    EXPECT_EQ(labelText("language"), QString()) << "one language: no label";
    controller.setLanguages({std::nullopt, u"fr", u"de"});
    EXPECT_EQ(labelText("language"), QStringLiteral("Language of the titles"));
    controller.setProjected(u"fr");
    EXPECT_EQ(labelText("language"), QStringLiteral("French"));

    struct Case {
        PhoneStatus status;
        QString phones, remotes;
    } cases[] = {
        {{false, true, true, 3, 2}, {}, {}},
        {{true, true, true, 0, 0}, QStringLiteral("0 phones connected"), {}},
        {{true, false, true, 5, 1}, {}, QStringLiteral("1 remotes connected")},
    };
    for (const Case& c : cases) {
        screen->setPhoneStatus(c.status);
        EXPECT_EQ(labelText("phones"), c.phones);
        EXPECT_EQ(labelText("remotes"), c.remotes);
    }
}

TEST(ShowPanels, LiveAndNextSideBySide)
{
    // Panels of ratio 2: height = width / 2.
    const std::vector<HeightForWidth> two{[](double w) { return w / 2; }, [](double w) { return w / 2; }};
    const LiveNextShares shares;
    EXPECT_EQ(liveNextSizeThatFits(std::nullopt, shares, two), QSizeF(600, (600 - 16) * 0.5 / 2));
    const auto places = liveNextPlacement(QRectF(0, 0, 1016, 400), shares, two);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], QRectF(0, 0, 500, 250));
    // NEXT, 350 wide, centred in the 500 to the right of LIVE and its gap, and on LIVE vertically.
    EXPECT_EQ(places[1], QRectF(516 + 75, (250 - 175) / 2.0, 350, 175));
    EXPECT_EQ(liveNextPlacement(QRectF(0, 0, 10, 100), shares, two)[0].width(), 0) << "narrower than the gap";

    const std::vector<HeightForWidth> taller{[](double) { return 10.0; }, [](double) { return 50.0; }};
    EXPECT_EQ(liveNextPlacement(QRectF(0, 0, 1016, 400), shares, taller)[1].top(), 0) << "a taller NEXT is top-aligned";
    EXPECT_TRUE(liveNextPlacement(QRectF(0, 0, 1016, 400), shares, {two[0]}).empty());
    EXPECT_EQ(liveNextSizeThatFits(800, shares, {two[0]}).width(), 800) << "one subview: a size, nothing placed";
    EXPECT_TRUE(liveNextPlacement(QRectF(0, 0, 1016, 400), shares, {two[0], two[0], two[0]}).empty());

    DisplayDevice device = ProjectSettings::defaultSettings().device;
    EXPECT_DOUBLE_EQ(PreviewPanel::aspectRatio(device), 16.0 / 9.0);
    device.pixelHeight = 1;
    EXPECT_DOUBLE_EQ(PreviewPanel::aspectRatio(device), 1920);
    device.pixelWidth = 0;
    EXPECT_DOUBLE_EQ(PreviewPanel::aspectRatio(device), 1);
}

// The panels draw the box's fill and border from an image kept over the colour around the box:
// pixel for pixel the box drawn now, for every role, at pixel ratios 1 and 2, on both kinds of
// window pixels; and drawn now wherever the image could not be (a title reaching the border, more
// than one colour around the box).
TEST(ShowPanels, TheBoxFromItsKeptImageIsTheBoxDrawnNow)
{
    using Role = PreviewPanel::Role;
    const ProjectSettings settings = ProjectSettings::defaultSettings();
    const std::vector<std::u16string> title{u"A title of two lines, the second one", u"a little shorter"};
    std::vector<std::u16string> tall;
    for (int i = 0; i < 30; ++i) tall.push_back(u"A line of a title far too tall for its box");
    struct Case {
        const char* name;
        std::vector<std::u16string> lines;
        bool oneColourAround;
        bool fromImage;
    } cases[] = {
        {"a title", title, true, true},
        {"no title", {}, true, true},
        {"a title reaching the border", tall, true, false},
        {"two colours around", title, false, false},
    };
    for (const Case& c : cases)
        for (const double ratio : {1.0, 2.0})
            for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
                for (const Role role : {Role::live, Role::blackout, Role::next, Role::offDisplay})
                    for (const int width : {500, 351}) {
                        SCOPED_TRACE(std::string(c.name) + " " + PreviewPanel::title(role).toStdString() + " "
                                     + std::to_string(width) + " at " + std::to_string(ratio));
                        PreviewPanel panel(role);
                        panel.resize(width, panel.heightForWidth(width));
                        panel.set(role, c.lines, settings);
                        const QRectF box = panel.boxRect();
                        const auto backdrop = [&] {
                            QImage image(panel.size() * ratio, format);
                            image.setDevicePixelRatio(ratio);
                            image.fill(QColor(45, 45, 45));
                            if (!c.oneColourAround) {
                                QPainter painter(&image);
                                painter.fillRect(QRectF(box.right() - 4, box.bottom() - 4, 4, 4), QColor(60, 60, 60));
                            }
                            return image;
                        };
                        QImage drawn = backdrop();
                        // Over the backdrop, as over the window's background.
                        panel.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
                        EXPECT_EQ(panel.boxFromImage(), c.fromImage);
                        QImage again = backdrop();
                        panel.render(&again, QPoint(), QRegion(), QWidget::DrawChildren);

                        QImage now = backdrop();
                        {
                            QPainter painter(&now);
                            painter.setRenderHint(QPainter::Antialiasing);
                            QColor textColor(Qt::white);
                            if (role == Role::next || role == Role::offDisplay) textColor.setAlphaF(0.5f);
                            const TitleText text(c.lines, settings, box.width(), textColor);
                            PreviewPanel::paintBox(painter, role, box, std::cref(text));
                        }
                        const QRect pixels = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect();
                        EXPECT_EQ(drawn.copy(pixels), now.copy(pixels));
                        EXPECT_EQ(again.copy(pixels), now.copy(pixels));
                    }
}

// A GO takes the NEXT panel's title to the LIVE panel: drawn from the layout NEXT made, at LIVE's
// own size and colour, pixel for pixel as LIVE lays it out itself.
TEST(ShowPanels, TheTitleGoingLiveIsDrawnFromTheNextPanelsLayout)
{
    const ProjectSettings settings = ProjectSettings::defaultSettings();
    const std::vector<std::u16string> lines{u"The title that goes live next, long enough to wrap",
                                            u"and a second line"};
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const auto panel = [&](PreviewPanel::Role role, int width) {
            auto made = std::make_unique<PreviewPanel>(role);
            made->resize(width, made->heightForWidth(width));
            return made;
        };
        const auto drawn = [&](PreviewPanel& p) {
            QImage image(p.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(QColor(45, 45, 45));
            p.render(&image);
            return image;
        };
        auto next = panel(PreviewPanel::Role::next, 350);
        next->set(PreviewPanel::Role::next, lines, settings);
        drawn(*next);
        auto live = panel(PreviewPanel::Role::live, 500);
        const int before = TitleText::layoutsMade();
        live->set(PreviewPanel::Role::live, lines, settings, next.get());
        next->set(PreviewPanel::Role::next, {u"The title after it"}, settings);
        const QImage taken = drawn(*live);
        EXPECT_EQ(TitleText::layoutsMade(), before) << "laid out again";

        auto alone = panel(PreviewPanel::Role::live, 500);
        alone->set(PreviewPanel::Role::live, lines, settings);
        EXPECT_EQ(taken, drawn(*alone));
        // Lines other than the ones laid out are laid out anew.
        drawn(*next);
        live->set(PreviewPanel::Role::live, {u"Another title"}, settings, next.get());
        alone->set(PreviewPanel::Role::live, {u"Another title"}, settings);
        EXPECT_EQ(drawn(*live), drawn(*alone));
    }
}

TEST(ShowPanels, RowsShowTheProjectedLanguageOrSayWhatIsMissing)
{
    TitleItem blank;
    TitleItem announcement;
    announcement.lines = {u"Interval."};
    announcement.translations = Translations{{u"fr", {u"Entracte."}}};
    TitleItem own;
    own.who = u"ANNA";
    own.lines = {u"Hello", u"there"};

    EXPECT_EQ(showRowText(blank, u"fr").kind, ShowRowText::Kind::blank);
    const ShowRowText translated = showRowText(announcement, u"fr");
    EXPECT_EQ(translated, (ShowRowText{ShowRowText::Kind::text, QStringLiteral("Entracte."), true}));
    const ShowRowText missing = showRowText(own, u"fr");
    EXPECT_EQ(missing, (ShowRowText{ShowRowText::Kind::fallback, QStringLiteral("Hello\nthere"), false}));
    EXPECT_EQ(showRowText(own, std::nullopt).kind, ShowRowText::Kind::text);
}

TEST(ShowPanels, ProgressThroughTheTitles)
{
    EXPECT_EQ(progressPositionText(250, std::nullopt), QStringLiteral("– / 250"));
    EXPECT_EQ(progressPositionText(250, 2), QStringLiteral("3 / 250"));
    EXPECT_EQ(progressValue(250, std::nullopt), std::make_pair(0, 250));
    EXPECT_EQ(progressValue(0, std::nullopt), std::make_pair(0, 1));
    EXPECT_EQ(progressValue(1, 0), std::make_pair(1, 1));
    TitleItem title;
    title.act = u"Act 1";
    EXPECT_EQ(progressPlaceText(title), QStringLiteral("Act 1"));
    title.scene = u"Scene 2";
    EXPECT_EQ(progressPlaceText(title), QStringLiteral("Act 1 · Scene 2"));
}

} // namespace
} // namespace lumetra
