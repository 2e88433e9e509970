#pragma once

#include <string>
#include <vector>

namespace lumetra::testing {

struct ProbeResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs tools/lumetra-probe with the arguments, feeding `input` on standard input.
ProbeResult runProbe(const std::vector<std::string>& args, const std::string& input);

std::string testData(const std::string& relativePath);
std::string readFile(const std::string& path);

} // namespace lumetra::testing
