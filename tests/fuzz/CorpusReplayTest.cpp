// Every fuzz target runs over its seed corpus and over the inputs that once broke it, in every test
// build (with the sanitizers of `make test`), so that a fixed fault cannot come back unnoticed.
#include "fuzz/FuzzTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumetra {
namespace {

const std::filesystem::path fuzzFolder = LUMETRA_FUZZ_FOLDER;

std::vector<std::filesystem::path> inputsOf(const std::string& target)
{
    std::vector<std::filesystem::path> inputs;
    for (const char* kind : {"corpus", "regressions"}) {
        const auto folder = fuzzFolder / kind / target;
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

class CorpusReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusReplay, EveryInputOfTheTargetRunsClean)
{
    const auto inputs = inputsOf(GetParam());
    ASSERT_FALSE(inputs.empty()) << "a fuzz target comes with seeds in fuzz/corpus/" << GetParam();
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.string());
        std::ifstream in(input, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(fuzz::run(GetParam(), bytes));
    }
}

std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const auto& [name, target] : fuzz::targets()) names.push_back(name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, ::testing::ValuesIn(targetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace lumetra
