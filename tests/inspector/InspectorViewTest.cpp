#include "app/inspector/InspectorView.h"

#include "app/document/ProfileStore.h"
#include "app/editor/StatusBarModel.h"
#include "app/inspector/InspectorBlocks.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace lumetra {
namespace {

using namespace inspector;

// A panel over its own preferences and profiles, writing into `settings` as the window would.
class InspectorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        preferences = std::make_unique<Preferences>(std::filesystem::path(dir.filePath("prefs.json").toStdString()));
        qtPreferences = std::make_unique<QtPreferences>(*preferences);
        profiles = std::make_unique<ProfileStore>(*preferences);
        InspectorView::Callbacks callbacks;
        callbacks.setSettings = [this](ProjectSettings s, const QString& name, const QString& key) {
            writes.push_back({s, name, key});
            inputs.settings = std::move(s);
            view->setInputs(inputs);
        };
        callbacks.measure = [](const ProjectSettings& s) { return s.measureContext(); };
        callbacks.resplit = [this] { ++resplits; };
        callbacks.showStructure = [this] { ++structures; };
        inputs.previewLines = {u"The quick brown fox jumps over", u"the lazy dog."};
        view = std::make_unique<InspectorView>(std::move(callbacks), *qtPreferences, *profiles);
        view->setInputs(inputs);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static void commit(QLineEdit* field, const QString& text)
    {
        field->setText(text);
        field->setModified(true);
        emit field->editingFinished();
    }

    struct Write {
        ProjectSettings settings;
        QString name;
        QString key;
    };
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<QtPreferences> qtPreferences;
    std::unique_ptr<ProfileStore> profiles;
    std::unique_ptr<InspectorView> view;
    InspectorView::Inputs inputs;
    std::vector<Write> writes;
    int resplits = 0;
    int structures = 0;
};

TEST_F(InspectorViewTest, SectionsOpenAsStoredAndFollowEveryWindow)
{
    const char* keys[] = {"inspector.projection", "inspector.text", "inspector.device",
                          "inspector.venue",      "inspector.scripts", "inspector.spoken"};
    for (const char* key : keys)
        EXPECT_EQ(view->section(key)->isExpanded(), std::string(key) != "inspector.venue") << key;

    // A second panel over the same preferences: closing a section in one closes it in both.
    InspectorView other({}, *qtPreferences, *profiles);
    emit view->section("inspector.text")->header()->clicked();
    EXPECT_EQ(preferences->boolean("inspector.text"), false);
    EXPECT_FALSE(view->section("inspector.text")->isExpanded());
    EXPECT_FALSE(other.section("inspector.text")->isExpanded());
    EXPECT_EQ(view->section("inspector.text")->header()->caption(), "Show");
    emit other.section("inspector.venue")->header()->clicked();
    EXPECT_TRUE(view->section("inspector.venue")->isExpanded());
    EXPECT_EQ(view->section("inspector.venue")->header()->caption(), "Hide");
    EXPECT_TRUE(writes.empty()) << "opening a section is no change of the project";
}

TEST_F(InspectorViewTest, TheSizeFieldRefusesWhatIsNoPositiveNumber)
{
    for (const char* refused : {"0", "-12", "abc", ""}) {
        commit(view->sizeSlider()->field(), refused);
        EXPECT_TRUE(writes.empty()) << refused;
        EXPECT_EQ(view->sizeSlider()->field()->text(), "64") << "the field shows the value again";
    }
    commit(view->sizeSlider()->field(), "500");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].settings.style.fontSizePx, 500) << "typed values are not clamped to the slider";
    EXPECT_EQ(writes[0].name, "Change Text Style");
    EXPECT_TRUE(writes[0].key.isEmpty());
    EXPECT_EQ(view->sizeSlider()->slider()->value(), view->sizeSlider()->slider()->maximum());
}

TEST_F(InspectorViewTest, ADragOfTheSliderIsOneMergedEdit)
{
    QSlider* slider = view->sizeSlider()->slider();
    slider->setSliderDown(true);
    slider->setValue(slider->value() + 300);
    slider->setValue(slider->value() + 300);
    slider->setSliderDown(false);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_FALSE(writes[0].key.isEmpty());
    EXPECT_EQ(writes[0].key, writes[1].key);
    EXPECT_EQ(writes.back().settings.style.fontSizePx, std::round(writes.back().settings.style.fontSizePx));
    const size_t afterFirst = writes.size();
    slider->setSliderDown(true);
    emit slider->sliderPressed();
    slider->setValue(slider->value() + 300);
    slider->setSliderDown(false);
    ASSERT_GT(writes.size(), afterFirst);
    EXPECT_NE(writes.back().key, writes[0].key) << "a second drag is a step of its own";
}

TEST_F(InspectorViewTest, SeatAndAngleFieldsRefuseZeroAndBelow)
{
    emit view->section("inspector.venue")->header()->clicked();
    commit(view->farthestSeatField(), "0");
    commit(view->nearestSeatField(), "-3");
    commit(view->visualAngleField(), "0");
    commit(view->visualAngleField(), "x");
    EXPECT_TRUE(writes.empty());
    commit(view->farthestSeatField(), "20");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].name, "Change Location");
    EXPECT_EQ(inputs.settings.venue.farthestSeatM, 20);
    commit(view->farthestSeatField(), "");
    EXPECT_EQ(inputs.settings.venue.farthestSeatM, std::nullopt) << "an emptied field makes it absent";
}

TEST_F(InspectorViewTest, TheAdviceButtonSetsTheSizeTheFarthestSeatNeeds)
{
    EXPECT_FALSE(view->adviceButton()->isVisibleTo(view.get())) << "no width, no seat: no capitals advice";
    commit(view->imageWidthField(), "4");
    commit(view->farthestSeatField(), "40");
    ASSERT_EQ(writes.size(), 2u);
    ASSERT_FALSE(view->advice().empty());
    EXPECT_EQ(view->advice()[0].kind, AdviceItem::Kind::capitals);
    EXPECT_FALSE(view->advice()[0].ok) << "64 px is too small from 40 m";
    ASSERT_TRUE(view->adviceButton()->isVisibleTo(view.get()));
    const double needed = view->advice()[1].sizePx;
    view->adviceButton()->click();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(inputs.settings.style.fontSizePx, needed);
    EXPECT_TRUE(view->advice()[0].ok);
    EXPECT_FALSE(view->adviceButton()->isVisibleTo(view.get())) << "the size now meets the seat";
}

TEST_F(InspectorViewTest, TitleLengthToggleAndField)
{
    EXPECT_FALSE(view->titleLengthToggle()->isChecked());
    view->titleLengthToggle()->click();
    EXPECT_EQ(inputs.settings.style.maxTitleChars, 80);
    EXPECT_EQ(view->titleLengthField()->text(), "80");
    commit(view->titleLengthField(), "60");
    EXPECT_EQ(inputs.settings.style.maxTitleChars, 60);
    view->titleLengthToggle()->click();
    EXPECT_EQ(inputs.settings.style.maxTitleChars, std::nullopt);
    view->titleLengthToggle()->click();
    EXPECT_EQ(inputs.settings.style.maxTitleChars, 80);
    commit(view->titleLengthField(), "");
    EXPECT_EQ(inputs.settings.style.maxTitleChars, std::nullopt);
    EXPECT_FALSE(view->titleLengthToggle()->isChecked());
}

TEST_F(InspectorViewTest, DeviceProfilesAreSavedChosenAndMarkedEdited)
{
    QMenu* menu = view->deviceProfiles()->preparedMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), "No saved profiles");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_EQ(menu->actions()[2]->text(), "Save Profile");
    menu->actions()[2]->trigger();
    ASSERT_EQ(profiles->devices().size(), 1u);
    EXPECT_FALSE(view->deviceProfiles()->preparedMenu()->actions().last()->isEnabled()) << "saved already";

    commit(view->pixelWidthField(), "1280");
    EXPECT_EQ(view->deviceProfiles()->text(), "Projector FHD (edited)");
    EXPECT_TRUE(view->deviceProfiles()->preparedMenu()->actions().last()->isEnabled());
    view->deviceProfiles()->preparedMenu()->actions()[0]->trigger();
    EXPECT_EQ(inputs.settings.device.pixelWidth, 1920);
    EXPECT_EQ(view->deviceProfiles()->text(), "Projector FHD");
    EXPECT_EQ(writes.back().name, "Change Device");
}

TEST_F(InspectorViewTest, TypingANameIsOneMergedEdit)
{
    NameField* name = view->deviceName();
    name->setFocus();
    QTest::keyClicks(name, "LED");
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front().key, writes.back().key);
    EXPECT_EQ(inputs.settings.device.name, u"Projector FHDLED");
    emit name->editingFinished();
    QTest::keyClick(name, Qt::Key_A);
    EXPECT_NE(writes.back().key, writes.front().key);
}

TEST_F(InspectorViewTest, TypeAndLinesPopUps)
{
    QMenu* kinds = view->deviceKind()->preparedMenu();
    ASSERT_EQ(kinds->actions().size(), 3);
    EXPECT_EQ(kinds->actions()[0]->text(), "Projector");
    EXPECT_EQ(kinds->actions()[1]->text(), "LED");
    EXPECT_EQ(kinds->actions()[2]->text(), "Screen");
    EXPECT_TRUE(kinds->actions()[0]->isChecked());
    kinds->actions()[1]->trigger();
    EXPECT_EQ(inputs.settings.device.kind, DisplayDevice::Kind::led);
    EXPECT_EQ(view->deviceKind()->text(), "LED");

    inputs.settings.device.maxLines = 6;
    view->setInputs(inputs);
    EXPECT_EQ(view->linesPopUp()->text(), "6");
    QMenu* lines = view->linesPopUp()->preparedMenu();
    ASSERT_EQ(lines->actions().size(), 4);
    for (QAction* action : lines->actions()) EXPECT_FALSE(action->isChecked());
    lines->actions()[2]->trigger();
    EXPECT_EQ(inputs.settings.device.maxLines, 3);
}

TEST_F(InspectorViewTest, PreviewSummaryAndBottomBar)
{
    EXPECT_EQ(view->measureSummaryText(), measureSummary(inputs.settings.measureContext()));
    inputs.settings.device.pixelWidth = 0;
    inputs.settings.device.pixelHeight = -5;
    view->setInputs(inputs);
    EXPECT_EQ(view->previewAspectRatio(), 1.0);
    view->structureButton()->click();
    view->resplitButton()->click();
    EXPECT_EQ(structures, 1);
    EXPECT_EQ(resplits, 1);
    EXPECT_TRUE(writes.empty()) << "rendering never writes";
}

TEST_F(InspectorViewTest, TheFontRowsWriteAMemberOfTheChosenFamily)
{
    PopUp* style = view->fontRows()->stylePopUp();
    EXPECT_FALSE(style->text().isEmpty()) << "Helvetica-Bold is drawn in a bold face";
    QMenu* families = view->fontRows()->familyPopUp()->preparedMenu();
    ASSERT_FALSE(families->actions().isEmpty());
    QAction* other = nullptr;
    for (QAction* action : families->actions())
        if (!other && !action->isChecked() && !installedFonts().members(action->text().toStdU16String()).empty())
            other = action;
    ASSERT_NE(other, nullptr);
    other->trigger();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_NE(inputs.settings.style.fontName, u"Helvetica-Bold");
    EXPECT_EQ(view->fontRows()->familyPopUp()->text(), other->text());
}

} // namespace
} // namespace lumetra
