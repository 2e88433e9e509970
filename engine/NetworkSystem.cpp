// The Linux reader behind the address choice: the only part of the network unit that asks the
// system anything.

#include "engine/Network.h"

#include "engine/Text.h"
#include "engine/Utilities.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <fstream>
#include <sstream>

namespace lumetra {

namespace {

// A file that cannot be opened reads as empty text, which gives the callers no type and no default
// route rather than an error. The stream is read to its end because files under /proc and /sys do
// not report a useful size.
std::string readSmallFile(const std::string& path)
{
    std::ifstream file(path);
    if (!file) return {};
    std::ostringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

int hardwareType(std::string name)
{
    // An address alias ("eth0:1") lives on its base interface.
    name = name.substr(0, name.find(':'));
    // The name becomes one component of a path, so anything that could not be a single directory
    // name gets type 0, which is not the Ethernet type the address choice asks for.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return 0;
    const auto value = parseWholeNumber(text::trim(text::fromUtf8(readSmallFile("/sys/class/net/" + name + "/type"))));
    return value && *value >= 0 && *value <= 0xFFFF ? static_cast<int>(*value) : 0;
}

} // namespace

// The system lists one entry per address, so an interface with two IPv4 addresses appears twice in
// the result.
std::vector<InterfaceAddress> localInterfaceAddresses()
{
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return result;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry may have no address at all, so the pointer is tested before its family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
        char buffer[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (!inet_ntop(AF_INET, &address->sin_addr, buffer, sizeof buffer)) continue;
        InterfaceAddress item;
        item.name = text::fromUtf8(entry->ifa_name);
        item.isUp = (entry->ifa_flags & IFF_UP) != 0;
        item.isLoopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        item.hardwareType = hardwareType(entry->ifa_name);
        item.address = text::fromUtf8(buffer);
        result.push_back(std::move(item));
    }
    // The list owns the names and addresses; the items hold converted copies and outlive it.
    freeifaddrs(list);
    return result;
}

std::optional<std::u16string> systemLANAddress()
{
    return preferredLANAddress(localInterfaceAddresses(), defaultRouteInterface(readSmallFile("/proc/net/route")));
}

} // namespace lumetra
