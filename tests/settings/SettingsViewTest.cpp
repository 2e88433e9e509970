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
    ASSERT_EQ(view.count(), titles.size());
    for (int i = 0; i < view.count(); ++i) EXPECT_EQ(view.tabText(i), titles[i]);
    EXPECT_EQ(view.size(), QSize(640, 600));
    EXPECT_TRUE(view.page<AreaSettings>(SettingsView::area));
    EXPECT_TRUE(view.page<ProfilesSettings>(SettingsView::profiles));
    EXPECT_TRUE(view.page<EditSettings>(SettingsView::edit));
    EXPECT_TRUE(view.page<ShowSettings>(SettingsView::show));
}

TEST_F(SettingsViewTest, TwoSettingsWindowsShowOneValue)
{
    SettingsView one(services(), *profiles);
    SettingsView two(services(), *profiles);
    one.page<ShowSettings>(SettingsView::show)->hidePointerToggle()->click();
    EXPECT_FALSE(two.page<ShowSettings>(SettingsView::show)->hidePointerToggle()->isChecked());
    one.page<EditSettings>(SettingsView::edit)->coloredToggle()->click();
    EXPECT_FALSE(two.page<EditSettings>(SettingsView::edit)->coloredToggle()->isChecked());
}

} // namespace
} // namespace lumetra
