#pragma once

// Paragraphs of an RTF document.

#include "engine/Paragraph.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace lumetra {

// One paragraph per paragraph and per table cell of the document body, read by an iterative
// tokenizer (no recursion, so hostile nesting cannot exhaust the stack). Bytes are decoded through
// the document's or the font's code page, \uN through its fallback count. Font, colour and style
// tables, document information, pictures, headers, footers, notes, field instructions and every
// ignorable destination are left out, as is text marked deleted. A run is italic by \i or by a
// font whose name says Italic or Oblique. Throws DocumentError naming `file` when the bytes are
// not RTF, are cut short, or nest deeper than any real document.
std::vector<Paragraph> readRtfParagraphs(std::string_view bytes, const std::filesystem::path& file);

} // namespace lumetra
