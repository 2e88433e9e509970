/*
 * Checks the settings window as a whole: its tabs, their order and size, and that two open windows
 * agree. Both views are built from the fixture's services and so share one set of preferences.
 */
#include "app/settings/SettingsView.h"

#include "app/settings/AreaSettings.h"
#include "app/settings/EditSettings.h"
#include "app/settings/ProfilesSettings.h"
#include "app/settings/ShowSettings.h"

#include "SettingsFixture.h"

#include <QCheckBox>

namespace lumetra {
namespace {

class SettingsViewTest : public testing::SettingsFixture {};

TEST_F(SettingsViewTest, EightTabsInOrderInTheFrame)
{
    SettingsView view(services(), *profiles);
    const QStringList titles{"Displays", "Projection Area", "Profiles", "Edit", "Show", "Phones", "Translation", "Updates"};
    // Asserted because the loop below uses the same index for both lists.
    ASSERT_EQ(view.count(), titles.size());
    for (int i = 0; i < view.count(); ++i) EXPECT_EQ(view.tabText(i), titles[i]);
    EXPECT_EQ(view.size(), QSize(640, 600));
    // The titles alone do not show which page an enum value leads to; these lookups do.
    EXPECT_TRUE(view.page<AreaSettings>(SettingsView::Tab::area));
    EXPECT_TRUE(view.page<ProfilesSettings>(SettingsView::Tab::profiles));
    EXPECT_TRUE(view.page<EditSettings>(SettingsView::Tab::edit));
    EXPECT_TRUE(view.page<ShowSettings>(SettingsView::Tab::show));
}

TEST_F(SettingsViewTest, TwoSettingsWindowsShowOneValue)
{
    SettingsView one(services(), *profiles);
    SettingsView two(services(), *profiles);
    // Both toggles are on by default, so one click turns each off, and the second window must
    // follow without events being processed.
    one.page<ShowSettings>(SettingsView::Tab::show)->hidePointerToggle()->click();
    EXPECT_FALSE(two.page<ShowSettings>(SettingsView::Tab::show)->hidePointerToggle()->isChecked());
    one.page<EditSettings>(SettingsView::Tab::edit)->coloredToggle()->click();
    EXPECT_FALSE(two.page<EditSettings>(SettingsView::Tab::edit)->coloredToggle()->isChecked());
}

} // namespace
} // namespace lumetra
