#pragma once

// A small writer of Office Open XML word-processing documents (.docx): paragraphs of single runs
// with a size, weight and colour, packed with libzip (in the packages' module). Enough for the titles export; what we write
// opens in every word processor, so text is cleaned of what XML cannot carry.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::docx {

// The writer cannot pack the document; what() is the user-facing message (UTF-8).
struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Run {
    std::u16string text;
    double pointSize = 12;
    bool bold = false;
    std::string color = "000000"; // RGB in hexadecimal
};

// One paragraph holding one run; an empty text gives an empty paragraph.
using Paragraphs = std::vector<Run>;

// The text as XML character data: markup characters escaped, characters that XML 1.0 forbids
// (controls other than tab, line feed and carriage return, lone surrogates, U+FFFE, U+FFFF) left
// out. Line ends and tabs become spaces: a title's text is one paragraph.
std::string xmlText(std::u16string_view text);

// The main part, word/document.xml.
std::string documentXml(const Paragraphs& paragraphs);

// The whole package. Throws WriteError.
std::string package(const Paragraphs& paragraphs);

} // namespace lumetra::docx
