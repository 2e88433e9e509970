/*
 * Runs a headless Chromium as a child process and drives one page in it over two pipes, using
 * DevTools messages in JSON that each end in a zero byte. The constructor starts the browser,
 * creates a page and attaches to it; the session id it gets back marks later messages as meant for
 * that page. Opening, evaluating and setting the language all go through call(), which blocks
 * until the answer with its own id arrives. While it waits it handles Qt events, so objects living
 * in the test's thread, such as a server the page talks to, can keep working.
 */
#include "Chromium.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace lumetra::testing {
namespace {

constexpr int answerTimeoutMs = 60000; // a browser starting on a loaded machine

// Handles waiting events for about 2 ms at most and returns at once when there are none.
void pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 2); }

} // namespace

Chromium::Chromium()
{
    int commands[2];
    int answers[2];
    // O_CLOEXEC keeps the test's own ends out of the browser. Otherwise the browser would hold a
    // write end of its command pipe and never see it close.
    if (::pipe2(commands, O_CLOEXEC) != 0) return;
    if (::pipe2(answers, O_CLOEXEC) != 0) {
        ::close(commands[0]);
        ::close(commands[1]);
        return;
    }
    const std::string dataDir = "--user-data-dir=" + profile_.path().toStdString();
    const std::vector<std::string> arguments = {
        "chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--remote-debugging-pipe", "--lang=en-US", dataDir, "about:blank"};
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which must stay unchanged until the exec.
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        // The browser reads commands on 3 and writes answers on 4; moved out of the way first, so
        // neither end is overwritten by the other.
        const int in = ::fcntl(commands[0], F_DUPFD, 10);
        // Copying from 10 up also matters when a pipe end already is 3 or 4: dup2 onto the same
        // number does nothing and would leave its close-on-exec flag set.
        const int out = ::fcntl(answers[1], F_DUPFD, 10);
        ::dup2(in, 3);
        ::dup2(out, 4);
        // With the variable set, the browser's output stays on the test's own streams.
        const int null = std::getenv("LUMETRA_CHROMIUM_LOG") ? -1 : ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvp("chromium", argv.data());
        ::_exit(127);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    // Stored before the fork's result is checked, so the destructor closes them even if it failed.
    toBrowser_ = commands[1];
    fromBrowser_ = answers[0];
    if (pid_ < 0) return;
    ::fcntl(fromBrowser_, F_SETFL, O_NONBLOCK);

    // Sent to the browser itself, as there is no session yet. A failed call gives null, which
    // contains no key, so the checks below cover that too.
    const auto target = call("Target.createTarget", {{"url", "about:blank"}}, false);
    if (!target.contains("targetId")) return;
    const auto attached = call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
    if (!attached.contains("sessionId")) return;
    session_ = attached["sessionId"].get<std::string>();
    call("Page.enable", nlohmann::json::object());
    call("Runtime.enable", nlohmann::json::object());
}

Chromium::~Chromium()
{
    if (toBrowser_ >= 0) ::close(toBrowser_);
    if (fromBrowser_ >= 0) ::close(fromBrowser_);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    // Polls every 10 ms for up to 3 seconds; after that the browser is killed and still waited
    // for, so no zombie remains.
    while (!ended && clock.elapsed() < 3000) {
        ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!ended) ::usleep(10000);
    }
    if (!ended) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // The profile holds folders the browser made read-only.
    std::error_code error;
    // Done once the browser has ended and before profile_ is destroyed, which happens after this
    // body.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(profile_.path().toStdString(), error))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
}

nlohmann::json Chromium::call(const std::string& method, nlohmann::json params, bool inPage)
{
    if (pid_ <= 0) return nullptr;
    const int id = nextId_++;
    nlohmann::json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (inPage) message["sessionId"] = session_;
    // dump() escapes control characters, so a zero byte can only be the end of a message.
    const std::string text = message.dump() + '\0';
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(toBrowser_, text.data() + written, text.size() - written);
        if (n <= 0) return nullptr;
        written += static_cast<size_t>(n);
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < answerTimeoutMs) {
        size_t end;
        // One read may bring several messages or part of one; an unfinished rest stays in
        // pending_, even for the next call.
        while ((end = pending_.find('\0')) != std::string::npos) {
            const std::string one = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            const auto answer = nlohmann::json::parse(one, nullptr, false);
            // Events carry no id, and a late answer to an earlier call has another one; both are
            // dropped here.
            if (answer.is_object() && answer.value("id", -1) == id) {
                if (answer.contains("error")) {
                    ADD_FAILURE() << method << ": " << answer["error"].dump();
                    return nullptr;
                }
                // An empty object, not null, so that success without a result differs from
                // failure.
                return answer.value("result", nlohmann::json::object());
            }
        }
        char buffer[65536];
        // The pipe does not block: -1 with nothing to read leads on to pump() and another try.
        const ssize_t n = ::read(fromBrowser_, buffer, sizeof buffer);
        if (n > 0) {
            pending_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return nullptr; // the browser is gone
        pump();
    }
    ADD_FAILURE() << method << ": no answer from the browser";
    return nullptr;
}

void Chromium::open(const std::string& url)
{
    call("Page.navigate", {{"url", url}});
    // The answer to Page.navigate does not wait for the page to finish loading.
    waitUntil("document.readyState === 'complete'");
}

nlohmann::json Chromium::evaluate(const std::string& expression)
{
    const auto result = call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    // Null stands for a failed call or a thrown exception, but also for a script value of null or
    // undefined.
    if (!result.is_object() || result.contains("exceptionDetails") || !result.contains("result")) return nullptr;
    return result["result"].value("value", nlohmann::json());
}

bool Chromium::waitUntil(const std::string& expression, int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        // The brackets keep an expression such as a || b whole, and !! makes any truthy value a
        // real boolean. Evaluated at least once, even with ms at 0.
        if (evaluate("!!(" + expression + ")") == true) return true;
        for (int i = 0; i < 10; ++i) pump();
    } while (clock.elapsed() < ms);
    return false;
}

// Call it before open(), so that the request for the page already carries the language.
void Chromium::setLanguage(const std::string& language)
{
    call("Emulation.setLocaleOverride", {{"locale", language}});
    call("Network.setUserAgentOverride", {{"userAgent", "Mozilla/5.0 (Linux; Android 14) Chrome/150 Mobile"},
                                          {"acceptLanguage", language}});
}

} // namespace lumetra::testing
