#pragma once

// Cues: the lines that open a speech, in the script text and in the documents the import reads,
// and the lines and names that are notes to the crew rather than cues. Each reader asks for the
// variant it applies; they differ on purpose, in what one reader may take as a cue and another
// skips, so every variant has a name here instead of a copy in each reader.

#include "engine/Text.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumetra::cues {

// A cue line of the script text: a name in capitals, then optionally (CONT'D), (V.O.) or (O.S.).
// Group 1 is the name, untrimmed.
const text::Regex& scriptCuePattern();
// A paragraph that is a name on its own line, as the speaker analysis counts it: the script
// text's grammar, the name at most 29 characters.
const text::Regex& ownLineCuePattern();
// "Name (parenthetical): speech", as the speaker analysis and the import read it. Groups: 1 the
// name, 2 the parenthetical, 3 the speech.
const text::Regex& colonCuePattern();

// The speaker a cue line of the script text names (group 1, trimmed), or nothing. A line that
// starts like a technical one (Technical::cueStart) names none.
std::optional<std::u16string> scriptCueName(std::u16string_view line);

// The variants of the technical line, a note for lights, sound or the crew. Case matters.
enum class Technical {
    cueStart, // starts with LX, SOUND or ">", whole word or not (SOUNDMAN): never a cue of the script text
    review,   // starts with LX, SND, SOUND or ">": the review shows it as neither speech nor direction
    page,     // LX, SND or SOUND as a whole word: left off the script page (">" centres text there)
    imported, // LX, SOUND, CUE, FX or MUSIC as a whole word, or ">" right before a word: the import drops it
};
bool isTechnicalLine(std::u16string_view line, Technical variant);

// A colon cue's name that is a note to the crew, not a character: LX, SOUND or NOTE, in any case.
bool isTechnicalName(std::u16string_view name);

} // namespace lumetra::cues
