// The phone server's side of a connection before it answers: a request head read in pieces of any
// size, then routed, for both services on or off and any remote key.
#include "fuzz/FuzzTarget.h"

#include "app/phones/PhoneRequests.h"
#include "engine/Text.h"

#include <cstdlib>

using namespace lumetra;

// Head bytes in, response out: the first bytes choose the services, the key and the size of the
// reads; the rest is what the client sends.
LUMETRA_FUZZ_TARGET(phone_request)
{
    fuzz::Reader reader(data);
    const uint8_t flags = reader.byte();
    PhoneServices services;
    services.phonesEnabled = flags & 1;
    services.remoteEnabled = flags & 2;
    services.remoteKey = text::fromUtf8(reader.string(32));
    const size_t piece = 1 + reader.byte() * 64u;
    std::string_view wire = reader.rest();

    RequestHead head(16384);
    while (!wire.empty() && head.state() == RequestHead::State::reading) {
        head.append(wire.substr(0, piece));
        wire.remove_prefix(std::min(piece, wire.size()));
    }
    // A head is never kept past its end, nor far past the limit.
    if (head.bufferedBytes() > 16384 + piece) std::abort();
    if (head.state() != RequestHead::State::complete) return;
    if (!head.head().ends_with("\r\n\r\n") || !text::isValidUtf8(head.head())) std::abort();

    const PhoneRoute route = routeRequest(head.head(), services);
    if (route.kind == PhoneRoute::Kind::answer) {
        const size_t end = route.response.find("\r\n\r\n");
        const std::string length = "Content-Length: " + std::to_string(route.response.size() - end - 4) + "\r\n";
        if (!route.response.starts_with("HTTP/1.1 ") || end == std::string::npos
            || route.response.find(length) == std::string::npos)
            std::abort();
    }
    // The remote's routes never open to a wrong key.
    const bool remoteOnly = route.kind == PhoneRoute::Kind::remoteState || route.kind == PhoneRoute::Kind::remoteStream
                            || route.kind == PhoneRoute::Kind::command;
    if (remoteOnly && (!services.remoteEnabled || services.remoteKey.empty())) std::abort();
}
