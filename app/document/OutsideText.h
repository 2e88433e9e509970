#pragma once

// Text read from outside (a script, a translator's titles, a PDF's lines) as it can be shown: the
// control characters that no text shows but as a box (NUL, the rest of C0, DEL, C1) dropped; tab,
// LF and CR kept; the other line ends (VT, FF, NEL) made LF. Every reader of a text file, a
// document's paragraphs and a PDF's words passes what it read through this. Qt-free.

#include <string>

namespace lumetra {

void dropControls(std::u16string& text);

} // namespace lumetra
