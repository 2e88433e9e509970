#pragma once

// Headless Chromium driven over its DevTools pipe (file descriptors 3 and 4, NUL-separated JSON),
// one page at a time. While it waits for an answer it runs the Qt event loop, so a server living
// in the test's own thread keeps serving the page.

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <string>
#include <sys/types.h>

namespace lumetra::testing {

class Chromium {
public:
    Chromium();
    ~Chromium();
    Chromium(const Chromium&) = delete;
    Chromium& operator=(const Chromium&) = delete;

    bool started() const { return pid_ > 0 && !session_.empty(); }
    // Opens the address in the page and waits for it to load.
    void open(const std::string& url);
    // The value of a JavaScript expression (promises awaited); null when it throws.
    nlohmann::json evaluate(const std::string& expression);
    // Evaluates the expression until it is true, at most `ms` milliseconds.
    bool waitUntil(const std::string& expression, int ms = 5000);
    // The browser language of the page from now on ("it-IT").
    void setLanguage(const std::string& language);

private:
    nlohmann::json call(const std::string& method, nlohmann::json params, bool inPage = true);

    QTemporaryDir profile_;
    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    std::string pending_;
    std::string session_;
    int nextId_ = 1;
};

} // namespace lumetra::testing
