/*
 * Checks the Edit tab's colour and toggle for text that is not spoken, and the three toggles of
 * the Show tab. Widgets, the structure view and the output manager all hang on one preferences
 * object, so a click in one place must be visible in the others at once. Toggles write on the
 * click, while a picked colour is written only after storeDelayMs. Tests that expect no write
 * therefore let that delay pass before they look.
 */
#include "app/output/OutputGeometryStore.h"
#include "app/output/OutputManager.h"
#include "app/output/ShowController.h"
#include "app/widgets/ColorHex.h"
#include "app/settings/EditSettings.h"
#include "app/settings/ShowSettings.h"
#include "app/structure/ScriptPage.h"
#include "app/structure/StructureView.h"

#include "SettingsFixture.h"
#include "tests/support/OutputFakes.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace lumetra {
namespace {

using testing::runUntil;

class EditSettingsTest : public testing::SettingsFixture {};

TEST_F(EditSettingsTest, AnEmptyStoreShowsTheDefaultsAndWritesNothing)
{
    EditSettings tab(*preferences);
    tab.show();
    EXPECT_TRUE(tab.coloredToggle()->isChecked());
    EXPECT_TRUE(tab.colourButton()->isEnabled());
    EXPECT_EQ(hexFromColor(tab.picked()), "#30B0C7");
    // Waits past the delay, because a late write of the default colour would otherwise slip by the
    // two checks below.
    QTest::qWait(EditSettings::storeDelayMs + 100);
    EXPECT_FALSE(store->contains("structure.notSpokenColor"));
    EXPECT_FALSE(store->contains("structure.notSpokenColored"));
}

TEST_F(EditSettingsTest, OpeningTheTabStoresTheNormalForm)
{
    // Lower case, no number sign, unreadable: each becomes the text of the colour shown.
    for (const auto& [stored, normal] : std::vector<std::pair<const char*, const char*>>{
             {"#30b0c7", "#30B0C7"}, {"30B0C7", "#30B0C7"}, {"nonsense", "#808080"}}) {
        // Written before the tab exists, so the tab has to correct what it finds on opening. An
        // unreadable text turns into grey #808080, not into the #30B0C7 that a missing key gives.
        preferences->set("structure.notSpokenColor", stored);
        EditSettings tab(*preferences);
        tab.show();
        // Polled, since the corrected text need not be in the store as soon as show() returns.
        EXPECT_TRUE(runUntil([&] { return store->string("structure.notSpokenColor") == QString(normal).toStdU16String(); }))
            << stored;
    }
}

TEST_F(EditSettingsTest, APickedColourIsStoredOnceItSettles)
{
    EditSettings tab(*preferences);
    tab.show();
    int writes = 0;
    QObject::connect(preferences.get(), &QtPreferences::changed, [&](const QString& key) {
        if (key == "structure.notSpokenColor") ++writes;
    });
    // A drag across the picker: many colours, one write of the last.
    for (int red = 0; red < 10; ++red) tab.setPicked(QColor(red, 0, 0));
    // The loop above never returned to the event loop, so no timer can have fired yet.
    EXPECT_FALSE(store->contains("structure.notSpokenColor")) << "not before the delay";
    EXPECT_TRUE(runUntil([&] { return writes == 1; }));
    // A second full delay, so that an extra write after the first would be counted.
    QTest::qWait(EditSettings::storeDelayMs + 50);
    EXPECT_EQ(writes, 1);
    // The loop ends at red = 9, hence 09 in the red part.
    EXPECT_EQ(store->string("structure.notSpokenColor"), u"#090000");

    // Left before the delay: not stored.
    tab.setPicked(QColor(Qt::green));
    tab.hide();
    QTest::qWait(EditSettings::storeDelayMs + 50);
    EXPECT_EQ(store->string("structure.notSpokenColor"), u"#090000");
}

TEST_F(EditSettingsTest, TheToggleReachesTheStructureReviewAtOnce)
{
    StructureView review({}, *preferences);
    EditSettings tab(*preferences);
    tab.show();
    // The page gives a colour only while colouring is on, so an empty result after the click means
    // the view has followed.
    ASSERT_TRUE(review.page()->notSpokenColor());
    tab.coloredToggle()->click();
    EXPECT_EQ(store->boolean("structure.notSpokenColored"), false);
    EXPECT_FALSE(review.page()->notSpokenColor());
    EXPECT_FALSE(tab.colourButton()->isEnabled());

    // A write from elsewhere reaches the open tab.
    preferences->set("structure.notSpokenColored", true);
    EXPECT_TRUE(tab.coloredToggle()->isChecked());
    EXPECT_TRUE(tab.colourButton()->isEnabled());
}

class ShowSettingsTest : public testing::SettingsFixture {};

TEST_F(ShowSettingsTest, TogglesStoreTheirKeysAndFollowOtherWindows)
{
    // A live show on a manager over the same preferences.
    OutputGeometryStore geometry(*store);
    testing::FakeDisplays displays;
    testing::FakeKeepAwake keepAwake;
    testing::ScriptedQuestion question;
    // Built over the fixture's own preferences: that is how a click in the tab reaches the running
    // show.
    OutputManager output(*preferences, geometry, displays, keepAwake, question);
    ShowController show{&output};
    output.setOwner(&show);
    // Leaving Edit makes the show live, which is what switches keep-awake on; the keep-awake row
    // below needs it active at the start.
    show.setEditing(false);
    ASSERT_TRUE(keepAwake.active);
    ShowSettings tab(*preferences, output);
    ShowSettings other(*preferences, output);
    struct Case {
        QCheckBox* toggle;
        QCheckBox* twin;
        const char* key;
        bool keepsAwake; // the display's keep-awake follows the click at once
    };
    for (const Case& c : {Case{tab.separatePlayheadToggle(), other.separatePlayheadToggle(), "show.separatePlayhead", false},
                          Case{tab.keepAwakeToggle(), other.keepAwakeToggle(), "show.keepAwake", true},
                          Case{tab.hidePointerToggle(), other.hidePointerToggle(), "show.hidePointer", false}}) {
        EXPECT_TRUE(c.toggle->isChecked()) << c.key << " is on by default";
        // Read anew for each row because the rows share one show. Row one finds true and leaves
        // it. Row two turns it false, and the outside write of true does not bring it back. Row
        // three therefore starts from false and must leave it so.
        const bool awake = keepAwake.active;
        c.toggle->click();
        EXPECT_EQ(store->boolean(c.key), false) << c.key;
        EXPECT_FALSE(c.twin->isChecked()) << c.key << " reaches the other window at once";
        EXPECT_EQ(keepAwake.active, c.keepsAwake ? false : awake) << c.key;
        // An outside write moves the toggle without counting as the operator's change.
        preferences->set(c.key, true);
        EXPECT_TRUE(c.toggle->isChecked());
        EXPECT_EQ(keepAwake.active, c.keepsAwake ? false : awake) << c.key;
    }
}

} // namespace
} // namespace lumetra
