/*
 * Drives an InspectorView without a window or document, with the fixture standing in for the owner
 * of the settings. An edit in the panel goes out through setSettings, is recorded in `writes`,
 * stored in `inputs` and handed straight back with setInputs, so the panel shows its own edit the
 * way it would show anyone else's. The language, script and translation callbacks only log a line
 * in `calls`, and two buttons only bump counters. After those the panel keeps its old state until
 * a test alters `inputs` and calls setInputs itself. The tests then compare what was written with
 * what the widgets show.
 */
#include "app/inspector/InspectorView.h"

#include "app/document/ProfileStore.h"
#include "app/editor/StatusBarModel.h"
#include "app/inspector/InspectorBlocks.h"
#include "app/inspector/LanguageRows.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"
#include "tests/support/ShownText.h"
#include "engine/fonts/Fonts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "engine/Text.h"
#include "engine/fonts/Fonts.h"

namespace lumetra {
namespace {

using namespace inspector;

// A panel over its own preferences and profiles, writing into `settings` as the window would.
class InspectorViewTest : public ::testing::Test {
protected:
    // The order matters: the Qt wrapper and the profile store are built on the preferences, and
    // the view on both, so it comes last.
    void SetUp() override
    {
        // The expected texts are English, such as "German", and numbers are typed in US form. The
        // default locale is pinned before any widget exists so that the machine's own setting
        // can't change the results.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        preferences = std::make_unique<Preferences>(std::filesystem::path(dir.filePath("prefs.json").toStdString()));
        qtPreferences = std::make_unique<QtPreferences>(*preferences);
        profiles = std::make_unique<ProfileStore>(*preferences);
        InspectorView::Callbacks callbacks;
        // Closes the loop from widget to settings and back. `view` is still null while the
        // InspectorView constructor runs, so this must not be called from there.
        callbacks.setSettings = [this](ProjectSettings s, const QString& name, const QString& key) {
            writes.push_back({s, name, key});
            // The settings are moved only after a copy went into `writes`; the other way round the
            // record would hold a moved-from value.
            inputs.settings = std::move(s);
            view->setInputs(inputs);
        };
        // PreviewSummaryAndBottomBar repeats this call with the same 6.0 to get its expected
        // summary, so the two must change together.
        callbacks.measure = [](const ProjectSettings& s) { return deviceMeasureContext(s.device, s.style, 6.0); };
        callbacks.resplit = [this] { ++resplits; };
        callbacks.showStructure = [this] { ++structures; };
        callbacks.setProjected = [this](std::optional<std::u16string> code) { calls.push_back("project " + str(code)); };
        callbacks.setTitlesLanguage = [this](std::optional<std::u16string> code) { calls.push_back("titles " + str(code)); };
        callbacks.setSpokenLanguage = [this](std::optional<std::u16string> code) { calls.push_back("spoken " + str(code)); };
        callbacks.importSpoken = [this] { calls.push_back("import spoken"); };
        callbacks.removeSpoken = [this] { calls.push_back("remove spoken"); };
        callbacks.addFromScript = [this] { calls.push_back("add from script"); };
        // Logs the code and the service's raw value, for example "translate de deepL".
        callbacks.translate = [this](const std::u16string& code, TranslationService service) {
            calls.push_back("translate " + utf8(code) + " " + std::string(rawValue(service)));
        };
        callbacks.remove = [this](const std::u16string& code) { calls.push_back("remove " + utf8(code)); };
        callbacks.change = [this](const std::u16string& from, const std::u16string& to) {
            calls.push_back("change " + utf8(from) + " " + utf8(to));
        };
        inputs.previewLines = {u"The quick brown fox jumps over", u"the lazy dog."};
        view = std::make_unique<InspectorView>(std::move(callbacks), *qtPreferences, *profiles);
        // The first setInputs comes from the fixture, so a test starts with a panel that already
        // shows the default settings and the preview lines.
        view->setInputs(inputs);
    }
    // The default locale belongs to the whole process, so it is put back to the C locale for the
    // tests that run afterwards.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Stands in for typing a value and leaving the field. QLineEdit::setText clears the modified
    // flag, so the flag has to be set after it. The signal is emitted by hand because neither
    // focus nor Return is involved.
    static void commit(QLineEdit* field, const QString& text)
    {
        field->setText(text);
        field->setModified(true);
        emit field->editingFinished();
    }

    // One call of setSettings: the whole settings after the edit, the name of the edit, and a key
    // that is equal for edits meant to merge and empty for an edit that stands alone.
    struct Write {
        ProjectSettings settings;
        QString name;
        QString key;
    };
    // Members are destroyed in reverse order, so the view goes before the stores it refers to, and
    // the directory with the preferences file goes last.
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<QtPreferences> qtPreferences;
    std::unique_ptr<ProfileStore> profiles;
    std::unique_ptr<InspectorView> view;
    // The current state as the owner holds it. After an edit its `settings` equal those of the
    // last write, so tests read results here.
    InspectorView::Inputs inputs;
    std::vector<Write> writes;
    // Gives an absent code a visible form, so that choosing no language can be told apart from not
    // calling at all.
    static std::string str(const std::optional<std::u16string>& code) { return code ? utf8(*code) : "none"; }
    std::vector<std::string> calls;
    int resplits = 0;
    int structures = 0;
};

TEST_F(InspectorViewTest, SectionsOpenAsStoredAndFollowEveryWindow)
{
    const char* keys[] = {"inspector.projection", "inspector.text", "inspector.device",
                          "inspector.venue",      "inspector.scripts", "inspector.spoken"};
    // Nothing is stored yet, so this checks the defaults: the venue section starts closed and the
    // other five open.
    for (const char* key : keys)
        EXPECT_EQ(view->section(key)->isExpanded(), std::string(key) != "inspector.venue") << key;

    // A second panel over the same preferences: closing a section in one closes it in both.
    InspectorView other({}, *qtPreferences, *profiles);
    // The second panel was built with empty callbacks, so the change can only reach it through the
    // shared preferences.
    emit view->section("inspector.text")->header()->clicked();
    EXPECT_EQ(preferences->boolean("inspector.text"), false);
    EXPECT_FALSE(view->section("inspector.text")->isExpanded());
    EXPECT_FALSE(other.section("inspector.text")->isExpanded());
    // The caption names what a click would do next, not the present state: a closed section says
    // "Show", an open one "Hide".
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
        // A refused value causes no write and so no setInputs. The field has to restore the 64 by
        // itself.
        EXPECT_EQ(view->sizeSlider()->field()->text(), "64") << "the field shows the value again";
    }
    commit(view->sizeSlider()->field(), "500");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].settings.style.fontSizePx, 500) << "typed values are not clamped to the slider";
    EXPECT_EQ(writes[0].name, "Change Text Style");
    // An empty key keeps a typed size from merging with the edit before it.
    EXPECT_TRUE(writes[0].key.isEmpty());
    // The slider can't reach 500, so it rests at its end while the settings keep the typed value.
    EXPECT_EQ(view->sizeSlider()->slider()->value(), view->sizeSlider()->slider()->maximum());
}

TEST_F(InspectorViewTest, ADragOfTheSliderIsOneMergedEdit)
{
    QSlider* slider = view->sizeSlider()->slider();
    // QAbstractSlider::setSliderDown emits sliderPressed and sliderReleased when the state
    // changes, so this marks the start of a drag without mouse events.
    slider->setSliderDown(true);
    slider->setValue(slider->value() + 300);
    slider->setValue(slider->value() + 300);
    slider->setSliderDown(false);
    // Guards the access to writes[1] below: each of the two moves must have been written, not just
    // the end of the drag.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_FALSE(writes[0].key.isEmpty());
    EXPECT_EQ(writes[0].key, writes[1].key);
    // Slider positions are turned into whole pixels, so a drag never leaves a fractional size.
    EXPECT_EQ(writes.back().settings.style.fontSizePx, std::round(writes.back().settings.style.fontSizePx));
    const size_t afterFirst = writes.size();
    slider->setSliderDown(true);
    // setSliderDown(true) has already emitted this signal, so the press is reported twice here.
    // The key must differ from the first drag's all the same.
    emit slider->sliderPressed();
    slider->setValue(slider->value() + 300);
    slider->setSliderDown(false);
    ASSERT_GT(writes.size(), afterFirst);
    EXPECT_NE(writes.back().key, writes[0].key) << "a second drag is a step of its own";
}

TEST_F(InspectorViewTest, SeatAndAngleFieldsRefuseZeroAndBelow)
{
    // The venue section starts closed, so it is opened before its fields are used.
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
    // Empty is not the same as zero here. These values are optional, so clearing the field removes
    // the 20, whereas "0" was refused above and the size field refuses an empty text.
    commit(view->farthestSeatField(), "");
    EXPECT_EQ(inputs.settings.venue.farthestSeatM, std::nullopt) << "an emptied field makes it absent";
}

TEST_F(InspectorViewTest, TheAdviceButtonSetsTheSizeTheFarthestSeatNeeds)
{
    EXPECT_FALSE(view->adviceButton()->isVisibleTo(view.get())) << "no width, no seat: no capitals advice";
    commit(view->imageWidthField(), "4");
    commit(view->farthestSeatField(), "40");
    // One write for the width and one for the seat. The advice is worked out from both.
    ASSERT_EQ(writes.size(), 2u);
    ASSERT_FALSE(view->advice().empty());
    EXPECT_EQ(view->advice()[0].kind, AdviceItem::Kind::capitals);
    EXPECT_FALSE(view->advice()[0].ok) << "64 px is too small from 40 m";
    ASSERT_TRUE(view->adviceButton()->isVisibleTo(view.get()));
    // Read before the click, because the click writes the settings and setInputs then works the
    // advice out anew. Entry 0 says whether the present size is enough, entry 1 carries the size
    // that would be.
    const double needed = view->advice()[1].sizePx;
    view->adviceButton()->click();
    ASSERT_EQ(writes.size(), 3u);
    // The button must write exactly the advised number. A rounded-down one could leave the
    // capitals advice unmet and the button in place.
    EXPECT_EQ(inputs.settings.style.fontSizePx, needed);
    EXPECT_TRUE(view->advice()[0].ok);
    EXPECT_FALSE(view->adviceButton()->isVisibleTo(view.get())) << "the size now meets the seat";

    // A large venue needs more than the Size slider reaches: the button still offers it.
    commit(view->farthestSeatField(), "300");
    ASSERT_TRUE(view->adviceButton()->isVisibleTo(view.get()));
    ASSERT_GE(view->advice().size(), 2u);
    const double large = view->advice()[1].sizePx;
    // At 300 m the advised size passes 400 px. The cast to a whole number then gives the digits as
    // the button and the field print them, without decimals or group separators.
    EXPECT_GT(large, 400);
    EXPECT_EQ(view->adviceButton()->text(), QString("Use %1 px for the Farthest Seat").arg(qlonglong(large)));
    view->adviceButton()->click();
    EXPECT_EQ(inputs.settings.style.fontSizePx, large);
    EXPECT_EQ(view->sizeSlider()->field()->text(), QString::number(qlonglong(large)));
    EXPECT_TRUE(view->advice()[0].ok);
}

TEST_F(InspectorViewTest, TitleLengthToggleAndField)
{
    EXPECT_FALSE(view->titleLengthToggle()->isChecked());
    // Switching the limit on writes a starting value of 80, since an absent limit has no number to
    // show.
    view->titleLengthToggle()->click();
    EXPECT_EQ(inputs.settings.style.maxTitleChars, 80);
    EXPECT_EQ(view->titleLengthField()->text(), "80");
    commit(view->titleLengthField(), "60");
    EXPECT_EQ(inputs.settings.style.maxTitleChars, 60);
    view->titleLengthToggle()->click();
    EXPECT_EQ(inputs.settings.style.maxTitleChars, std::nullopt);
    // The 60 typed before is not remembered: switching off made the limit absent, so switching on
    // starts at 80 again.
    view->titleLengthToggle()->click();
    EXPECT_EQ(inputs.settings.style.maxTitleChars, 80);
    // Emptying the field amounts to switching the limit off, and the toggle has to follow.
    commit(view->titleLengthField(), "");
    EXPECT_EQ(inputs.settings.style.maxTitleChars, std::nullopt);
    EXPECT_FALSE(view->titleLengthToggle()->isChecked());
}

TEST_F(InspectorViewTest, DeviceProfilesAreSavedChosenAndMarkedEdited)
{
    // With no profile stored the menu still has three entries: a disabled placeholder, a separator
    // and the save command.
    QMenu* menu = view->deviceProfiles()->preparedMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), "No saved profiles");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_EQ(menu->actions()[2]->text(), "Save Profile");
    menu->actions()[2]->trigger();
    ASSERT_EQ(profiles->devices().size(), 1u);
    // The menu is asked for again after each change, because its entries depend on the stored
    // profiles and on the current device. Saving is disabled while the device equals its saved
    // profile.
    EXPECT_FALSE(view->deviceProfiles()->preparedMenu()->actions().last()->isEnabled()) << "saved already";

    // Going from 1920 to 1280 leaves the name alone but makes the device differ from the profile
    // of that name, which adds the mark and enables saving again.
    commit(view->pixelWidthField(), "1280");
    EXPECT_EQ(view->deviceProfiles()->text(), "Projector FHD (edited)");
    EXPECT_TRUE(view->deviceProfiles()->preparedMenu()->actions().last()->isEnabled());
    // The saved profile has taken the placeholder's position. Choosing it brings back the 1920,
    // and the mark goes with the difference.
    view->deviceProfiles()->preparedMenu()->actions()[0]->trigger();
    EXPECT_EQ(inputs.settings.device.pixelWidth, 1920);
    EXPECT_EQ(view->deviceProfiles()->text(), "Projector FHD");
    EXPECT_EQ(writes.back().name, "Change Device");
}

TEST_F(InspectorViewTest, TypingANameIsOneMergedEdit)
{
    NameField* name = view->deviceName();
    name->setFocus();
    // Each letter is written and comes straight back through setInputs while the field is being
    // typed in. The cursor must stay at the end through that, or the letters would not add up to
    // "Projector FHDLED".
    QTest::keyClicks(name, "LED");
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front().key, writes.back().key);
    EXPECT_EQ(inputs.settings.device.name, u"Projector FHDLED");
    // Finishing the edit closes the merged step. The letter typed next must carry another key.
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

    // A project may hold a number of lines that the menu doesn't offer. The button shows the 6 as
    // it is, and none of the four entries is checked, so the value isn't silently changed to one
    // of them.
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
    EXPECT_EQ(view->measureSummaryText(), measureSummary(deviceMeasureContext(inputs.settings.device, inputs.settings.style, 6.0)));
    // Sizes like these can't be typed in the fields but may arrive with the settings. The ratio
    // falls back to 1.0 instead of dividing by zero or turning negative.
    inputs.settings.device.pixelWidth = 0;
    inputs.settings.device.pixelHeight = -5;
    view->setInputs(inputs);
    EXPECT_EQ(view->previewAspectRatio(), 1.0);
    view->structureButton()->click();
    view->resplitButton()->click();
    EXPECT_EQ(structures, 1);
    EXPECT_EQ(resplits, 1);
    // Covers two things: showing new inputs must not write them back, and the two buttons of the
    // bottom bar report through their own callbacks.
    EXPECT_TRUE(writes.empty()) << "rendering never writes";
}

TEST_F(InspectorViewTest, TheFontRowsWriteAMemberOfTheChosenFamily)
{
    PopUp* style = view->fontRows()->stylePopUp();
    EXPECT_FALSE(style->text().isEmpty()) << "Helvetica-Bold is drawn in a bold face";
    QMenu* families = view->fontRows()->familyPopUp()->preparedMenu();
    ASSERT_FALSE(families->actions().isEmpty());
    // Takes the first family that isn't the current one and has members. Which one that is depends
    // on the fonts of the machine, so the test never names it and stops if there is none.
    QAction* other = nullptr;
    for (QAction* action : families->actions())
        if (!other && !action->isChecked() && !installedFonts().members(action->text().toStdU16String()).empty())
            other = action;
    ASSERT_NE(other, nullptr);
    other->trigger();
    // Family and member must change in a single write, so that one undo brings the old font back.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_NE(inputs.settings.style.fontName, u"Helvetica-Bold");
    EXPECT_EQ(view->fontRows()->familyPopUp()->text(), other->text());
}

TEST_F(InspectorViewTest, ProjectionOffersTheAddedLanguages)
{
    // Without added languages there is nothing to choose, so a plain label takes the place of the
    // pop-up.
    EXPECT_TRUE(view->projectedLabel()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->projectedPopUp()->isVisibleTo(view.get()));
    EXPECT_EQ(view->projectedLabel()->text(), "Language of the titles");
    inputs.languages.titlesLanguage = u"en";
    view->setInputs(inputs);
    EXPECT_EQ(view->projectedLabel()->text(), "English");

    inputs.languages.languages = {{u"fr"}, {u"de"}};
    inputs.languages.projected = u"de";
    inputs.languages.untranslatedProjected = 3;
    view->setInputs(inputs);
    ASSERT_TRUE(view->projectedPopUp()->isVisibleTo(view.get()));
    EXPECT_EQ(view->projectedPopUp()->text(), "German");
    QMenu* menu = view->projectedPopUp()->preparedMenu();
    // The titles' own language comes first, then the added ones in their order: English, French,
    // German. Projected is "de", hence the check on entry 2.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), "English");
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    // Projecting the titles themselves means that no added language is projected, so English is
    // reported as an absent code and not as "en". The callback only logs, so the menu stays valid
    // for the second choice.
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"project none", "project fr"}));
    EXPECT_TRUE(view->untranslatedNote()->isVisibleTo(view.get()));
    EXPECT_EQ(view->untranslatedNote()->text(),
              "3 titles have no text in the projected language: the display stays empty for them.");
    inputs.languages.untranslatedProjected = 0;
    view->setInputs(inputs);
    EXPECT_FALSE(view->untranslatedNote()->isVisibleTo(view.get()));
}

TEST_F(InspectorViewTest, TitlesListEveryLanguageWithItsSource)
{
    inputs.languages.titlesLanguage = u"en";
    inputs.languages.titlesScriptName = u"Visit.fountain";
    // One language for each kind of source. French has both a file and a service, and the service
    // wins in the row; German has only a file; Italian has neither and counts as written by hand.
    inputs.languages.languages = {{u"fr", u"Visite.docx", u"…", u"DeepL"}, {u"de", u"Besuch.txt"}, {u"it"}};
    inputs.languages.taken = {u"en", u"fr", u"de", u"it"};
    view->setInputs(inputs);
    // The titles always have a language row, but it can't be removed.
    EXPECT_EQ(view->titlesLanguageRow()->removeButton(), nullptr);
    EXPECT_EQ(view->titlesLanguageRow()->source(), "Visit.fountain");
    EXPECT_EQ(view->titlesLanguageRow()->popUp()->text(), "English");
    const auto& rows = view->addedLanguageRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->source(), "Translated by DeepL");
    EXPECT_EQ(rows[1]->source(), "Besuch.txt");
    EXPECT_EQ(rows[2]->source(), "Written by hand");
    EXPECT_EQ(rows[1]->popUp()->text(), "German");

    // The callback only logs, so the Italian row stays and the references into `rows` remain
    // usable for the steps below.
    rows[2]->removeButton()->click();
    // Picking another language renames; picking the same one does nothing.
    QMenu* menu = rows[1]->popUp()->preparedMenu();
    for (QAction* action : menu->actions()) {
        if (action->text() == "Spanish") action->trigger();
        if (action->text() == "German") {
            EXPECT_TRUE(action->isChecked());
            action->trigger();
        }
    }
    // The row of the titles reports its choice through setTitlesLanguage with the new code alone,
    // where an added row gives the old and the new one.
    for (QAction* action : view->titlesLanguageRow()->popUp()->preparedMenu()->actions())
        if (action->text() == "Dutch") action->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"remove it", "change de es", "titles nl"}));

    inputs.languages.languages.pop_back();
    view->setInputs(inputs);
    EXPECT_EQ(view->addedLanguageRows().size(), 2u);
}

TEST_F(InspectorViewTest, AddLanguageOffersEachServicesTargetsNotTakenYet)
{
    inputs.languages.taken = {u"en", u"fr"};
    // With "en" and "fr" taken, the on-device service has no target left, while the other keeps
    // "de", "nl" and "es".
    inputs.translationTargets = {{TranslationService::onDevice, {u"fr"}},
                                 {TranslationService::deepL, {u"fr", u"de", u"nl", u"en", u"es"}}};
    view->setInputs(inputs);
    QMenu* menu = view->addLanguageMenu()->preparedMenu();
    ASSERT_EQ(menu->actions().size(), 2) << "nothing left for the on-device service: no submenu";
    EXPECT_EQ(menu->actions()[0]->text(), "From a Script in That Language…");
    QMenu* deepL = menu->actions()[1]->menu();
    ASSERT_NE(deepL, nullptr);
    EXPECT_EQ(menu->actions()[1]->text(), "Translate with DeepL");
    QStringList names;
    for (QAction* action : deepL->actions()) names << action->text();
    // The entries are sorted by their shown names and not by the order of the targets: Dutch,
    // German, Spanish.
    EXPECT_EQ(names, (QStringList{"Dutch", "German", "Spanish"}));
    menu->actions()[0]->trigger();
    deepL->actions()[1]->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"add from script", "translate de deepL"}));

    // Now the second service has run out too, and only the script entry remains.
    inputs.languages.taken = {u"en", u"fr", u"de", u"nl", u"es"};
    view->setInputs(inputs);
    EXPECT_EQ(view->addLanguageMenu()->preparedMenu()->actions().size(), 1);
}

TEST_F(InspectorViewTest, TheSpokenScriptSectionFollowsTheScript)
{
    // Without a spoken script the section offers the import alone.
    EXPECT_TRUE(view->importSpokenButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->spokenLanguagePopUp()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->removeSpokenButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->spokenNote()->isVisibleTo(view.get()));
    view->importSpokenButton()->click();

    inputs.scripts.spokenName = u"La Visita.docx";
    inputs.scripts.spoken.aligned = 120;
    inputs.scripts.spoken.speeches = 130;
    inputs.spokenLanguage = u"it";
    view->setInputs(inputs);
    EXPECT_FALSE(view->importSpokenButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->spokenNameLabel()->fullText(), "La Visita.docx");
    EXPECT_EQ(view->spokenLanguagePopUp()->text(), "Italian");
    // The note is built from the counts in the inputs. The part about lines without a title is
    // left out while that count is zero.
    EXPECT_EQ(view->spokenNote()->text(), "120 of 130 speeches paired with the spoken script.");
    inputs.scripts.spoken.unsubtitled = 4;
    view->setInputs(inputs);
    EXPECT_EQ(view->spokenNote()->text(),
              "120 of 130 speeches paired with the spoken script. 4 spoken lines have no title.");
    // One line needs the singular in both noun and verb.
    inputs.scripts.spoken.unsubtitled = 1;
    view->setInputs(inputs);
    EXPECT_EQ(view->spokenNote()->text(), "120 of 130 speeches paired with the spoken script. 1 spoken line has no title.");
    view->replaceSpokenButton()->click();
    view->removeSpokenButton()->click();
    for (QAction* action : view->spokenLanguagePopUp()->preparedMenu()->actions())
        if (action->text() == "French") action->trigger();
    // Importing and replacing share one callback, hence "import spoken" twice.
    EXPECT_EQ(calls, (std::vector<std::string>{"import spoken", "import spoken", "remove spoken", "spoken fr"}));

    // A script whose language is unknown shows a dash, not an empty button.
    inputs.spokenLanguage.reset();
    view->setInputs(inputs);
    EXPECT_EQ(view->spokenLanguagePopUp()->text(), "\u2013");
}

TEST_F(InspectorViewTest, TheResolutionOfTheTitlesDisplayIsOneStepAway)
{
    EXPECT_FALSE(view->useDisplayButton()->isVisibleTo(view.get())) << "no titles display chosen";
    inputs.titlesDisplay = InspectorDisplay{"Projector 2", 1280, 800};
    view->setInputs(inputs);
    ASSERT_TRUE(view->useDisplayButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->useDisplayButton()->text(), "Use 1280 × 800 px of “Projector 2”");
    // Width and height have to travel in one write. Two writes would need two undos and pass
    // through a size that no display has.
    view->useDisplayButton()->click();
    ASSERT_EQ(writes.size(), 1u) << "both sizes in one step";
    EXPECT_EQ(inputs.settings.device.pixelWidth, 1280);
    EXPECT_EQ(inputs.settings.device.pixelHeight, 800);
    EXPECT_FALSE(view->useDisplayButton()->isVisibleTo(view.get())) << "the device matches the display now";
}

TEST_F(InspectorViewTest, NamesFromOutsideShowAsWritten)
{
    using testing::shownMenuText;
    view->resize(320, 900);
    // The name is cut to the label's real width, so the panel must be shown at a narrow size and
    // laid out before the texts can be compared.
    view->show();

    // A file name cut short in the row shows whole, as written, in its tool tip.
    const QString file = QStringLiteral("<b>La Visita</b> <img src=\"x\"> della vecchia signora, atto primo.docx");
    // The name holds markup on purpose. Both the label and the tool tip must show the tags as
    // letters instead of rendering them.
    inputs.scripts.spokenName = file.toStdU16String();
    view->setInputs(inputs);
    QCoreApplication::processEvents();
    MiddleElidedLabel* name = view->spokenNameLabel();
    ASSERT_NE(name->text(), file) << "the name is cut short";
    EXPECT_EQ(testing::shownText(*name), name->text());
    EXPECT_EQ(testing::shownToolTip(name->toolTip()).toStdString(), file.toStdString());

    // "&" in a display's or a profile's name is a letter, not a shortcut mark.
    inputs.titlesDisplay = InspectorDisplay{"Left & Right", 1280, 800};
    view->setInputs(inputs);
    // Qt takes a single "&" in a button text as a shortcut mark, so the comparison is made on the
    // text as the user would see it.
    EXPECT_EQ(shownMenuText(view->useDisplayButton()->text()).toStdString(), "Use 1280 × 800 px of “Left & Right”");
    inputs.settings.device.name = u"Tom & Jerry";
    view->setInputs(inputs);
    // The last entry saves the profile under the device's name, which then has to appear correctly
    // on the button and as the first entry of the menu.
    view->deviceProfiles()->preparedMenu()->actions().last()->trigger();
    EXPECT_EQ(shownMenuText(view->deviceProfiles()->text()).toStdString(), "Tom & Jerry");
    EXPECT_EQ(shownMenuText(view->deviceProfiles()->preparedMenu()->actions()[0]->text()).toStdString(), "Tom & Jerry");
}

} // namespace
} // namespace lumetra
