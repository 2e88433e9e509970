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

const std::string noteIs = "document.getElementById('note').textContent === ";

// The spectators' service switched off and on again (an error status the browser would never
// retry): every phone comes back by itself, and meanwhile the old title is not shown as live.
TEST_F(PhonePages, SpectatorsComeBackByThemselves)
{
    browser.open(address("/"));
    owner.go(titles[0].id);
    ASSERT_TRUE(browser.waitUntil("document.getElementById('title').innerText === 'Good evening.\\nWelcome.'"));
    EXPECT_EQ(browser.evaluate("document.getElementById('title').classList.contains('stale')"), false);

    server->setPhonesEnabled(false); // the remote keeps the server listening: /events answers 404
    EXPECT_TRUE(browser.waitUntil(noteIs + "'Reconnecting\u2026'"));
    EXPECT_EQ(browser.evaluate("document.getElementById('title').classList.contains('stale')"), true);
    EXPECT_EQ(browser.evaluate("document.getElementById('title').innerText"), "Good evening.\nWelcome.");
    waitFor([] { return false; }, 3000); // long enough for the refused reconnections
    owner.go(titles[2].id);
    server->setPhonesEnabled(true);
    EXPECT_TRUE(browser.waitUntil("document.getElementById('title').innerText === 'Goodbye.'", 10000));
    EXPECT_TRUE(browser.waitUntil(noteIs + "'Tap to keep the screen on'"));
    EXPECT_EQ(browser.evaluate("document.getElementById('title').classList.contains('stale')"), false);
}

// A command the server could not take (every place taken) leaves the remote waiting only until the
// server answers again; then its buttons work without a reload.
TEST_F(PhonePages, RemoteComesBackAfterAFailedCommand)
{
    server.reset();
    limits.maxConnections = 2;
    limits.maxPhoneStreams = 1;
    startServer();
    browser.open(address("/remote?k=" + server->remoteKey().toStdString()));
    ASSERT_TRUE(browser.waitUntil("!document.getElementById('go').disabled"));
    // The one place left is the remote's stream, not an answer still on its way out.
    ASSERT_TRUE(waitFor([&] { return server->remoteCount() == 1 && server->openConnections() == 1; }));
    // The remote page may be between requests when the phone comes, its place taken for a moment and
    // the phone turned away: like a real phone's event stream, it comes back until it has the place.
    std::unique_ptr<Client> phone;
    ASSERT_TRUE(waitFor([&] {
        if (server->phoneCount() == 1) return true;
        if (!phone || phone->isClosed()) {
            phone = std::make_unique<Client>(port());
            phone->send("GET /events HTTP/1.1\r\n\r\n");
        }
        return false;
    }, 15000)) << server->openConnections();

    browser.evaluate("document.getElementById('go').click()");
    EXPECT_TRUE(browser.waitUntil(noteIs + "'Reconnecting\u2026'"));
    EXPECT_EQ(browser.evaluate("document.getElementById('go').disabled"), true);
    EXPECT_FALSE(owner.liveID().has_value());

    phone.reset();
    EXPECT_TRUE(browser.waitUntil("!document.getElementById('go').disabled", 10000));
    browser.evaluate("new Promise(r => setTimeout(r, 450))");
    browser.evaluate("document.getElementById('go').click()");
    EXPECT_TRUE(browser.waitUntil("document.getElementById('position').textContent === '1 / 3'"));
    EXPECT_EQ(owner.liveID(), titles[0].id);
}

// A 404 means the remote is switched off on the computer, not that the code is wrong: the page says
// so and works again as soon as the remote is switched back on with the same code.
TEST_F(PhonePages, RemoteSwitchedOffIsNotAnInvalidCode)
{
    browser.open(address("/remote?k=" + server->remoteKey().toStdString()));
    ASSERT_TRUE(browser.waitUntil("!document.getElementById('go').disabled"));
    server->setRemoteEnabled(false); // the spectators keep the server listening: remote routes answer 404
    EXPECT_TRUE(browser.waitUntil(
        noteIs + "'The remote is switched off on the computer (Lumetra > Settings > Phones).'"));
    EXPECT_EQ(browser.evaluate("document.getElementById('go').disabled"), true);

    server->setRemoteEnabled(true);
    EXPECT_TRUE(browser.waitUntil("!document.getElementById('go').disabled", 10000));
    browser.evaluate("document.getElementById('go').click()");
    EXPECT_TRUE(browser.waitUntil("document.getElementById('position').textContent === '1 / 3'"));
}

TEST_F(PhonePages, RightToLeftLinesReadRightToLeft)
{
    titles[1].lines = {u"\u0645\u0633\u0627\u0621 \u0627\u0644\u062e\u064a\u0631", u"Good evening."};
    owner.setTitles(titles);
    owner.go(titles[1].id);
    const std::string directions = "[...document.querySelectorAll(SELECTOR)].map(e => getComputedStyle(e).direction)";
    const auto of = [&](const std::string& selector) {
        std::string expression = directions;
        expression.replace(expression.find("SELECTOR"), 8, "'" + selector + "'");
        return browser.evaluate(expression);
    };
    browser.open(address("/"));
    ASSERT_TRUE(browser.waitUntil("document.querySelectorAll('#title div').length === 2"));
    EXPECT_EQ(of("#title div"), nlohmann::json::parse(R"(["rtl","ltr"])"));

    browser.open(address("/remote?k=" + server->remoteKey().toStdString()));
    ASSERT_TRUE(browser.waitUntil("document.querySelectorAll('#live div').length === 2"));
    EXPECT_EQ(of("#live div"), nlohmann::json::parse(R"(["rtl","ltr"])"));
    EXPECT_EQ(of(".row .text"), nlohmann::json::parse(R"(["ltr","rtl","ltr"])"));
}

} // namespace
} // namespace lumetra::testing
