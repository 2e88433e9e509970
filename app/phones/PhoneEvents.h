#pragma once

// What the phones are told: the spectators' title and the remote's state, built from the show
// state of the display's owner, and their compact JSON wire form.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

class ShowController;

struct PhoneTitle {
    struct Language {
        std::u16string code; // the key in texts
        std::u16string name; // the language's own name for itself; the code when none is known

        bool operator==(const Language&) const = default;
    };

    std::vector<std::u16string> lines; // on the titles display now, in the projected language
    // Every offered language, in the order of `languages`; a code appears once.
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> texts;
    std::vector<Language> languages;
    std::u16string projected; // "titles" for an unrecorded own language, "" without an owner

    bool operator==(const PhoneTitle&) const = default;
};

struct RemoteRow {
    int64_t n = 0; // 1-based title number
    std::u16string who;
    std::vector<std::u16string> lines; // in the projected language
    bool announcement = false;         // no speaker, but text

    bool operator==(const RemoteRow&) const = default;
};

struct RemoteState {
    bool show = false;
    std::vector<std::u16string> live;
    std::vector<std::u16string> next;
    bool blackout = false;
    std::optional<int64_t> number;
    std::optional<int64_t> playhead;
    int64_t total = 0;
    bool canGoBack = false;
    std::vector<RemoteRow> rows;

    bool operator==(const RemoteState&) const = default;
};

// The owner may be null (no project owns the output). inEdit is the preference "output.inEdit",
// separatePlayhead the preference "show.separatePlayhead".
PhoneTitle makePhoneTitle(const ShowController* owner, bool inEdit);
RemoteState makeRemoteState(const ShowController* owner, bool separatePlayhead);

// Compact JSON, absent optionals left out; {"lines":[]} and {} when encoding fails. The server
// numbers the remote states it sends: a page marks its commands with the revision it last had.
std::string phoneTitleJSON(const PhoneTitle& title);
std::string remoteStateJSON(const RemoteState& state, std::optional<uint64_t> revision = std::nullopt);
// One event of the spectators' stream: "data: " + JSON + "\n\n".
std::string titleEvent(const PhoneTitle& title);
std::string remoteStateEvent(const RemoteState& state, std::optional<uint64_t> revision = std::nullopt);

// The language's own name, capitalised by its rules; the code itself when there is none.
std::u16string nativeLanguageName(const std::u16string& code);

} // namespace lumetra
