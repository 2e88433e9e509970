#include "Chromium.h"
#include "PhoneTestSupport.h"

#include "app/output/ShowController.h"
#include "tests/support/Titles.h"

namespace lumetra::testing {
namespace {

// A project in Show with its own text in English and an Italian translation, whose Show screen
// obeys GO as the real one does.
class PhonePages : public PhoneServerFixture {
protected:
    void SetUp() override
    {
        PhoneServerFixture::SetUp();
        titles = {title({u"Good evening.", u"Welcome."}, u"ANNA", std::nullopt,
                        Translations{{u"it", {u"Buonasera.", u"Benvenuti."}}}),
                  title({u"<img src=x onerror=\"window.pwned=1\">"}, u""),
                  title({u"Goodbye."}, u"<b>BEN</b>")};
        owner.setTitles(titles);
        owner.setLanguages({std::nullopt, u"it"});
        owner.setTitlesLanguage(u"en");
        output.setOwner(&owner);
        owner.setEditing(false);
        QObject::connect(&owner, &ShowController::remoteCommand, [this](RemoteCommand command) {
            if (command != RemoteCommand::go) return;
            owner.go(titles[next].id);
            next = std::min(next + 1, titles.size() - 1);
        });
        startServer();
        ASSERT_TRUE(browser.started()) << "headless Chromium did not start";
    }
    std::string address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port()) + path; }

    std::vector<TitleItem> titles;
    size_t next = 0;
    ShowController owner;
    Chromium browser;
};

TEST_F(PhonePages, SpectatorsSeeTheLiveTitleAndChooseTheirLanguage)
{
    browser.open(address("/"));
    ASSERT_TRUE(browser.waitUntil("document.getElementById('note').textContent === 'Tap to keep the screen on'"));
    owner.go(titles[0].id);
    EXPECT_TRUE(browser.waitUntil("document.getElementById('title').innerText === 'Good evening.\\nWelcome.'"));
    EXPECT_EQ(browser.evaluate("[...document.querySelectorAll('#languages button')].map(b => b.textContent)"),
              nlohmann::json::parse(R"(["English","Italiano"])"));

    browser.evaluate("[...document.querySelectorAll('#languages button')][1].click()");
    EXPECT_TRUE(browser.waitUntil("document.getElementById('title').innerText === 'Buonasera.\\nBenvenuti.'"));
    EXPECT_EQ(browser.evaluate("localStorage.getItem('lumetra.language')"), "it");
    EXPECT_EQ(browser.evaluate("document.querySelector('#languages button.shown').textContent"), "Italiano");

    // Untranslated: the display's lines, in grey.
    owner.go(titles[2].id);
    EXPECT_TRUE(browser.waitUntil("document.getElementById('title').innerText === 'Goodbye.'"));
    EXPECT_EQ(browser.evaluate("document.getElementById('title').classList.contains('untranslated')"), true);
    EXPECT_EQ(server->phoneCount(), 1);
}

TEST_F(PhonePages, TextsFromTheProjectAreNeverMarkup)
{
    browser.open(address("/"));
    owner.go(titles[1].id);
    EXPECT_TRUE(browser.waitUntil("document.getElementById('title').textContent === '<img src=x onerror=\"window.pwned=1\">'"));
    browser.open(address("/remote?k=" + server->remoteKey().toStdString()));
    EXPECT_TRUE(browser.waitUntil("document.getElementById('live').textContent.startsWith('<img')"));
    EXPECT_TRUE(browser.waitUntil("[...document.querySelectorAll('.who')].some(e => e.textContent === '<b>BEN</b>')"));
    EXPECT_EQ(browser.evaluate("document.querySelectorAll('img, b').length"), 0);
    EXPECT_EQ(browser.evaluate("typeof window.pwned"), "undefined");
}

TEST_F(PhonePages, RemoteWithItsKeySendsGoAndShowsTheNewState)
{
    browser.open(address("/remote?k=" + server->remoteKey().toStdString()));
    ASSERT_TRUE(browser.waitUntil("!document.getElementById('go').disabled"));
    EXPECT_EQ(browser.evaluate("document.getElementById('position').textContent"), "\u2013 / 3");
    EXPECT_EQ(browser.evaluate("document.getElementById('back').disabled"), true);
    EXPECT_EQ(server->remoteCount(), 1);

    browser.evaluate("document.getElementById('go').click()");
    EXPECT_TRUE(browser.waitUntil("document.getElementById('position').textContent === '1 / 3'"));
    EXPECT_EQ(owner.liveID(), titles[0].id);
    EXPECT_EQ(browser.evaluate("document.getElementById('live').innerText"), "Good evening.\nWelcome.");
    EXPECT_EQ(browser.evaluate("document.querySelector('.row .mark').textContent"), "\u25B6");

    // A second GO within 400 ms is ignored; one later is sent.
    browser.evaluate("new Promise(r => setTimeout(r, 450))");
    browser.evaluate("document.getElementById('go').click(); document.getElementById('go').click()");
    EXPECT_TRUE(browser.waitUntil("document.getElementById('position').textContent === '2 / 3'"))
        << browser.evaluate("document.getElementById('position').textContent + ' ' + document.getElementById('note').textContent + ' ' + document.getElementById('go').disabled").dump();
    browser.evaluate("new Promise(r => setTimeout(r, 450))");
    browser.evaluate("document.getElementById('go').click()");
    EXPECT_TRUE(browser.waitUntil("document.getElementById('position').textContent === '3 / 3'"));

    owner.setBlackout(true);
    EXPECT_TRUE(browser.waitUntil("document.getElementById('tag').textContent === 'BLACKOUT'"));
    EXPECT_EQ(browser.evaluate("document.getElementById('blackout').textContent"), "Restore");
    EXPECT_EQ(browser.evaluate("document.getElementById('live').textContent"), "");
}

TEST_F(PhonePages, RemoteWithoutAValidKeyOpensNoStream)
{
    const std::string invalid = "This code is no longer valid: scan the QR code again (Lumetra > Settings > Phones).";
    browser.open(address("/remote"));
    EXPECT_TRUE(browser.waitUntil("document.getElementById('note').textContent === '" + invalid + "'"));
    browser.open(address("/remote?k=" + server->remoteKey().toStdString()));
    ASSERT_TRUE(browser.waitUntil("!document.getElementById('go').disabled"));
    // The stream drops with the old key and is refused when it comes back.
    server->newRemoteKey();
    EXPECT_TRUE(browser.waitUntil("document.getElementById('note').textContent === '" + invalid + "'", 10000));
    EXPECT_FALSE(owner.liveID().has_value());

    browser.open(address("/remote?k=old"));
    EXPECT_TRUE(browser.waitUntil("document.getElementById('note').textContent === '" + invalid + "'"));
    EXPECT_EQ(server->remoteCount(), 0);
}

TEST_F(PhonePages, WordsFollowThePhonesLanguage)
{
    browser.setLanguage("it-IT");
    owner.setEditing(true);
    browser.open(address("/remote?k=" + server->remoteKey().toStdString()));
    EXPECT_TRUE(browser.waitUntil("document.getElementById('note').textContent === "
                                  "'Non in Spettacolo: i pulsanti funzionano quando il progetto \u00e8 in Spettacolo.'"));
    EXPECT_EQ(browser.evaluate("document.getElementById('remoteWord').textContent"), "Telecomando");
}

} // namespace
} // namespace lumetra::testing
