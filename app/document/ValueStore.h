#pragma once

// Where the model keeps what outlives a project (the saved profiles): one JSON value per key. The
// app's preferences are such a store; the model never reaches them itself.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace lumetra {

class ValueStore {
public:
    virtual ~ValueStore() = default;
    // What is stored under the key, of whatever type; absent when nothing is.
    virtual std::optional<nlohmann::json> stored(const std::string& key) const = 0;
    virtual void set(const std::string& key, nlohmann::json value) = 0;
};

} // namespace lumetra
