#pragma once

// What the phone server decides on its own: how a request line reads, the remote's commands, the
// remote key comparison, and which local IPv4 address the phone links publish.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

struct RequestLine {
    std::u16string method;                          // as sent
    std::u16string path;                            // target before its first "?", not decoded
    std::map<std::u16string, std::u16string> query; // keys and values percent-decoded

    // Reads the first line of a request head (UTF-8 bytes, up to the first CR LF). None when
    // there is no target or it does not begin with "/".
    static std::optional<RequestLine> parse(std::string_view head);

    bool operator==(const RequestLine&) const = default;
};

enum class RemoteCommand { go, previous, next, live, blackout };

inline constexpr std::array<RemoteCommand, 5> allRemoteCommands{
    RemoteCommand::go, RemoteCommand::previous, RemoteCommand::next, RemoteCommand::live, RemoteCommand::blackout};

std::u16string_view rawValue(RemoteCommand command);
// Exact, case-sensitive match of a raw value.
std::optional<RemoteCommand> remoteCommandFromRaw(std::u16string_view raw);

// Compares the UTF-8 bytes without stopping at the first difference. No supplied value or an
// empty expected value is never equal.
bool constantTimeEquals(const std::optional<std::u16string>& supplied, std::u16string_view expected);

// One IPv4 address of a network interface, with what the address choice needs to know of it.
struct InterfaceAddress {
    std::u16string name;    // "eth0", "enp3s0", "wlan0"...
    bool isUp = false;
    bool isLoopback = false;
    int hardwareType = 0;   // ARPHRD_* of the interface; wired Ethernet and Wi-Fi are both 1
    std::u16string address; // dotted decimal

    bool operator==(const InterfaceAddress&) const = default;
};

// The address to publish: among interfaces that are up, not loopback, Ethernet or Wi-Fi by type
// and name ("en*", "eth*", "wl*"; never bridges, veth or tunnels), without link-local or loopback
// addresses, a private address on the default route's interface, else any private address, else
// the default route's interface, else the first. None when no interface qualifies.
std::optional<std::u16string> preferredLANAddress(const std::vector<InterfaceAddress>& interfaces,
                                                  std::u16string_view defaultRouteInterface);

// The interface of the lowest-metric default route in a /proc/net/route table, or empty.
std::u16string defaultRouteInterface(std::string_view routeTable);

// The system's IPv4 interface addresses (getifaddrs and /sys/class/net) in the system's order.
std::vector<InterfaceAddress> localInterfaceAddresses();
// preferredLANAddress over the system's interfaces and default route.
std::optional<std::u16string> systemLANAddress();

} // namespace lumetra
