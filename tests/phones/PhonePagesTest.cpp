#include "Chromium.h"
#include "PhoneTestSupport.h"
#include "SilentRelay.h"

#include "app/output/ShowController.h"
#include "app/output/ShowRules.h"
#include "tests/support/Titles.h"

#include <iostream>

namespace lumetra::testing {
namespace {

// A project in Show with its own text in English and an Italian translation, whose Show screen
// obeys the remote by the real rules, with a separate playhead.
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
            ++commands;
            rules.handleRemoteCommand(command);
        });
        startServer();
        ASSERT_TRUE(browser.started()) << "headless Chromium did not start";
    }
    std::string address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port()) + path; }

    std::string remoteAddress(quint16 through) const
    {
        return "http://127.0.0.1:" + std::to_string(through) + "/remote?k=" + server->remoteKey().toStdString();
    }

    std::vector<TitleItem> titles;
    ShowController owner;
    ShowRules rules{owner, ShowRules::Playhead{[this] { return owner.playheadID(); },
                                                [this](std::optional<Uuid> id) { owner.setPlayheadID(id); }},
                    true};
    int commands = 0;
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

// A command the server could not take (every place taken) leaves the remote not connected only
// until the server answers again; then its buttons work without a reload.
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

    // The command gets no answer: the page says it may not have run and connects again (its own
    // stream's place is free once it has closed it).
    browser.evaluate("window.notes = []; new MutationObserver(() => notes.push(document.getElementById('note')"
                     ".textContent)).observe(document.getElementById('note'), {childList: true, subtree: true})");
    browser.evaluate("document.getElementById('go').click()");
    EXPECT_TRUE(browser.waitUntil("notes.includes('Not connected: the last command may not have run.')"));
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

const std::string notRun = "Not connected: the last command may not have run.";
const std::string goEnabled = "!document.getElementById('go').disabled";
const std::string positionIs = "document.getElementById('position').textContent === ";
const std::string titleIs = "document.getElementById('title').innerText === ";
const std::string stale = "document.getElementById('title').classList.contains('stale')";

// Quick taps from one page each act: a tap is marked with the state its page last had, and a tap
// made while the one before is on its way is marked with the state that one's answer brings.
TEST_F(PhonePages, QuickTapsOnTheRemoteEachAct)
{
    browser.open(address("/remote?k=" + server->remoteKey().toStdString()));
    ASSERT_TRUE(browser.waitUntil(goEnabled));
    browser.evaluate("for (let i = 0; i < 3; i++) document.getElementById('next').click()");
    EXPECT_TRUE(browser.waitUntil("document.querySelector('.row.playhead .n').textContent === '3'"));
    EXPECT_EQ(owner.playheadID(), titles[2].id);
    EXPECT_EQ(commands, 3);
    browser.evaluate("document.getElementById('previous').click(); document.getElementById('go').click()");
    EXPECT_TRUE(browser.waitUntil(positionIs + "'2 / 3'"));
    EXPECT_EQ(owner.liveID(), titles[1].id);
    EXPECT_EQ(commands, 5);
    EXPECT_EQ(browser.evaluate("document.getElementById('note').className"), "");
}

// The 301st phone is told that the house is full, not that its network failed, and comes in as
// soon as a place is free.
TEST_F(PhonePages, AFullHouseIsToldSo)
{
    server.reset();
    limits.maxPhoneStreams = 1;
    startServer();
    auto phone = std::make_unique<Client>(port());
    phone->send("GET /events HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return server->phoneCount() == 1; }));
    browser.open(address("/"));
    EXPECT_TRUE(browser.waitUntil(noteIs + "'The house is full: trying again\u2026'"));
    browser.setLanguage("it-IT");
    browser.open(address("/"));
    EXPECT_TRUE(browser.waitUntil(noteIs + "'La sala \u00e8 piena: nuovo tentativo\u2026'"));
    phone.reset();
    EXPECT_TRUE(browser.waitUntil(noteIs + "'Tocca per tenere acceso lo schermo'", 15000));
    EXPECT_EQ(server->phoneCount(), 1);
}

// The network goes silent (nothing closes, nothing errors) while the operator taps GO on the
// remote. Within its time limit the page says it is not connected and that the command may not
// have run; when the path comes back and the held request reaches the computer, the show does not
// move; and the remote works again without a reload.
TEST_F(PhonePages, AGoHeldUpByASilentNetworkNeverRuns)
{
    SilentRelay relay(port());
    ASSERT_TRUE(relay.started()) << relay.problem();
    browser.open(remoteAddress(relay.port()));
    ASSERT_TRUE(browser.waitUntil(goEnabled));
    ASSERT_TRUE(relay.silent());
    QElapsedTimer clock;
    clock.start();
    browser.evaluate("document.getElementById('go').click()");
    EXPECT_TRUE(browser.waitUntil(noteIs + "'" + notRun + "'", 10000));
    std::cout << "[ figures  ] remote: " << clock.elapsed() << " ms from a GO tapped in the silence to '" << notRun
              << "'\n";
    EXPECT_EQ(browser.evaluate("document.getElementById('go').disabled"), true);
    EXPECT_EQ(browser.evaluate("document.body.classList.contains('stale')"), true);

    ASSERT_TRUE(relay.resume());
    ASSERT_TRUE(browser.waitUntil(goEnabled, 15000));
    // Every connection held in the silence has reached the server and been answered: only the
    // remote's new stream is left.
    EXPECT_TRUE(waitFor([&] { return server->openConnections() == 1 && server->remoteCount() == 1; }, 10000))
        << server->openConnections();
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(commands, 0);
    EXPECT_FALSE(owner.liveID().has_value());
    EXPECT_EQ(browser.evaluate("document.getElementById('note').textContent === '" + notRun + "'"), false);

    browser.evaluate("document.getElementById('go').click()");
    EXPECT_TRUE(browser.waitUntil(positionIs + "'1 / 3'"));
    EXPECT_EQ(owner.liveID(), titles[0].id);
    EXPECT_EQ(commands, 1);
}

// Both pages hear a beat; a silence longer than the beat's period (here shortened) is a lost
// stream: the spectators' title is dimmed as possibly old and both pages say they are not
// connected, then come back by themselves with what went live meanwhile.
TEST_F(PhonePages, PagesNoticeASilentNetworkAndComeBack)
{
    server.reset();
    limits.keepAlive = std::chrono::milliseconds(1000);
    startServer();
    SilentRelay relay(port());
    ASSERT_TRUE(relay.started()) << relay.problem();
    Chromium remote;
    ASSERT_TRUE(remote.started());
    remote.open(remoteAddress(relay.port()));
    browser.open("http://127.0.0.1:" + std::to_string(relay.port()) + "/");
    owner.go(titles[0].id);
    ASSERT_TRUE(browser.waitUntil(titleIs + "'Good evening.\\nWelcome.'"));
    ASSERT_TRUE(remote.waitUntil(positionIs + "'1 / 3'") && remote.waitUntil(goEnabled));
    // Beats, not events, keep them connected: nothing else is sent for longer than they wait.
    waitFor([] { return false; }, 5000);
    ASSERT_EQ(browser.evaluate(stale), false);
    ASSERT_EQ(remote.evaluate(goEnabled), true);

    ASSERT_TRUE(relay.silent());
    owner.go(titles[2].id);
    EXPECT_TRUE(browser.waitUntil(stale + " && " + noteIs + "'Reconnecting\u2026'", 10000));
    EXPECT_EQ(browser.evaluate("document.getElementById('title').innerText"), "Good evening.\nWelcome.");
    EXPECT_TRUE(remote.waitUntil("!(" + goEnabled + ") && " + noteIs + "'Reconnecting\u2026'", 10000));

    ASSERT_TRUE(relay.resume());
    EXPECT_TRUE(browser.waitUntil(titleIs + "'Goodbye.' && !" + stale, 15000));
    EXPECT_TRUE(remote.waitUntil(positionIs + "'3 / 3' && " + goEnabled, 15000));
}

// The same at the real beat (15 s): each page shows that it is not connected within 20 s of the
// silence beginning, wherever in the beat's period the silence begins.
TEST_F(PhonePages, PagesNoticeASilentNetworkWithinTwentySeconds)
{
    SilentRelay relay(port());
    ASSERT_TRUE(relay.started()) << relay.problem();
    Chromium remote;
    ASSERT_TRUE(remote.started());
    remote.open(remoteAddress(relay.port()));
    browser.open("http://127.0.0.1:" + std::to_string(relay.port()) + "/");
    owner.go(titles[0].id);
    ASSERT_TRUE(browser.waitUntil(titleIs + "'Good evening.\\nWelcome.' && !" + stale));
    ASSERT_TRUE(remote.waitUntil(positionIs + "'1 / 3' && " + goEnabled));

    ASSERT_TRUE(relay.silent());
    QElapsedTimer clock;
    clock.start();
    qint64 spectators = -1;
    qint64 operatorRemote = -1;
    while ((spectators < 0 || operatorRemote < 0) && clock.elapsed() < 20000) {
        if (spectators < 0 && browser.evaluate(stale + " && " + noteIs + "'Reconnecting\u2026'") == true)
            spectators = clock.elapsed();
        if (operatorRemote < 0 && remote.evaluate("!(" + goEnabled + ") && " + noteIs + "'Reconnecting\u2026'") == true)
            operatorRemote = clock.elapsed();
        waitFor([] { return false; }, 50);
    }
    std::cout << "[ figures  ] from silence to not connected: spectators " << spectators << " ms, remote "
              << operatorRemote << " ms\n";
    EXPECT_GE(spectators, 0) << "the spectators' page still shows its title as live 20 s into the silence";
    EXPECT_GE(operatorRemote, 0) << "the remote still shows itself connected 20 s into the silence";
    ASSERT_TRUE(relay.resume());
    EXPECT_TRUE(browser.waitUntil("!" + stale, 15000));
    EXPECT_TRUE(remote.waitUntil(goEnabled, 15000));
}

} // namespace
} // namespace lumetra::testing
