#pragma once

// A play from a document or from plain text turned into script text: headings, cues with their
// dialogue, forced directions, and a "[[check]]" note above every paragraph that might be speech
// but has no speaker.

#include "engine/Paragraph.h"
#include "engine/Speakers.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

std::u16string importParagraphs(const std::vector<Paragraph>& paragraphs);
// A text that already reads as the script text of the whole play comes back unchanged.
std::u16string importPlainText(std::u16string_view text);
// The same for a text the caller gives up: a script that reads as it is comes back without a
// copy, its working copies let go first (a long script is then held once, not four times).
std::u16string importOwnedPlainText(std::u16string text);
// One speech to its dialogue lines, each parenthetical on a line of its own.
std::vector<std::u16string> splitSpeechLines(std::u16string_view text);
// A paragraph that reads like a cue the analysis could not place.
bool looksLikeMissedSpeech(std::u16string_view text, const NameSet& firstWords);

} // namespace lumetra
