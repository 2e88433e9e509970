/*
 * Checks the Phones tab, first as a plain mapping from server state to visible parts, then over a
 * running server with clients holding streams open. Toggles and the new-code dialog act on the
 * server, and the tests follow the effect both ways: into the tab's labels and out to the clients,
 * whose streams must close. Two of the server tests take the machine's network as it is and check
 * address and codes only if the server has a URL. The last one supplies the local address itself
 * and runs the tab inside the whole settings view.
 */
#include "app/settings/PhonesSettings.h"

#include "app/document/ProfileStore.h"
#include "app/services/ApplicationServices.h"
#include "app/settings/SettingsView.h"

#include "tests/phones/PhoneTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QAbstractScrollArea>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace lumetra {
namespace {

using Parts = PhonesSettings::Parts;
using State = PhonesSettings::State;
using testing::Client;
using testing::waitFor;

TEST(PhonesSettingsParts, WhatTheFormShows)
{
    const QString phone = "http://192.168.1.5:8080", remote = phone + "/remote?k=abc";
    struct Case {
        const char* name;
        State state;
        Parts parts;
    };
    // State lists phones on, remote on, port, problem, phone address, remote address. Parts lists
    // audience block, remote block, problem, no-network warning, network note. A block needs both
    // its switch and an address: in the third case the phone address is known, yet the audience
    // block stays hidden because phones are off.
    const Case cases[] = {
        {"both off, no problem", {false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {}},
        {"phones on, listening with an address", {true, false, 8080, std::nullopt, phone, std::nullopt},
         {true, false, false, false, true}},
        {"remote on, listening with an address", {false, true, 8080, std::nullopt, phone, remote},
         {false, true, false, false, true}},
        {"listening without an address", {true, true, 8080, std::nullopt, std::nullopt, std::nullopt},
         {false, false, false, true, true}},
        {"a problem, not listening", {true, false, std::nullopt, QString("no free port"), std::nullopt, std::nullopt},
         {false, false, true, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(PhonesSettings::partsFor(c.state), c.parts) << c.name;
}

class PhonesSettingsTest : public testing::PhoneServerFixture {};

TEST_F(PhonesSettingsTest, TurningPhonesOffClosesTheStreamsAndTheTabShowsIt)
{
    // The two arguments switch phones and the remote on or off.
    PhoneServer& phones = startServer(true, false);
    PhonesSettings tab(phones);
    tab.show();
    Client first(port()), second(port());
    // A phone counts as connected while its event stream is open, so both clients send the request
    // and keep the connection.
    for (Client* c : {&first, &second}) c->send("GET /events HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return phones.phoneCount() == 2; }));
    EXPECT_TRUE(tab.phonesToggle()->isChecked());
    EXPECT_FALSE(tab.remoteToggle()->isChecked());
    // isVisibleTo asks whether the widget would show whenever the tab does, so the answer does not
    // depend on the tab's own window being on screen.
    EXPECT_FALSE(tab.remoteBlock()->isVisibleTo(&tab));
    EXPECT_TRUE(tab.networkNote()->isVisibleTo(&tab));
    // Without a network address there is no URL to show; the tab then has to show the warning in
    // place of the audience block.
    const bool addressed = phones.phoneURL().has_value();
    EXPECT_EQ(tab.audienceBlock()->isVisibleTo(&tab), addressed);
    EXPECT_EQ(tab.noNetworkWarning()->isVisibleTo(&tab), !addressed);
    if (addressed) {
        EXPECT_EQ(tab.addressLabel()->text(), *phones.phoneURL());
        EXPECT_EQ(tab.phoneCountLabel()->text(), "2 phones connected");
        EXPECT_TRUE(tab.phoneCode()->hasImage());

        tab.copyAddress();
        EXPECT_EQ(QApplication::clipboard()->text(), *phones.phoneURL());
        tab.copyQRCode();
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(copied);
        EXPECT_TRUE(copied->hasImage());
        // The address copied just before must be gone: the image replaces the clipboard rather
        // than joining it.
        EXPECT_FALSE(copied->hasText());
    }

    // The remote is off as well, so this click leaves the server nothing to serve and it stops
    // altogether.
    tab.phonesToggle()->click();
    EXPECT_FALSE(phones.isEnabled());
    EXPECT_EQ(store->boolean("phones.enabled"), false);
    EXPECT_TRUE(first.waitClosed());
    EXPECT_TRUE(second.waitClosed());
    EXPECT_FALSE(tab.phonesToggle()->isChecked());
    EXPECT_FALSE(tab.audienceBlock()->isVisibleTo(&tab));
    EXPECT_FALSE(tab.networkNote()->isVisibleTo(&tab)) << "nothing runs: the server stopped";
}

TEST_F(PhonesSettingsTest, ANewCodeEndsTheOldRemotesStreamOnlyOnceConfirmed)
{
    PhoneServer& phones = startServer(false, true);
    PhonesSettings tab(phones);
    tab.show();
    // Kept from before the change, to open the stream with and to compare against later.
    const QString oldKey = phones.remoteKey();
    Client remote(port());
    remote.send("GET /remote/events?k=" + oldKey.toUtf8() + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return phones.remoteCount() == 1; }));
    const bool addressed = phones.remoteURL().has_value();
    EXPECT_EQ(tab.remoteBlock()->isVisibleTo(&tab), addressed);
    EXPECT_FALSE(tab.audienceBlock()->isVisibleTo(&tab));
    if (addressed) {
        EXPECT_EQ(tab.remoteCountLabel()->text(), "1 remotes connected");
        EXPECT_EQ(tab.remoteCode()->code(), *phones.remoteURL());
        for (QLabel* label : tab.findChildren<QLabel*>())
            EXPECT_FALSE(label->isVisibleTo(&tab) && label->text().contains(oldKey)) << "the remote address is never text";
    }

    // Cancelled: nothing changes.
    tab.askForNewCode();
    // askForNewCode returns while the box is still open, which lets the test press its buttons
    // directly.
    ASSERT_TRUE(tab.newCodeConfirmation());
    EXPECT_EQ(tab.newCodeConfirmation()->text(), "Make a new remote code?");
    tab.newCodeConfirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(phones.remoteKey(), oldKey);
    EXPECT_EQ(phones.remoteCount(), 1);
    EXPECT_FALSE(remote.isClosed());

    tab.askForNewCode();
    ASSERT_TRUE(tab.newCodeConfirmation());
    // Cancel is a standard button and can be asked for by its id; this one is found by its text.
    QPushButton* make = nullptr;
    for (QAbstractButton* button : tab.newCodeConfirmation()->buttons())
        if (button->text() == "New Code") make = qobject_cast<QPushButton*>(button);
    ASSERT_TRUE(make);
    make->click();
    EXPECT_NE(phones.remoteKey(), oldKey);
    // The key is new as soon as the button is clicked, but the client learns of the closed stream
    // over its socket and has to wait for it.
    EXPECT_TRUE(remote.waitClosed());
    EXPECT_EQ(phones.remoteCount(), 0);
    if (addressed) {
        EXPECT_EQ(tab.remoteCountLabel()->text(), "0 remotes connected");
        EXPECT_EQ(tab.remoteCode()->code(), *phones.remoteURL());
        EXPECT_FALSE(tab.remoteCode()->code().contains(oldKey));
        tab.copyLink();
        EXPECT_EQ(QApplication::clipboard()->text(), *phones.remoteURL());
    }
}

// The computer joins the venue's network while the Settings window shows another tab: the Phones
// tab shows the address and both QR codes when it is shown again, each plate whole.
TEST_F(PhonesSettingsTest, ShowsWhatIsTrueWhenShownAgain)
{
    // The lambda holds lan by reference and is installed before the server starts, so a later
    // assignment changes the answer without anything being told.
    std::optional<QString> lan;
    limits.localAddress = [&] { return lan; };
    PhoneServer& phones = startServer(true, true);
    ApplicationServices application;
    const WindowServices& app = application.window();
    ProfileStore profiles(*store);
    // The list is positional and must follow the member order of WindowServices. Server,
    // preferences and profiles are the test's own; the rest is borrowed from the application,
    // which has to outlive the view.
    const WindowServices services{app.output,          phones,          *preferences, app.translator,
                                  app.translationSetup, app.translationClient, app.translationKeys, app.updates,
                                  profiles,            app.spelling};
    SettingsView view(services, profiles);
    view.show();
    auto* tab = view.page<PhonesSettings>(SettingsView::Tab::phones);
    // Goes through a real mouse click so that the pages are hidden and shown as for a user. A
    // failed ASSERT leaves only the lambda, not the test.
    const auto clickTab = [&](SettingsView::Tab which) {
        QTest::mouseClick(view.tabBar(), Qt::LeftButton, {}, view.tabBar()->tabRect(int(which)).center());
        ASSERT_EQ(view.currentIndex(), int(which));
    };
    clickTab(SettingsView::Tab::phones);
    EXPECT_TRUE(tab->noNetworkWarning()->isVisibleTo(tab));
    EXPECT_FALSE(tab->audienceBlock()->isVisibleTo(tab));

    clickTab(SettingsView::Tab::displays);
    // No signal goes with this; the tab can notice the address only by asking again when it is
    // shown.
    lan = QStringLiteral("192.168.1.20");
    clickTab(SettingsView::Tab::phones);
    EXPECT_FALSE(tab->noNetworkWarning()->isVisibleTo(tab));
    ASSERT_TRUE(tab->audienceBlock()->isVisibleTo(tab));
    ASSERT_TRUE(tab->remoteBlock()->isVisibleTo(tab));
    EXPECT_EQ(tab->addressLabel()->text(), QStringLiteral("http://192.168.1.20:%1").arg(port()));
    // Lets pending layout work finish before sizes and positions are read.
    QCoreApplication::processEvents();
    // The inner loop climbs from the code through its parents. It ends at the widget whose parent
    // is the scroll area's viewport, since the scrolled form may rightly be larger than that
    // viewport.
    for (QRCodeImage* code : {tab->phoneCode(), tab->remoteCode()}) {
        // 150 for the code and 8 on each side make 166 in both directions.
        EXPECT_EQ(code->size(), QSize(150 + 2 * 8, 150 + 2 * 8));
        // No box around the plate, up to the scrolled form, cuts any of it.
        for (QWidget* w = code; w != tab && !qobject_cast<QAbstractScrollArea*>(w->parentWidget()->parentWidget());
             w = w->parentWidget())
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << w->metaObject()->className();
    }
}

} // namespace
} // namespace lumetra
