#pragma once

// Qt-free: which connections each client address holds in one kind of place (heads being read,
// spectators' streams), oldest first, and which address holds the most. Both are kept up to date
// as connections come and go, so that whom to close when the places run out is found in O(log n)
// however full the house and however fast a flood re-opens its connections.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace lumetra {

// A client's IP address as its 16 bytes (an IPv4 address in its IPv6-mapped form).
struct PeerAddress {
    std::array<unsigned char, 16> bytes{};

    auto operator<=>(const PeerAddress&) const = default;
};

struct PeerAddressHash {
    size_t operator()(const PeerAddress& address) const noexcept
    {
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(address.bytes.data()), address.bytes.size()));
    }
};

// `Handle` names a connection; `order` is its place in the order of acceptance, unique and never
// reused, which decides which of an address's connections is the oldest.
template <typename Handle>
class PlacesByAddress {
public:
    void add(const PeerAddress& address, uint64_t order, Handle handle)
    {
        auto& held = held_[address];
        if (!held.empty()) byCount_.erase({held.size(), address});
        held.emplace(order, handle);
        byCount_.insert({held.size(), address});
        ++size_;
    }

    // Nothing happens when the address holds no connection of that order.
    void remove(const PeerAddress& address, uint64_t order)
    {
        const auto it = held_.find(address);
        if (it == held_.end() || it->second.erase(order) == 0) return;
        byCount_.erase({it->second.size() + 1, address});
        if (it->second.empty()) held_.erase(it);
        else byCount_.insert({it->second.size(), address});
        --size_;
    }

    size_t count(const PeerAddress& address) const
    {
        const auto it = held_.find(address);
        return it == held_.end() ? 0 : it->second.size();
    }

    size_t size() const { return size_; }

    // The address holding the most connections and how many it holds; of several holding as many,
    // any one. None when no address holds any.
    std::optional<std::pair<PeerAddress, size_t>> busiest() const
    {
        if (byCount_.empty()) return std::nullopt;
        const auto& [count, address] = *byCount_.rbegin();
        return std::pair{address, count};
    }

    // The address's oldest connection; none when it holds none.
    std::optional<Handle> oldest(const PeerAddress& address) const
    {
        const auto it = held_.find(address);
        if (it == held_.end()) return std::nullopt;
        return it->second.begin()->second;
    }

private:
    std::unordered_map<PeerAddress, std::map<uint64_t, Handle>, PeerAddressHash> held_;
    std::set<std::pair<size_t, PeerAddress>> byCount_;
    size_t size_ = 0;
};

} // namespace lumetra
