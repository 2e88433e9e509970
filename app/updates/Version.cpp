/*
 * Turns a version text into numbers and label parts, and orders two such results. Parsing peels
 * the text from its end: the build name after "+" is checked and dropped, then the first "-"
 * divides the numbers from the label, and both sides are split at their dots. Comparison works
 * only on the parsed form, so it never sees the build name and has no failure to report.
 */
#include "app/updates/Version.h"

#include <algorithm>
#include <charconv>

namespace lumetra {
namespace {

// An empty part must be refused by name: all_of holds for an empty range, so "1..2" would
// otherwise pass.
bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty parts are kept, so "1." gives "1" and "" and an empty text gives one empty part; the
// callers rely on this to refuse stray dots. The parts are views into the caller's text and must
// not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

int compareParts(std::string_view a, std::string_view b)
{
    const bool na = allDigits(a), nb = allDigits(b);
    if (na && nb) {
        // Numbers of any length: without leading zeros the longer one is larger.
        const auto trim = [](std::string_view s) { return s.substr(std::min(s.find_first_not_of('0'), s.size())); };
        // "007" becomes "7" and "000" becomes empty, because a failed search is cut back to the
        // size; all zeros therefore compare equal.
        a = trim(a);
        b = trim(b);
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        // With equal lengths the order of the bytes is the order of the numbers; "10" against "9"
        // was already decided by length.
        return a.compare(b);
    }
    if (na != nb) return na ? -1 : 1;
    return a.compare(b);
}

} // namespace

std::optional<ReleaseVersion> parseReleaseVersion(std::string_view text)
{
    if (text.empty() || text.size() > 64) return std::nullopt;
    // What follows "+" names the build (0.1.0+git412.3f9c2ab) and takes no part in the order.
    if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
        const std::string_view build = text.substr(plus + 1);
        for (std::string_view part : split(build, '.')) {
            const bool plain = std::all_of(part.begin(), part.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
            });
            if (part.empty() || !plain) return std::nullopt;
        }
        text = text.substr(0, plus);
    }
    ReleaseVersion version;
    // Only the first dash divides, so "1.0-rc-1" has the single label part "rc-1". The build name
    // is gone by now, so a dash inside it cannot be taken for this one.
    const size_t dash = text.find('-');
    for (std::string_view part : split(text.substr(0, dash), '.')) {
        unsigned long long number = 0;
        if (!allDigits(part)) return std::nullopt;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        // A number too large for unsigned long long makes the whole text invalid instead of
        // wrapping round.
        if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
        version.numbers.push_back(number);
    }
    if (dash != std::string_view::npos) {
        for (std::string_view part : split(text.substr(dash + 1), '.')) {
            const bool plain = std::all_of(part.begin(), part.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
            });
            if (part.empty() || !plain) return std::nullopt;
            version.preRelease.emplace_back(part);
        }
    }
    return version;
}

int compareReleaseVersions(const ReleaseVersion& a, const ReleaseVersion& b)
{
    const size_t count = std::max(a.numbers.size(), b.numbers.size());
    for (size_t i = 0; i < count; ++i) {
        const unsigned long long x = i < a.numbers.size() ? a.numbers[i] : 0;
        const unsigned long long y = i < b.numbers.size() ? b.numbers[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    // "1.4.0-beta.2" and "1.4.0" tie on numbers, and the one without a label is the newer.
    if (a.preRelease.empty() != b.preRelease.empty()) return a.preRelease.empty() ? 1 : -1;
    const size_t common = std::min(a.preRelease.size(), b.preRelease.size());
    for (size_t i = 0; i < common; ++i)
        if (const int c = compareParts(a.preRelease[i], b.preRelease[i]); c != 0) return c < 0 ? -1 : 1;
    if (a.preRelease.size() != b.preRelease.size()) return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
    return 0;
}

} // namespace lumetra
