#pragma once

// Qt-free: what the phone server makes of the bytes a client sends before it answers. A request
// head is gathered from the pieces a connection delivers and refused as soon as it cannot be HTTP;
// a complete head is then routed. Nothing here touches a socket or the show, so every outside
// byte can be tried against it directly.

#include "engine/Network.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumetra {

// One request head being read from one connection.
class RequestHead {
public:
    enum class State {
        reading,  // no end yet: read more
        complete, // ended by CR LF CR LF; head() holds it
        refused,  // close without an answer: too long, not UTF-8, or plainly not HTTP
    };

    explicit RequestHead(size_t maxBytes = 16384) : maxBytes_(maxBytes) {}

    // Adds the bytes of one read. The end is looked for before the size is checked, so a head
    // whose end arrives in the read that passes the limit still counts. Bytes after the head (a
    // body) are never kept; nothing changes once the head is complete or refused.
    State append(std::string_view bytes);
    State state() const { return state_; }
    // The head up to and including its CR LF CR LF, valid UTF-8; empty until complete.
    std::string_view head() const { return state_ == State::complete ? std::string_view(buffer_) : std::string_view(); }
    size_t bufferedBytes() const { return buffer_.size(); }

private:
    bool plainlyNotHttp(size_t from) const;

    std::string buffer_;
    size_t maxBytes_;
    State state_ = State::reading;
};

// What the routes need to know of the server at the moment a head is routed.
struct PhoneServices {
    bool phonesEnabled = false;
    bool remoteEnabled = false;
    std::u16string remoteKey;
};

// What a remote's command was issued against, as the page knows it. A command with a mark is run
// only while the show is still where the page saw it and only soon after the tap, so that a
// command held up by the network never runs late. A page that sends none (one loaded before
// commands carried a mark) has its commands run as they come.
struct CommandMark {
    std::optional<uint64_t> revision; // "r": the revision of the last remote state the page had
    std::optional<uint64_t> issuedAt; // "t": the server's clock (ms) at the tap, as the page reckons it

    bool empty() const { return !revision && !issuedAt; }
    bool operator==(const CommandMark&) const = default;
};

// What became of a remote's command once the show had it.
enum class CommandVerdict {
    ran,       // 204; with a mark, 200 and the remote state after it, so the page's next tap is marked right
    notInShow, // 409 "Not in Show"
    moved,     // 409 "Show has moved on": issued against a state that has changed since
    late,      // 409 "Too late": the tap is further back than the server waits for
    withdrawn, // the remote was switched off or its key replaced meanwhile: answered as its request would be now
};

// Where a complete head leads.
struct PhoneRoute {
    enum class Kind {
        drop,          // closed without an answer
        answer,        // `response` holds the whole answer
        spectatorPage, // 200 with the spectators' page
        remotePage,    // 200 with the remote page
        remoteState,   // 200 with the remote state's JSON
        phoneStream,   // a spectators' event stream
        remoteStream,  // a remote event stream
        command,       // post `command`: 204 when a project is in Show, else 409
    };
    Kind kind = Kind::drop;
    std::string response;
    RemoteCommand command = RemoteCommand::go;
    CommandMark mark;

    bool operator==(const PhoneRoute&) const = default;
};

PhoneRoute routeRequest(std::string_view head, const PhoneServices& services);

// A complete answer that closes its connection: exactly four header lines, the body's length in
// bytes.
std::string plainResponse(std::string_view status, std::string_view contentType, std::string_view body);

// The bytes that open an event stream, before its first event.
extern const std::string_view eventStreamOpening;

} // namespace lumetra
