/*
 * Checks the Displays tab over a real preference store and an output manager fed by fake displays.
 * Each test arranges the displays or a stored value, acts through the tab or its manager, then
 * compares the stored key with what the widgets show, so a change that reaches just one side
 * fails. The fake list is filled before the manager starts; later changes go through set().
 * Manager, store and displays come from the rig, so the tab and the test look at the same state.
 */
#include "app/settings/DisplaysSettings.h"

#include "app/output/OutputGeometryStore.h"
#include "app/output/OutputManager.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"

#include "tests/support/OutputFakes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using testing::display;

class DisplaysSettingsTest : public ::testing::Test, protected testing::OutputRig {
protected:
    // The default locale belongs to the whole process and shapes number text, so it is pinned for
    // each test and handed back afterwards.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    QStringList entries(const QComboBox* picker) const
    {
        QStringList out;
        for (int i = 0; i < picker->count(); ++i) out << picker->itemText(i);
        return out;
    }

};

TEST_F(DisplaysSettingsTest, ThePickerAppearsWithTwoCandidates)
{
    // The second argument runs 0, 1440 and then 3360 = 1440 + 1920, which lines the displays up
    // edge to edge. A display given only an id and a position is 1920 × 1080, neither main nor
    // built-in.
    const ConnectedDisplay laptop = display("1-1-1", 0, true, true, 1440, 900);
    displays.list = {laptop, display("2-2-2", 1440)};
    DisplaysSettings tab(preferences, *manager);
    tab.show(); // starts the output manager
    ASSERT_EQ(manager->displays().size(), 2u);
    EXPECT_FALSE(tab.titlesDisplayPicker()) << "one candidate: nothing to choose";
    EXPECT_EQ(tab.displayRows(), (QStringList{"Display 1-1-1\n1440 × 900 px · main display",
                                              "Display 2-2-2\n1920 × 1080 px · titles"}));

    // Two external displays, none remembered: the question is pending and nothing is the target.
    displays.set({laptop, display("2-2-2", 1440), display("3-3-3", 3360, false, false, 1280, 720)});
    // With one candidate the manager had already taken 2-2-2, as the "titles" row above shows.
    // Clearing the target brings the undecided state, in which the picker gains "Choose…" as its
    // first entry; once a display is picked, that entry is gone again.
    manager->setTarget(std::nullopt);
    ASSERT_TRUE(tab.titlesDisplayPicker());
    EXPECT_EQ(entries(tab.titlesDisplayPicker()), (QStringList{"Choose…", "Display 2-2-2", "Display 3-3-3"}));
    EXPECT_EQ(tab.titlesDisplayPicker()->currentIndex(), 0);

    // Set beforehand so that the choice on the next line can be seen to clear it.
    manager->setLostName(QStringLiteral("Old projector"));
    tab.selectTitlesDisplay(QStringLiteral("3-3-3"));
    EXPECT_EQ(store.string("output.display"), u"3-3-3");
    EXPECT_FALSE(manager->lostName());
    ASSERT_TRUE(manager->target());
    EXPECT_EQ(manager->target()->id, "3-3-3");
    EXPECT_EQ(tab.displayDetail(*manager->target()), "1280 × 720 px · titles");
    EXPECT_EQ(entries(tab.titlesDisplayPicker()), (QStringList{"Display 2-2-2", "Display 3-3-3"}));
    EXPECT_EQ(tab.titlesDisplayPicker()->currentText(), "Display 3-3-3");

    // A display that is no longer a candidate changes nothing.
    tab.selectTitlesDisplay(QStringLiteral("1-1-1"));
    tab.selectTitlesDisplay(QString());
    EXPECT_EQ(store.string("output.display"), u"3-3-3");
    EXPECT_EQ(manager->target()->id, "3-3-3");
}

TEST_F(DisplaysSettingsTest, DetailLines)
{
    DisplaysSettings tab(preferences, *manager);
    // Both flags are true here, and only "main display" is shown: main takes precedence over
    // built-in.
    EXPECT_EQ(tab.displayDetail(display("a", 0, true, true, 1440, 900)), "1440 × 900 px · main display");
    EXPECT_EQ(tab.displayDetail(display("b", 0, false, true, 1440, 900)), "1440 × 900 px · built-in");
    EXPECT_EQ(tab.displayDetail(display("c", 0)), "1920 × 1080 px");
}

TEST_F(DisplaysSettingsTest, TheInEditToggleRefreshesTheOutputAtOnce)
{
    displays.list = {display("1-1-1", 0, true, true, 1440, 900), display("2-2-2", 1440)};
    manager->start();
    ShowController owner{manager.get()};
    manager->setOwner(&owner);
    manager->refresh();
    DisplaysSettings tab(preferences, *manager);
    EXPECT_FALSE(tab.inEditToggle()->isChecked());
    // Asserted before the click, so the window found afterwards can only come from the toggle.
    ASSERT_FALSE(manager->titlesWindow());
    tab.inEditToggle()->click();
    EXPECT_EQ(store.boolean("output.inEdit"), true);
    EXPECT_TRUE(manager->titlesWindow()) << "the titles come up in Edit at once";
}

TEST_F(DisplaysSettingsTest, TheNarrowestLetterStepsWithinZeroToThirtyAndTypesFreely)
{
    DisplaysSettings tab(preferences, *manager);
    // The 6 is a default that is shown without being stored; the first step counts from it and
    // writes 7.
    EXPECT_EQ(tab.letterWidthField()->text(), "6");
    EXPECT_FALSE(store.contains("text.minLetterWidthPx"));
    tab.stepUp()->click();
    EXPECT_EQ(store.number("text.minLetterWidthPx"), 7.0);
    EXPECT_EQ(tab.letterWidthField()->text(), "7");

    // Each row is start, direction, result. A step is 1 and stops at the limit it moves towards:
    // 29.5 up gives 30, 0.5 down gives 0. A value typed beyond 30 is not pulled back: 45 down
    // gives 44, and 45 up stays 45.
    for (const auto& [from, direction, to] : std::vector<std::tuple<double, int, double>>{
             {0, -1, 0}, {30, 1, 30}, {29.5, 1, 30}, {0.5, -1, 0}, {45, -1, 44}, {45, 1, 45}, {6, 1, 7}})
        EXPECT_EQ(DisplaysSettings::stepped(from, direction), to) << from << " " << direction;

    // setText does not emit editingFinished, so the signal is sent by hand. Typing is not held to
    // the 0 to 30 of the step buttons.
    tab.letterWidthField()->setText("45");
    emit tab.letterWidthField()->editingFinished();
    EXPECT_EQ(store.number("text.minLetterWidthPx"), 45.0);
    tab.letterWidthField()->setText("2.5");
    emit tab.letterWidthField()->editingFinished();
    EXPECT_EQ(store.number("text.minLetterWidthPx"), 2.5);
    EXPECT_EQ(tab.letterWidthField()->text(), "2.5");
    tab.letterWidthField()->setText("nonsense");
    emit tab.letterWidthField()->editingFinished();
    EXPECT_EQ(store.number("text.minLetterWidthPx"), 2.5);
    EXPECT_EQ(tab.letterWidthField()->text(), "2.5") << "an unreadable entry shows the stored value again";
}

} // namespace
} // namespace lumetra
