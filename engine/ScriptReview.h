#pragma once

// The structure review's reading of a script text: one paragraph per block, each with what it is
// (act, scene, direction, a character's speech or something carried along), and the writer that
// turns an edited list back into script text.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

struct ReviewParagraph {
    // What a paragraph is. `speech` carries the character's name; the other kinds carry none.
    struct Role {
        enum class Kind { act, scene, direction, speech, other };
        Kind kind = Kind::direction;
        std::u16string name; // the speaker of a speech, empty otherwise

        static Role act() { return {Kind::act, {}}; }
        static Role scene() { return {Kind::scene, {}}; }
        static Role direction() { return {Kind::direction, {}}; }
        static Role speech(std::u16string name) { return {Kind::speech, std::move(name)}; }
        static Role other() { return {Kind::other, {}}; }

        // Names compare code unit for code unit: case counts.
        bool operator==(const Role&) const = default;
    };

    int64_t id = 0;
    Role role;
    std::u16string text; // lines separated by LF
    bool toCheck = false;

    bool operator==(const ReviewParagraph&) const = default;

    // The speaker of a speech paragraph; nothing for every other role.
    std::optional<std::u16string> speaker() const;
    // The script text of this paragraph, or nothing when it writes nothing.
    std::optional<std::u16string> fountainText() const;
};

struct SpeakerCount {
    std::u16string name;
    int64_t speeches = 0;

    bool operator==(const SpeakerCount&) const = default;
};

// Half-open range of speech-block indices, lower..<upper.
struct SpeechBlockRange {
    int64_t lower = 0;
    int64_t upper = 0;

    bool operator==(const SpeechBlockRange&) const = default;
};

std::vector<ReviewParagraph> reviewParagraphs(std::u16string_view scriptText);
// How many of reviewParagraphs(scriptText) are to check, without holding them all.
int64_t paragraphsToCheck(std::u16string_view scriptText);
std::u16string reviewFountainText(const std::vector<ReviewParagraph>& paragraphs);
// Each speaker once, by number of speeches, highest first; ties keep their first appearance.
std::vector<SpeakerCount> speakerCounts(const std::vector<ReviewParagraph>& paragraphs);
// Speech paragraph id -> the speech blocks parseScript makes of it. A paragraph that makes none
// (a speech marked for checking has no cue above a blank line) maps to an empty range.
std::map<int64_t, SpeechBlockRange> speechBlockRangesByParagraph(const std::vector<ReviewParagraph>& paragraphs);

void to_json(nlohmann::json& j, const ReviewParagraph::Role& r);
void to_json(nlohmann::json& j, const ReviewParagraph& p);
void to_json(nlohmann::json& j, const SpeechBlockRange& r);

} // namespace lumetra

template <>
struct std::hash<lumetra::ReviewParagraph::Role> {
    size_t operator()(const lumetra::ReviewParagraph::Role& r) const noexcept
    {
        return std::hash<std::u16string>()(r.name) * 31u + static_cast<size_t>(r.kind);
    }
};
