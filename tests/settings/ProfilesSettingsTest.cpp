/*
 * Checks the Profiles tab: the detail line of a device or venue, the tags that name rows, and
 * deleting with a confirmation. A row is known by its tag, the kind, a colon and the profile's
 * name, and selection and delete requests both use it. Deleting runs from the request through a
 * message box to the profile store, and the list follows the store. The tests check all of these
 * after each answer, including that a selection on another row survives.
 */
#include "app/settings/ProfilesSettings.h"

#include "SettingsFixture.h"
#include "tests/support/ShownText.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace lumetra {
namespace {

// Size and line count are fixed, so the expected texts differ only in the width, which may be
// absent.
DisplayDevice device(std::u16string name, std::optional<double> widthM = std::nullopt)
{
    return DisplayDevice{std::move(name), DisplayDevice::Kind::projector, 1920, 1080, widthM, 2};
}

Venue venue(std::u16string name, std::optional<double> farthest, std::optional<double> nearest)
{
    return Venue{std::move(name), farthest, nearest, 16};
}

TEST(ProfilesSettings, DetailLines)
{
    // The decimal sign in the widths comes from the default locale, so it is set before any text
    // is compared.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ProfilesSettings::deviceDetail(device(u"P", 6.5)), "1920 × 1080 px · 2 lines · 6.5 m wide");
    EXPECT_EQ(ProfilesSettings::deviceDetail(device(u"P", 6.0)), "1920 × 1080 px · 2 lines · 6 m wide");
    // Widths keep at most two decimals and drop trailing zeros. 2.125 lies exactly halfway and
    // goes up to 2.13.
    EXPECT_EQ(ProfilesSettings::deviceDetail(device(u"P", 2.125)), "1920 × 1080 px · 2 lines · 2.13 m wide");
    EXPECT_EQ(ProfilesSettings::deviceDetail(device(u"P")), "1920 × 1080 px · 2 lines");
    struct Case {
        std::optional<double> farthest, nearest;
        const char* detail;
    };
    // Distances are rounded to whole metres with halves going up: 24.5 gives 25 and 2.5 gives 3,
    // while 24.4 gives 24. A missing distance drops its part, and with both missing a fixed text
    // stands in.
    for (const Case& c : {Case{24.5, 3.0, "farthest seat 25 m · nearest 3 m"}, Case{24.4, std::nullopt, "farthest seat 24 m"},
                          Case{std::nullopt, 2.5, "nearest 3 m"}, Case{std::nullopt, std::nullopt, "No distances"}})
        EXPECT_EQ(ProfilesSettings::venueDetail(venue(u"V", c.farthest, c.nearest)), c.detail);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ProfilesSettings::deviceDetail(device(u"P", 6.5)), "1920 × 1080 px · 2 lines · 6,5 m wide");
    // The locale is global to the process and would otherwise stay German for the tests that
    // follow.
    QLocale::setDefault(QLocale::system());
}

TEST(ProfilesSettings, TagNames)
{
    // Only the first colon separates kind from name, so a name may contain colons itself. A tag
    // without a colon yields an empty name.
    EXPECT_EQ(ProfilesSettings::profileTagName("device:Left:Right"), "Left:Right");
    EXPECT_EQ(ProfilesSettings::profileTagName("venue:"), "");
    EXPECT_EQ(ProfilesSettings::profileTagName("nocolon"), "");
}

class ProfilesSettingsTest : public testing::SettingsFixture {};

// The confirmation the operator sees, found as the active modal window, and its "Delete" clicked.
void clickDeleteInShownConfirmation()
{
    // The box may not be active at once after the request, so events are processed until it is. A
    // failed ASSERT here leaves this helper only; the caller carries on.
    ASSERT_TRUE(testing::runUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Delete") remove = button;
    ASSERT_TRUE(remove);
    remove->click();
    // Waiting for the box to go keeps a following call from finding this one again.
    EXPECT_TRUE(testing::runUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

TEST_F(ProfilesSettingsTest, EmptyListsShowHintsAndNothingToDelete)
{
    ProfilesSettings tab(*profiles);
    ASSERT_EQ(tab.list()->topLevelItemCount(), 2);
    for (int s = 0; s < 2; ++s) {
        // The single child is the hint. It cannot be selected, so it can never become the target
        // of a delete.
        ASSERT_EQ(tab.list()->topLevelItem(s)->childCount(), 1);
        EXPECT_FALSE(tab.list()->topLevelItem(s)->child(0)->flags() & Qt::ItemIsSelectable);
    }
    EXPECT_EQ(tab.list()->topLevelItem(0)->text(0), "Devices");
    EXPECT_EQ(tab.list()->topLevelItem(1)->text(0), "Locations");
    EXPECT_FALSE(tab.deleteButton()->isEnabled());
    // Without an argument the request is for the selected row; with nothing selected it must open
    // no box.
    tab.requestDelete();
    EXPECT_FALSE(tab.pendingDelete());
    EXPECT_FALSE(tab.confirmation());
}

TEST_F(ProfilesSettingsTest, DeletingAsksAndKeepsOtherSelections)
{
    // The colon in the name makes this delete depend on the tag being split at the right place.
    profiles->saveDevice(device(u"Left:Right"));
    profiles->saveDevice(device(u"Wall"));
    profiles->saveVenue(venue(u"Hall", 30, std::nullopt));
    ProfilesSettings tab(*profiles);
    tab.show();
    EXPECT_EQ(tab.list()->topLevelItem(0)->childCount(), 2);

    // Dismissed: nothing changes.
    tab.setSelection(QStringLiteral("device:Wall"));
    EXPECT_TRUE(tab.deleteButton()->isEnabled());
    tab.deleteButton()->click();
    ASSERT_TRUE(tab.confirmation());
    EXPECT_EQ(tab.confirmation()->text(), "Delete the profile “Wall”?");
    EXPECT_EQ(tab.confirmation()->informativeText(), "Projects that use it keep their values.");
    tab.confirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_FALSE(tab.pendingDelete());
    EXPECT_EQ(profiles->devices().size(), 2u);
    EXPECT_EQ(tab.selection(), "device:Wall");

    // Another row's "Delete…": the selection stays.
    tab.requestDelete(QStringLiteral("device:Left:Right"));
    ASSERT_TRUE(tab.confirmation());
    EXPECT_EQ(tab.confirmation()->text(), "Delete the profile “Left:Right”?");
    clickDeleteInShownConfirmation();
    ASSERT_EQ(profiles->devices().size(), 1u);
    EXPECT_EQ(profiles->devices()[0].name, u"Wall");
    EXPECT_EQ(tab.selection(), "device:Wall");
    EXPECT_FALSE(tab.pendingDelete());

    // The selected row: the selection goes with it, and the store is written.
    tab.deleteButton()->click();
    clickDeleteInShownConfirmation();
    EXPECT_TRUE(profiles->devices().empty());
    EXPECT_FALSE(tab.selection());
    EXPECT_FALSE(tab.deleteButton()->isEnabled());
    // A new ProfileStore over the same preferences reads what was written, not what the first one
    // holds in memory. Hall, the one venue, must still be there.
    EXPECT_EQ(ProfileStore(*store).devices().size(), 0u);
    EXPECT_EQ(ProfileStore(*store).venues().size(), 1u);
    EXPECT_EQ(tab.list()->topLevelItem(0)->childCount(), 1) << "the hint is back";

    // A profile saved from an inspector shows up at once.
    profiles->saveVenue(venue(u"Studio", std::nullopt, std::nullopt));
    // Hall and Studio; a section with profiles has no hint row.
    EXPECT_EQ(tab.list()->topLevelItem(1)->childCount(), 2);
}

TEST_F(ProfilesSettingsTest, ANameShowsAsWrittenInItsRowAndItsConfirmation)
{
    // A QLabel left to detect the format itself would take this name for rich text and drop the
    // tags.
    const QString name = QStringLiteral("<h1>Grand</h1> <img src=\"x\"> Hall");
    profiles->saveDevice(device(name.toStdU16String()));
    ProfilesSettings tab(*profiles);
    tab.show();
    std::vector<QString> shown;
    // text() returns the raw string whatever the format, so it serves to find the label; shownText
    // is then compared to see what the label displays.
    for (const QLabel* label : tab.findChildren<QLabel*>())
        if (label->text() == name) shown.push_back(testing::shownText(*label));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].toStdString(), name.toStdString());

    tab.setSelection(QStringLiteral("device:") + name);
    tab.deleteButton()->click();
    ASSERT_TRUE(tab.confirmation());
    // This is the object name Qt gives to the label holding a message box's main text.
    auto* text = tab.confirmation()->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(text);
    EXPECT_EQ(testing::shownText(*text).toStdString(), "Delete the profile “" + name.toStdString() + "”?");
    tab.confirmation()->button(QMessageBox::Cancel)->click();
}

} // namespace
} // namespace lumetra
