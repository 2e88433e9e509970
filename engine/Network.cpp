/*
 * Turns a request head into method, path and query, maps remote commands to and from their names,
 * compares a supplied key with the expected one, and picks an IPv4 address from a list. The
 * functions share no state and ask the system nothing: the interfaces and the route table text are
 * handed in by the caller. The name that defaultRouteInterface extracts from the table is meant as
 * the second argument of preferredLANAddress, where it decides between otherwise suitable
 * addresses.
 */
#include "engine/Network.h"

#include "engine/Text.h"
#include "engine/Utilities.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace lumetra {

namespace {

// The -1 for anything but a hex digit is what percentDecoded tests to recognise a malformed
// escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every %XX is one UTF-8 byte and "+" stays a plus sign. A malformed escape, or bytes that are
// not UTF-8, leave the token as it was sent.
std::u16string percentDecoded(std::string_view token)
{
    std::string bytes;
    bytes.reserve(token.size());
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '%') {
            bytes += token[i];
            continue;
        }
        // A digit past the end of the token also reads as -1, so a trailing "%" or "%4" counts as
        // malformed. "%C3" gives 12 * 16 + 3 = 195.
        const int high = i + 1 < token.size() ? hexValue(token[i + 1]) : -1;
        const int low = i + 2 < token.size() ? hexValue(token[i + 2]) : -1;
        if (high < 0 || low < 0) return text::fromUtf8(token);
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Only the finished byte string can be judged, because one character may be spread over
    // several escapes, as in "%C3%A9".
    if (!text::isValidUtf8(bytes)) return text::fromUtf8(token);
    return text::fromUtf8(bytes);
}

// The pieces are views into s, so the text behind s must outlive them. "a&&b" gives "a" and "b"; a
// missing last separator reads as one at the end of s, after which start passes the size and the
// loop ends.
std::vector<std::string_view> nonEmptyPieces(std::string_view s, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= s.size()) {
        const size_t end = std::min(s.find(separator, start), s.size());
        if (end > start) pieces.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool isPrivate(std::u16string_view address)
{
    if (text::startsWith(address, u"192.168.") || text::startsWith(address, u"10.")) return true;
    if (!text::startsWith(address, u"172.")) return false;
    std::vector<std::u16string_view> fields;
    for (auto field : text::split(address, u'.')) {
        if (!field.empty()) fields.push_back(field);
    }
    if (fields.size() < 2) return false;
    const auto second = parseWholeNumber(fields[1]);
    return second && *second >= 16 && *second <= 31;
}

// Wired Ethernet and Wi-Fi only: virtual interfaces (docker0, veth*, br-*, virbr*) share the
// Ethernet hardware type, so the name decides among those; tunnels have other types.
bool isLANInterface(const InterfaceAddress& i)
{
    constexpr int ethernetType = 1; // ARPHRD_ETHER
    if (!i.isUp || i.isLoopback || i.hardwareType != ethernetType) return false;
    return text::startsWith(i.name, u"en") || text::startsWith(i.name, u"eth") || text::startsWith(i.name, u"wl");
}

} // namespace

std::optional<RequestLine> RequestLine::parse(std::string_view head)
{
    // Without a CR LF, find returns npos and the whole head is taken as the line.
    const std::string_view line = head.substr(0, std::min(head.find("\r\n"), head.size()));
    const auto pieces = nonEmptyPieces(line, ' ');
    if (pieces.size() < 2) return std::nullopt;
    const std::string_view target = pieces[1];
    if (target.front() != '/') return std::nullopt;

    RequestLine result;
    result.method = text::fromUtf8(pieces[0]);
    const size_t question = target.find('?');
    result.path = text::fromUtf8(target.substr(0, question));
    if (question == std::string_view::npos) return result;
    for (std::string_view piece : nonEmptyPieces(target.substr(question + 1), '&')) {
        const size_t equals = piece.find('=');
        const std::string_view key = piece.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
        // Splitting comes before decoding, so an escaped "&" or "=" stays part of its key or
        // value. A key without "=" gets an empty value, and a repeated key keeps its last one:
        // "a=1&a=2" stores "2".
        result.query[percentDecoded(key)] = percentDecoded(value);
    }
    return result;
}

std::u16string_view rawValue(RemoteCommand command)
{
    switch (command) {
    case RemoteCommand::go: return u"go";
    case RemoteCommand::previous: return u"previous";
    case RemoteCommand::next: return u"next";
    case RemoteCommand::live: return u"live";
    case RemoteCommand::blackout: return u"blackout";
    }
    // Reached only by a value outside the enumerators. With no default label, compilers can warn
    // when a new command has no case.
    return {};
}

std::optional<RemoteCommand> remoteCommandFromRaw(std::u16string_view raw)
{
    // A new command must also be added to allRemoteCommands, or its name is never matched here.
    for (RemoteCommand command : allRemoteCommands) {
        if (rawValue(command) == raw) return command;
    }
    return std::nullopt;
}

bool constantTimeEquals(const std::optional<std::u16string>& supplied, std::u16string_view expected)
{
    if (!supplied || expected.empty()) return false;
    const std::string a = text::toUtf8(*supplied);
    const std::string b = text::toUtf8(expected);
    if (a.size() != b.size()) return false;
    // Differing bits are gathered with OR, so a mismatch stays visible to the end of the loop. The
    // volatile makes each store happen, so the loop is not shortened once a difference is found.
    volatile unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

std::optional<std::u16string> preferredLANAddress(const std::vector<InterfaceAddress>& interfaces,
                                                  std::u16string_view defaultRouteInterface)
{
    std::vector<const InterfaceAddress*> candidates;
    for (const auto& i : interfaces) {
        if (isLANInterface(i) && !text::startsWith(i.address, u"169.254.") && !text::startsWith(i.address, u"127."))
            candidates.push_back(&i);
    }
    if (candidates.empty()) return std::nullopt;
    // The empty check keeps an unknown default route from matching an interface whose name is
    // empty.
    const auto onDefaultRoute = [&](const InterfaceAddress* i) {
        return !defaultRouteInterface.empty() && i->name == defaultRouteInterface;
    };
    for (const auto* i : candidates) {
        if (onDefaultRoute(i) && isPrivate(i->address)) return i->address;
    }
    for (const auto* i : candidates) {
        if (isPrivate(i->address)) return i->address;
    }
    for (const auto* i : candidates) {
        if (onDefaultRoute(i)) return i->address;
    }
    return candidates.front()->address;
}

std::u16string defaultRouteInterface(std::string_view routeTable)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line is a header.
    constexpr unsigned long routeUp = 0x1; // RTF_UP
    std::istringstream lines{std::string(routeTable)};
    std::string line;
    std::getline(lines, line);
    std::u16string best;
    long long bestMetric = std::numeric_limits<long long>::max();
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
        // A default route has both destination and mask zero; a zero destination alone is not
        // enough.
        if (destination != "00000000" || mask != "00000000") continue;
        char* end = nullptr;
        const unsigned long flagBits = std::strtoul(flags.c_str(), &end, 16);
        // The flags are hexadecimal: "0003" has the up bit set, "0002" does not. A field with
        // leftover characters drops the row.
        if (*end != '\0' || !(flagBits & routeUp)) continue;
        const auto metricValue = parseWholeNumber(text::fromUtf8(metric));
        if (!metricValue) continue;
        // The strict comparison keeps the earlier row when two metrics are equal.
        if (*metricValue < bestMetric) {
            bestMetric = *metricValue;
            best = text::fromUtf8(name);
        }
    }
    return best;
}

} // namespace lumetra
