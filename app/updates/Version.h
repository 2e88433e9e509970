#pragma once

// Release versions as the update feed and the application write them: numbers joined by dots,
// optionally followed by "-" and a pre-release label of dot-separated parts ("1.4.0-beta.2"), and
// by "+" and the name of the build ("0.1.0+git412.3f9c2ab"), which does not count in the order.
// Qt-free.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

struct ReleaseVersion {
    std::vector<unsigned long long> numbers; // at least one
    std::vector<std::string> preRelease;     // empty for a release
};

// Nothing when the text is not such a version.
std::optional<ReleaseVersion> parseReleaseVersion(std::string_view text);

// Negative, zero or positive as a is older than, the same as or newer than b. Missing numbers
// count as 0 ("1.2" is "1.2.0"); a pre-release is older than its release; pre-release parts
// compare as numbers when both are numbers, a number before a word, words by their bytes, and
// fewer parts before more.
int compareReleaseVersions(const ReleaseVersion& a, const ReleaseVersion& b);

} // namespace lumetra
