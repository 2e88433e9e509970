#pragma once

// Paragraphs of a Word 2007+ document (.docx).

#include "engine/Paragraph.h"

#include <vector>

namespace lumetra {

class ZipArchive;

// Whether the package holds a Word main document.
bool isWordPackage(const ZipArchive& zip);

// One paragraph per paragraph of the main document, in body order: tables row by row, content
// controls, insertions and hyperlinks read through; deletions, field instructions, drawings,
// headers, footers, notes and comments left out. Throws DocumentError.
std::vector<Paragraph> readWordParagraphs(const ZipArchive& zip);

} // namespace lumetra
