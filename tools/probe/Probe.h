/*
 * Commands for the probe tool share one frame: each takes its parsed arguments, an input stream
 * and an output stream, and a Registrar ties it to a name. The readers turn the input into bytes,
 * UTF-16 text or JSON, and a bad request is reported by throwing Failure.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumetra::probe {

// A failure to report on standard error with exit status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;

    std::optional<std::string> option(const std::string& name) const;
    std::string required(const std::string& name) const;
    long long integer(const std::string& name) const;
    std::optional<long long> optionalInteger(const std::string& name) const;
    double number(const std::string& name) const;
    std::optional<double> optionalNumber(const std::string& name) const;
    const std::string& at(size_t index, const char* what) const;
};

using Command = std::function<void(const Args&, std::istream& in, std::ostream& out)>;

// Meant for constants at namespace scope, whose constructors run in no set order between source
// files, so a command must not count on another being registered first.
struct Registrar {
    Registrar(const std::string& name, Command command);
};

std::string readAll(std::istream& in);
std::u16string readText(std::istream& in);
nlohmann::json readJson(std::istream& in);
std::string readFile(const std::string& path);
nlohmann::json readJsonFile(const std::string& path);
// Pretty, stable output followed by a newline.
void print(std::ostream& out, const nlohmann::json& value);

} // namespace lumetra::probe
