/*
 * Turns the bytes a client sends into a routing decision. RequestHead::append gathers them piece
 * by piece, giving up early on input that cannot be a browser's request, and leaves the reading
 * state once, for complete or refused. A complete head then goes to routeRequest, which parses it
 * and picks a page, a stream, a command or a finished error answer from the services it is given.
 * Routing keeps nothing between calls, so equal heads and services lead to equal routes.
 */
#include "app/phones/PhoneRequests.h"

#include "engine/Text.h"

#include <optional>

namespace lumetra {
namespace {

constexpr std::string_view terminator = "\r\n\r\n";
// Longer than any method a browser sends; a first word this long without a space is not HTTP.
constexpr size_t longestMethod = 32;

bool isTokenByte(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// No request line or header field holds a control byte other than a tab and the line ends.
bool isForbiddenByte(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20,
    // refusing UTF-8 text.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
}

bool startsWith(std::u16string_view text, std::u16string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Plain decimal digits, at most 15 of them: every such number is exact in a page's script.
std::optional<uint64_t> markNumber(std::u16string_view text)
{
    // The cap also keeps the sum below from overflowing. Leading zeros count towards it.
    if (text.empty() || text.size() > 15) return std::nullopt;
    uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - u'0');
    }
    return value;
}

} // namespace

// The retry line has the browser wait 2000 ms before it reconnects a lost stream.
const std::string_view eventStreamOpening = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: "
                                            "no-cache\r\nConnection: keep-alive\r\n\r\nretry: 2000\n\n";

bool RequestHead::plainlyNotHttp(size_t from) const
{
    // Only the new bytes are scanned, since earlier ones passed; the method is checked from the
    // start each time, as it may have been cut off before.
    for (size_t i = from; i < buffer_.size(); ++i)
        if (isForbiddenByte(buffer_[i])) return true;
    // The request line begins with a method, a space and a target beginning with "/": a client
    // that sends anything else (a TLS greeting, another protocol, junk) is not a browser.
    size_t i = 0;
    while (i < buffer_.size() && i <= longestMethod && isTokenByte(buffer_[i])) ++i;
    if (i > longestMethod) return true;
    // The piece ends inside the method, so nothing is decided yet: "GE" may still become "GET".
    if (i == buffer_.size()) return false;
    if (i == 0 || buffer_[i] != ' ') return true;
    while (i < buffer_.size() && buffer_[i] == ' ') ++i;
    return i < buffer_.size() && buffer_[i] != '/';
}

RequestHead::State RequestHead::append(std::string_view bytes)
{
    if (state_ != State::reading || bytes.empty()) return state_;
    // The end may be split between reads, so the search steps back three bytes: with 100 buffered
    // it starts at 97 and finds a CR LF CR there completed by a new LF.
    const size_t searchFrom = buffer_.size() < terminator.size() ? 0 : buffer_.size() - (terminator.size() - 1);
    const size_t checkFrom = buffer_.size();
    buffer_.append(bytes);
    const size_t end = buffer_.find(terminator, searchFrom);
    if (end != std::string::npos) buffer_.resize(end + terminator.size());
    // Checked after the cut above, so a body's bytes cannot get a head refused. UTF-8 waits for
    // the whole head, because a read may end inside a character.
    if (plainlyNotHttp(std::min(checkFrom, buffer_.size()))) state_ = State::refused;
    else if (end != std::string::npos) state_ = text::isValidUtf8(buffer_) ? State::complete : State::refused;
    else if (buffer_.size() > maxBytes_) state_ = State::refused;
    if (state_ == State::refused) {
        buffer_.clear();
        buffer_.shrink_to_fit();
    }
    return state_;
}

std::string plainResponse(std::string_view status, std::string_view contentType, std::string_view body)
{
    std::string out;
    out.reserve(128 + body.size());
    // Status and type go in as they are, so they must hold no line breaks.
    out.append("HTTP/1.1 ").append(status).append("\r\nContent-Type: ").append(contentType);
    out.append("\r\nContent-Length: ").append(std::to_string(body.size()));
    out.append("\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n").append(body);
    return out;
}

PhoneRoute routeRequest(std::string_view head, const PhoneServices& services)
{
    using Kind = PhoneRoute::Kind;
    const auto answer = [](std::string_view status, std::string_view body) {
        return PhoneRoute{Kind::answer, plainResponse(status, "text/plain", body), {}, {}};
    };
    const auto notFound = [&] { return answer("404 Not Found", "Not found"); };
    const auto to = [](Kind kind, RemoteCommand command = RemoteCommand::go, CommandMark mark = {}) {
        return PhoneRoute{kind, {}, command, mark};
    };

    const auto request = RequestLine::parse(head);
    if (!request) return {};
    const std::u16string& method = request->method;
    const std::u16string& path = request->path;
    const auto parameter = [&](const char16_t* key) -> std::optional<std::u16string> {
        const auto it = request->query.find(key);
        if (it == request->query.end()) return std::nullopt;
        return it->second;
    };

    // A plain prefix: any path that merely begins with these seven characters is the remote's.
    if (startsWith(path, u"/remote")) {
        if (!services.remoteEnabled) return notFound();
        if (path == u"/remote" || path == u"/remote/") return method == u"GET" ? to(Kind::remotePage) : notFound();
        // Everything below needs the key, unknown paths too: "/remotely" without it gets 403, with
        // it 404.
        if (!constantTimeEquals(parameter(u"k"), services.remoteKey)) return answer("403 Forbidden", "Forbidden");
        if (method == u"GET" && path == u"/remote/state") return to(Kind::remoteState);
        if (method == u"GET" && path == u"/remote/events") return to(Kind::remoteStream);
        if (method == u"POST" && path == u"/remote/command") {
            const auto raw = parameter(u"c");
            const auto command = raw ? remoteCommandFromRaw(*raw) : std::nullopt;
            if (!command) return answer("400 Bad Request", "Unknown command");
            CommandMark mark;
            // A missing mark stays empty, but a malformed one such as r=12x or an empty r= refuses
            // the command instead of letting it run unmarked.
            for (auto [key, field] : {std::pair{u"r", &CommandMark::revision}, std::pair{u"t", &CommandMark::issuedAt}}) {
                const auto raw = parameter(key);
                if (!raw) continue;
                mark.*field = markNumber(*raw);
                if (!(mark.*field)) return answer("400 Bad Request", "Bad mark");
            }
            return to(Kind::command, *command, mark);
        }
        return notFound();
    }

    if (!services.phonesEnabled) return notFound();
    // Stands after the remote's block, whose commands arrive by POST.
    if (method != u"GET") return answer("405 Method Not Allowed", "");
    if (path == u"/" || path == u"/index.html") return to(Kind::spectatorPage);
    if (path == u"/events") return to(Kind::phoneStream);
    return notFound();
}

} // namespace lumetra
