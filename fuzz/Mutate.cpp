// A plain mutation runner for machines without clang: mutates the seeds of one target at random
// for a while, in any sanitizer build. Each input is written to `current` before it runs, so the
// input that crashed a run is on disk. Usage: fuzz_mutate TARGET SEED_FOLDER SECONDS CURRENT_FILE
#include "fuzz/FuzzTarget.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: fuzz_mutate TARGET SEED_FOLDER SECONDS CURRENT_FILE\n");
        return 2;
    }
    const std::string target = argv[1];
    std::vector<std::string> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // An empty folder still gives one empty seed, so the modulo by seeds.size() below never
    // divides by zero.
    if (seeds.empty()) seeds.emplace_back();
    static const char* tokens[] = {"\"", "\\", "{", "}", "[", "]", "<", ">", "</w:p>", "<w:p>", "&#0;", "&#x1F;",
                                   "\r\n", "\n", ";", ",", "\t", "\xC2\xB7", "\xEF\xBB\xBF", "\xFF", "\0", "99999",
                                   "-1", "{\\rtf1", "\\u-3", "\\bin9999", "%", "?", "=", "&", "1e400", "null"};
    // The fixed seed makes the generator draw the same sequence in each run; how far it gets
    // depends on the time allowed.
    std::mt19937_64 random(12345);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    long runs = 0;
    // The deadline is checked only between inputs, so a target that hangs is not interrupted.
    while (std::chrono::steady_clock::now() < end) {
        // A copy, so the seeds stay unchanged and mutations do not pile up from one run to the
        // next.
        std::string input = seeds[random() % seeds.size()];
        const int steps = 1 + int(random() % 8);
        for (int s = 0; s < steps; ++s) {
            // May equal the size: inserting there appends, while erasing and duplicating need a
            // byte at this position and test for it.
            const size_t at = input.empty() ? 0 : random() % (input.size() + 1);
            switch (random() % 6) {
            case 0: if (!input.empty()) input[random() % input.size()] ^= char(1 << (random() % 8)); break;
            case 1: input.insert(at, 1, char(random())); break;
            case 2: if (at < input.size()) input.erase(at, 1 + random() % std::min<size_t>(64, input.size() - at)); break;
            case 3: {
                const char* token = tokens[random() % std::size(tokens)];
                // The token "\0" measures as length 0; the minimum of 1 makes it insert its zero
                // byte.
                input.insert(at, token, std::max<size_t>(1, std::char_traits<char>::length(token)));
                break;
            }
            // Repeats up to 255 bytes in place; substr returns a separate string, so the insertion
            // does not read from the buffer it changes.
            case 4: if (at < input.size()) input.insert(at, input.substr(at, random() % 256)); break;
            case 5: {
                const std::string& other = seeds[random() % seeds.size()];
                if (!other.empty()) input.insert(at, other.substr(random() % other.size(), random() % 512));
                break;
            }
            }
        }
        if (input.size() > 65536) input.resize(65536);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the target runs.
        std::ofstream(argv[4], std::ios::binary | std::ios::trunc) << input;
        lumetra::fuzz::run(target, input);
        ++runs;
    }
    std::printf("%s: %ld runs clean\n", target.c_str(), runs);
    return 0;
}
