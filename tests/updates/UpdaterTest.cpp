/*
 * Tests the updater from the bottom up: ordering of versions, reading and verifying a feed, then
 * whole checks and downloads against the local server. The lower tests call the parsing and
 * verifying functions directly, while the `Updater` tests go through `checkOnce` and
 * `downloadOnce`, which turn its signals into return values. An offer obtained from a good check
 * is often altered afterwards, to reach the download's own defences. Refusals are recognised by a
 * fragment of their message, so rewording one in the application can break a test here.
 */
#include "app/updates/UpdateFeed.h"
#include "app/updates/Updater.h"
#include "app/updates/Version.h"
#include "tests/support/WithoutNetworkModule.h"

#include "UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using testing::FeedEntry;
using testing::ReleaseKey;
using testing::UpdateServer;

TEST(ReleaseVersion, ComparesNumbersThenPreReleases)
{
    struct Case {
        const char* older;
        const char* newer;
    };
    // Numbers compare as numbers, so 1.10 follows 1.9 and beta.10 follows beta.2. A pre-release
    // comes before its release, a numeric part before a word, and a shorter pre-release before the
    // same one with more parts.
    for (const Case& c : {Case{"0.1.0", "0.2.0"}, Case{"1.9", "1.10"}, Case{"1.2", "1.2.1"}, Case{"1.2.0-beta", "1.2.0"},
                          Case{"1.2.0-beta.2", "1.2.0-beta.10"}, Case{"1.2.0-2", "1.2.0-beta"},
                          Case{"1.2.0-beta", "1.2.0-beta.1"}, Case{"1.2.0-alpha", "1.2.0-beta"}}) {
        const auto a = parseReleaseVersion(c.older);
        const auto b = parseReleaseVersion(c.newer);
        // Stops the test before a failed parse could be dereferenced below.
        ASSERT_TRUE(a && b) << c.older << " " << c.newer;
        EXPECT_LT(compareReleaseVersions(*a, *b), 0) << c.older << " < " << c.newer;
        EXPECT_GT(compareReleaseVersions(*b, *a), 0) << c.newer << " > " << c.older;
    }
    // A missing last number counts as zero, which is why 1.2 equals 1.2.0 yet precedes 1.2.1.
    EXPECT_EQ(compareReleaseVersions(*parseReleaseVersion("1.2"), *parseReleaseVersion("1.2.0")), 0);
    // The build's name after "+" does not count.
    EXPECT_EQ(compareReleaseVersions(*parseReleaseVersion("0.1.0+git412.3f9c2ab"), *parseReleaseVersion("0.1.0")), 0);
    EXPECT_EQ(compareReleaseVersions(*parseReleaseVersion("1.2.0-beta.2+git7.a1"), *parseReleaseVersion("1.2.0-beta.2")), 0);
    // Covers empty parts, a leading letter, spaces, a letter outside ASCII, a number too large for
    // a 64-bit integer, and build names that are empty, broken or doubled. Each must be refused as
    // a whole, not read up to the fault.
    for (const char* bad : {"", "1.", ".1", "1..2", "v1.2", "1.2-", "1.2-beta..1", "1.2 beta", "1.-2", "1.2-bêta", "1.99999999999999999999999",
                            "1.2+", "1.2+git..1", "1.2+a+b", "+git1"})
        EXPECT_FALSE(parseReleaseVersion(bad)) << bad;
}

TEST(UpdateFeed, ReadsTheOfferAndRefusesWhatIsNotAFeed)
{
    const ReleaseKey key;
    const FeedEntry entry;
    // The feed sits in a folder so that the relative package address has something to resolve
    // against: `feed.json` is replaced and `/beta/` stays.
    const QUrl base(QStringLiteral("https://updates.example/beta/feed.json"));
    const UpdateOffer offer = parseUpdateFeed(entry.json(key), base);
    EXPECT_EQ(offer.version, "0.2.0");
    EXPECT_EQ(offer.notes, entry.notes);
    // The offer keeps the address as written, which is the signed form, beside the resolved
    // `package` used for fetching.
    EXPECT_EQ(offer.address, entry.url);
    EXPECT_EQ(offer.package, QUrl(QStringLiteral("https://updates.example/beta/lumetra_0.2.0_amd64.deb")));
    EXPECT_EQ(offer.length, entry.package.size());
    EXPECT_EQ(offer.sha256, testing::sha256(entry.package));
    EXPECT_TRUE(isSignedFeed(offer, key.publicKey()));
    EXPECT_NO_THROW(verifyPackage(offer.length, offer.sha256, offer, key.publicKey()));

    nlohmann::json good = nlohmann::json::parse(entry.json(key).toStdString());
    // Changes one field in a fresh copy of the good feed, so a refusal can be traced to that
    // field. The signature goes stale too, but parsing does not check it, as the relabelled feed
    // in the next test shows.
    const auto with = [&](const char* pointer, nlohmann::json value) {
        nlohmann::json feed = good;
        feed[nlohmann::json::json_pointer(pointer)] = value;
        return QByteArray::fromStdString(feed.dump());
    };
    // The lengths tried are zero, negative, fractional and 2^40, the last being a valid integer
    // that is still too large to accept. The 64 letters `g` have the right length for a SHA-256 in
    // hex but are not hex digits.
    for (const QByteArray& bad :
         {QByteArray("not json"), QByteArray("[]"), with("/version", "newest"), with("/version", 2),
          with("/notes", nlohmann::json::array()), with("/package", "x"), with("/package/length", 0),
          with("/package/length", -5), with("/package/length", 1.5), with("/package/length", int64_t(1) << 40),
          with("/package/sha256", "abc"), with("/package/sha256", std::string(64, 'g')), with("/package/url", "http://[x")}) {
        EXPECT_THROW(parseUpdateFeed(bad, base), UpdateError) << bad.toStdString();
    }
}

TEST(UpdateFeed, APackageMustMatchItsLengthHashAndASignatureForItsVersion)
{
    const ReleaseKey key, stranger;
    const FeedEntry entry;
    const UpdateOffer offer = parseUpdateFeed(entry.json(key), QUrl(QStringLiteral("https://u.example/")));
    // Gives the refusal's message, or an empty string when the package is accepted. An accepted
    // package therefore fails the expectations below, since no fragment is found in an empty
    // string.
    const auto refusal = [&](int64_t length, const QByteArray& hash, const UpdateOffer& o, const QByteArray& publicKey) {
        try {
            verifyPackage(length, hash, o, publicKey);
        } catch (const UpdateError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    // Each call spoils one argument and leaves the others right, so the message shows which check
    // refused: here 18 bytes against the 17 offered.
    EXPECT_NE(refusal(offer.length + 1, offer.sha256, offer, key.publicKey()).find("size"), std::string::npos);
    EXPECT_NE(refusal(offer.length, testing::sha256("other"), offer, key.publicKey()).find("checksum"), std::string::npos);
    EXPECT_NE(refusal(offer.length, offer.sha256, offer, stranger.publicKey()).find("not signed"), std::string::npos);
    // An empty key has its own message, which tells a build without a key from a signature that
    // does not match.
    EXPECT_NE(refusal(offer.length, offer.sha256, offer, QByteArray()).find("no key"), std::string::npos);
    // A signature made for another version does not vouch for this one.
    FeedEntry relabelled = entry;
    // The signature was made for 0.2.0 and the label now says 0.3.0. Length and hash still fit the
    // package, so the signed version is what gives it away.
    relabelled.tamper = [](nlohmann::json& feed) { feed["version"] = "0.3.0"; };
    const UpdateOffer posing = parseUpdateFeed(relabelled.json(key), QUrl(QStringLiteral("https://u.example/")));
    EXPECT_NE(refusal(posing.length, posing.sha256, posing, key.publicKey()).find("not signed"), std::string::npos);
}

// The release side: scripts/sign-update makes a feed that this updater accepts.
TEST(UpdateFeed, TheReleaseScriptsFeedIsAccepted)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) GTEST_SKIP() << "no openssl tool";
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("release.pem"));
    const QString package = dir.filePath(QStringLiteral("lumetra_0.3.0_amd64.deb"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                            QStringLiteral("ed25519"), QStringLiteral("-out"), key}),
              0);
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'p'));
    // Closing writes out what is still buffered; the script, a separate process, must find all
    // 5000 bytes when it measures and hashes the package.
    file.close();
    // Notes of several lines, outside ASCII: the signed lengths count UTF-8 bytes.
    const QString notesText = QStringLiteral("Faster GO.\n« Nouveautés » — 新しい\n");
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    QFile notesFile(notes);
    ASSERT_TRUE(notesFile.open(QIODevice::WriteOnly));
    notesFile.write(notesText.toUtf8());
    notesFile.close();
    QProcess sign;
    // The script takes the private key, the version, the package and the notes in this order. Its
    // path is found from the test data folder, so the test does not depend on the working
    // directory.
    sign.start(QStringLiteral(LUMETRA_TEST_DATA "/../../scripts/sign-update"),
               {key, QStringLiteral("0.3.0"), package, notes});
    ASSERT_TRUE(sign.waitForFinished(30000));
    // The error output is read here only if the assertion fails. Otherwise it stays unread for the
    // public key below.
    ASSERT_EQ(sign.exitCode(), 0) << sign.readAllStandardError().toStdString();
    const UpdateOffer offer = parseUpdateFeed(sign.readAllStandardOutput(), QUrl(QStringLiteral("https://u.example/")));
    // The script prints the feed on standard output and the public key in Base64 after a colon on
    // standard error. Without a colon `value(1)` is empty, and the signature check then fails
    // instead of the test crashing.
    const QByteArray publicKey =
        QByteArray::fromBase64(sign.readAllStandardError().split(':').value(1).trimmed());
    EXPECT_EQ(offer.package, QUrl(QStringLiteral("https://u.example/lumetra_0.3.0_amd64.deb")));
    EXPECT_EQ(offer.notes, notesText);
    EXPECT_TRUE(isSignedFeed(offer, publicKey));
    EXPECT_NO_THROW(verifyPackage(5000, testing::sha256(QByteArray(5000, 'p')), offer, publicKey));
}

// Runs one check and returns its result, or a default `UpdateCheck` after ten seconds without one.
// `wait` counts emissions made after it starts, so `checked` has to come from the event loop: one
// emitted inside `check()` itself would fail the expectation, even for results that need no
// request.
UpdateCheck checkOnce(Updater& updater)
{
    QSignalSpy spy(&updater, &Updater::checked);
    updater.check();
    EXPECT_TRUE(spy.wait(10000));
    return spy.isEmpty() ? UpdateCheck{} : spy.takeFirst().at(0).value<UpdateCheck>();
}

TEST(Updater, OffersOnlyANewerVersionAndSendsNothingButItsVersion)
{
    const ReleaseKey key;
    QTemporaryDir downloads;
    UpdateServer server;
    server.serve(FeedEntry{}, key);
    struct Case {
        const char* running;
        UpdateCheck::Outcome outcome;
    };
    // The server offers 0.2.0 throughout. A beta of 0.2.0 is older and gets the offer, while 0.2.0
    // itself and 0.3.0 do not, so nobody is led back to an older release.
    for (const Case& c : {Case{"0.1.0", UpdateCheck::Outcome::available}, Case{"0.2.0-beta.3", UpdateCheck::Outcome::available},
                          Case{"0.2.0", UpdateCheck::Outcome::upToDate}, Case{"0.3.0", UpdateCheck::Outcome::upToDate},
                          // A build of a commit: its release decides.
                          Case{"0.1.0+git999.3f9c2ab", UpdateCheck::Outcome::available},
                          Case{"0.2.0+git412.3f9c2ab", UpdateCheck::Outcome::upToDate}}) {
        Updater updater(server.settings(key, downloads, QString::fromLatin1(c.running)));
        const UpdateCheck check = checkOnce(updater);
        EXPECT_EQ(check.outcome, c.outcome) << c.running << " " << check.message.toStdString();
        // An offer is present exactly when the outcome is `available`; callers can rely on either
        // one.
        EXPECT_EQ(check.offer.has_value(), c.outcome == UpdateCheck::Outcome::available);
    }
    ASSERT_FALSE(server.service.requests.empty());
    // The first request belongs to the first case, which is why the expected agent names 0.1.0.
    // Reordering the cases changes this value.
    const testing::RecordedRequest& request = server.service.requests.front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/feed.json");
    EXPECT_EQ(request.header("User-Agent"), "Lumetra/0.1.0");
    // Qt would otherwise fill in the system's language, which would tell the server more than the
    // version.
    EXPECT_EQ(request.header("Accept-Language"), "*");
    EXPECT_FALSE(request.hasHeader("Cookie"));
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_TRUE(request.body.isEmpty());
}

TEST(Updater, SaysWhenThereIsNoServerAnInsecureOneOrABrokenAnswer)
{
    const ReleaseKey key;
    QTemporaryDir downloads;
    UpdateServer server;
    UpdaterSettings settings = server.settings(key, downloads);

    UpdaterSettings none = settings;
    // An empty address means that no server is set up, which is an outcome of its own and not a
    // failure.
    none.feed = QUrl();
    Updater withoutServer(none);
    EXPECT_EQ(checkOnce(withoutServer).outcome, UpdateCheck::Outcome::noServer);

    // Plain http only through the tests' own loopback seam, and only to 127.0.0.1.
    for (const QUrl& insecure : {settings.feed, QUrl(QStringLiteral("http://localhost/feed.json"))}) {
        UpdaterSettings plain = settings;
        plain.feed = insecure;
        plain.allowLoopbackHttp = insecure.host() == QLatin1String("localhost");
        Updater updater(plain);
        const UpdateCheck check = checkOnce(updater);
        EXPECT_EQ(check.outcome, UpdateCheck::Outcome::failed);
        EXPECT_TRUE(check.message.contains(QLatin1String("HTTPS"))) << check.message.toStdString();
    }
    // Proves that the refusals came before anything was sent, not from the server's answer.
    EXPECT_TRUE(server.service.requests.empty());

    Updater updater(settings);
    // Answered with status 200, so it is the reading of the body that fails. The 503 below fails
    // earlier, on the status, and the same updater is used for both to show that a failed check
    // does not block the next.
    server.feed = "<html>maintenance</html>";
    UpdateCheck check = checkOnce(updater);
    EXPECT_EQ(check.outcome, UpdateCheck::Outcome::failed);
    EXPECT_TRUE(check.message.contains(QLatin1String("cannot read"))) << check.message.toStdString();
    server.service.handler = [](const testing::RecordedRequest&) { return testing::FakeReply{503, "busy"}; };
    check = checkOnce(updater);
    EXPECT_EQ(check.outcome, UpdateCheck::Outcome::failed);
    EXPECT_TRUE(check.message.contains(QLatin1String("503"))) << check.message.toStdString();
}

// The result of one download: the saved file's path or the reason for failing, with the other left
// empty.
struct Download {
    QString path;
    QString failure;
};

// Both spies are connected before the download starts, and the condition looks at what they hold.
// An outcome emitted directly inside `download()` is therefore caught as well as a later one,
// unlike in `checkOnce`.
Download downloadOnce(Updater& updater, const UpdateOffer& offer)
{
    QSignalSpy done(&updater, &Updater::downloaded);
    QSignalSpy failed(&updater, &Updater::downloadFailed);
    updater.download(offer);
    testing::runUntil([&] { return !done.isEmpty() || !failed.isEmpty(); });
    return {done.isEmpty() ? QString() : done.first().at(0).toString(),
            failed.isEmpty() ? QString() : failed.first().at(0).toString()};
}

TEST(Updater, DownloadsAProvenPackageAndRefusesAnyOtherWithAClearMessage)
{
    const ReleaseKey key, stranger;
    QTemporaryDir downloads;
    UpdateServer server;
    server.serve(FeedEntry{}, key);
    Updater updater(server.settings(key, downloads));
    const UpdateCheck check = checkOnce(updater);
    ASSERT_TRUE(check.offer);

    const Download good = downloadOnce(updater, *check.offer);
    ASSERT_TRUE(good.failure.isEmpty()) << good.failure.toStdString();
    // The file goes into the configured folder under the name in the package's address.
    EXPECT_EQ(good.path, QDir(downloads.path()).filePath(QStringLiteral("lumetra_0.2.0_amd64.deb")));
    QFile file(good.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), FeedEntry{}.package);
    file.close();
    // The folder must be empty again, since the cases below take any file in it for a leftover of
    // a refused package.
    QFile::remove(good.path);

    struct Case {
        const char* name;
        std::function<void(UpdateOffer&)> change; // the offer as the feed told it
        QByteArray served;                         // the package as the server sends it
        const char* message;
    };
    const QByteArray package = FeedEntry{}.package;
    // An empty `change` keeps the offer and leaves the fault to the served bytes. Replacing `the`
    // with `THE` keeps all 17 bytes, so the size passes and the checksum has to catch it. The
    // stranger signs the same statement, so only the key is wrong. The last two cases move
    // `package` alone and leave the signed `address` as it was.
    const std::vector<Case> cases = {
        {"longer", {}, package + "and a tail", "size"},
        {"shorter", {}, package.left(5), "size"},
        {"other bytes", {}, QByteArray(package).replace("the", "THE"), "checksum"},
        {"stranger's signature",
         [&](UpdateOffer& o) { o.signature = stranger.sign(signedStatement(o)); }, package,
         "not signed"},
        {"missing", [](UpdateOffer& o) { o.package = o.package.resolved(QUrl(QStringLiteral("/gone.deb"))); }, package,
         "404"},
        {"plain http elsewhere", [](UpdateOffer& o) { o.package = QUrl(QStringLiteral("http://updates.example/x.deb")); },
         package, "HTTPS"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that changes do not add up. The updater is shared, which
        // also shows that it takes a new download after a refusal.
        UpdateOffer offer = *check.offer;
        if (c.change) c.change(offer);
        server.package = c.served;
        const Download refused = downloadOnce(updater, offer);
        EXPECT_TRUE(refused.path.isEmpty()) << c.name;
        EXPECT_TRUE(refused.failure.contains(QLatin1String(c.message))) << c.name << ": " << refused.failure.toStdString();
        // Hidden files are counted too, so a partial download kept under a dotted name would be
        // noticed.
        EXPECT_TRUE(QDir(downloads.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << c.name << ": nothing of a refused package stays";
    }
}

// Checks, downloads and signatures need the network module. Without it a check and a download
// fail with the reason, nothing of a package stays, and no signature is taken for proven.
TEST(Updater, WithoutTheNetworkModuleChecksAndDownloadsFailWithTheReason)
{
    const ReleaseKey key;
    QTemporaryDir downloads;
    UpdateServer server;
    server.serve(FeedEntry{}, key);
    UpdateOffer offer;
    {
        // A genuine offer is needed first, and it can be had only while the module is present. The
        // block ends this updater before the module is taken away.
        Updater online(server.settings(key, downloads));
        const UpdateCheck check = checkOnce(online);
        ASSERT_TRUE(check.offer);
        offer = *check.offer;
    }
    // Taken after the successful check, so the comparison at the end counts only what was sent
    // without the module.
    const size_t sent = server.service.requests.size();
    const testing::WithoutNetworkModule missing;
    Updater updater(server.settings(key, downloads));
    const UpdateCheck check = checkOnce(updater);
    EXPECT_EQ(check.outcome, UpdateCheck::Outcome::failed);
    EXPECT_EQ(check.message, networkModule::missingMessage());
    const Download download = downloadOnce(updater, offer);
    EXPECT_TRUE(download.path.isEmpty());
    EXPECT_EQ(download.failure, networkModule::missingMessage());
    // A failure must also end the busy state, or the updater would look occupied for good.
    EXPECT_FALSE(updater.busy());
    EXPECT_TRUE(QDir(downloads.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // Offer and key belong together and would pass with the module, so the refusal is due to its
    // absence alone.
    EXPECT_FALSE(isSignedFeed(offer, key.publicKey()));
    EXPECT_EQ(server.service.requests.size(), sent);
}

// At launch the network module waits for the first window: a check asked for before then goes out
// once it has shown.
TEST(Updater, ACheckAskedForBeforeTheFirstWindowGoesOutOnceItShows)
{
    const ReleaseKey key;
    QTemporaryDir downloads;
    UpdateServer server;
    server.serve(FeedEntry{}, key);
    // Earlier tests may have loaded the module already. Its state is reset first so that the hold
    // has something to delay.
    networkModule::forgetForTesting();
    networkModule::holdUntilLoadInBackground();
    Updater updater(server.settings(key, downloads));
    QSignalSpy spy(&updater, &Updater::checked);
    updater.check();
    // Here the wait is meant to run out: 300 ms pass without a result. `busy()` then shows that
    // the check is pending and not lost, and the empty request list that nothing went out early.
    EXPECT_FALSE(spy.wait(300));
    EXPECT_TRUE(updater.busy());
    EXPECT_TRUE(server.service.requests.empty());
    networkModule::loadInBackground();
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_EQ(spy.takeFirst().at(0).value<UpdateCheck>().outcome, UpdateCheck::Outcome::available);
}

// What the updater logs (the one thing it says about a feed it drops).
std::vector<QString>& logged()
{
    static std::vector<QString> messages;
    return messages;
}

TEST(Updater, DropsAFeedNotSignedOverAllItsFieldsBeforeOfferingOrDownloadingAnything)
{
    const ReleaseKey key, stranger;
    QTemporaryDir downloads;
    UpdateServer server;
    // `signer` points at one of the test's two keys, while the updater is given the public half of
    // `key` throughout. Signing with `stranger` thus gives a well-formed signature from the wrong
    // key.
    struct Case {
        const char* name;
        FeedEntry entry;
        const ReleaseKey* signer;
    };
    const auto tampered = [](std::function<void(nlohmann::json&)> change) {
        FeedEntry entry;
        entry.tamper = std::move(change);
        return entry;
    };
    // Every signed field is changed in turn, each to a value that still parses, so the signature
    // is what must catch it. The length goes from 17 to 18, and the false hash is 64 valid hex
    // digits. The remaining cases spoil the signature's encoding, type or place.
    const std::vector<Case> cases = {
        {"unsigned", FeedEntry{.sign = false}, &key},
        {"a stranger's", FeedEntry{}, &stranger},
        {"notes changed", tampered([](nlohmann::json& f) { f["notes"] = "URGENT: install now"; }), &key},
        {"address changed", tampered([](nlohmann::json& f) { f["package"]["url"] = "https://elsewhere.example/x.deb"; }), &key},
        {"version changed", tampered([](nlohmann::json& f) { f["version"] = "9.0.0"; }), &key},
        {"length changed", tampered([](nlohmann::json& f) { f["package"]["length"] = 18; }), &key},
        {"hash changed", tampered([](nlohmann::json& f) { f["package"]["sha256"] = std::string(64, 'a'); }), &key},
        {"signature not Base64", tampered([](nlohmann::json& f) { f["signature"] = "not base64!"; }), &key},
        {"signature of the wrong type", tampered([](nlohmann::json& f) { f["signature"] = 7; }), &key},
        {"signature under the package", tampered([](nlohmann::json& f) {
             // Copied before it is erased: the signature itself stays correct but stands where it
             // must not be looked for.
             f["package"]["signature"] = f["signature"];
             f.erase("signature");
         }), &key},
    };
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        logged().push_back(text);
    });
    for (const Case& c : cases) {
        logged().clear();
        server.serve(c.entry, *c.signer);
        Updater updater(server.settings(key, downloads));
        // The server's list grows over all cases, so each one compares with its own starting
        // count. One more request is the feed; a second would mean that the package was fetched as
        // well.
        const size_t before = server.service.requests.size();
        const UpdateCheck check = checkOnce(updater);
        EXPECT_EQ(check.outcome, UpdateCheck::Outcome::dropped) << c.name;
        EXPECT_FALSE(check.offer) << c.name;
        // A dropped feed differs from a failed check: the result carries no text to show, and the
        // single log line is the only trace.
        EXPECT_TRUE(check.message.isEmpty()) << c.name;
        EXPECT_EQ(server.service.requests.size(), before + 1) << c.name << ": only the feed was asked for";
        ASSERT_EQ(logged().size(), 1u) << c.name;
        EXPECT_TRUE(logged().front().contains(QLatin1String("Dropped"))) << logged().front().toStdString();
        EXPECT_FALSE(logged().front().contains(QLatin1String("URGENT"))) << "the log names the feed, not its text";
    }

    // A build without the release key can prove no feed.
    server.serve(FeedEntry{}, key);
    UpdaterSettings keyless = server.settings(key, downloads);
    // The feed is correctly signed this time. With no key to check it against, it must be dropped
    // like a forged one and not accepted unchecked.
    keyless.publicKey.clear();
    Updater updater(keyless);
    EXPECT_EQ(checkOnce(updater).outcome, UpdateCheck::Outcome::dropped);
    // The handler is global to the process, so it is put back for the tests that run after this
    // one.
    qInstallMessageHandler(previous);
}

} // namespace
} // namespace lumetra
