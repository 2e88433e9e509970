#include "tools/probe/Probe.h"

#include "engine/Network.h"
#include "engine/Text.h"

namespace lumetra::probe {
namespace {

// request-line < raw request head -> {method, path, query} or null.
const Registrar requestLine("request-line", [](const Args&, std::istream& in, std::ostream& out) {
    const auto line = RequestLine::parse(readAll(in));
    if (!line) return print(out, nullptr);
    auto query = nlohmann::json::object();
    for (const auto& [key, value] : line->query) query[utf8(key)] = utf8(value);
    print(out, {{"method", utf8(line->method)}, {"path", utf8(line->path)}, {"query", query}});
});

} // namespace
} // namespace lumetra::probe
