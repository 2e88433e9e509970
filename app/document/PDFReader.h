#pragma once

// Text lines of PDF pages, through Poppler (in a module loaded when first needed, ReaderModules.h),
// and the paragraphs the engine rebuilds from them.

#include "engine/PDFLayout.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {

// One word as the PDF text extraction gives it, in the page's reading frame: x to the right,
// y upwards, in points from the lower-left corner of the media box.
struct PDFWord {
    std::u16string text;
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    std::string fontName; // lower-cased
    double size = 0;
    bool spaceAfter = false; // the text has a space between this word and the next

    bool operator==(const PDFWord&) const = default;
};

// The text lines of a page `pageWidth` points wide, top to bottom and left to right. Words whose
// heights mostly overlap share a line, except across a gap wider than the font size that spans
// the middle of the page: the two columns of a page stay apart. A line's runs are its stretches
// of one font and size, holding the spaces between their words.
std::vector<PDFLine> linesFromWords(std::vector<PDFWord> words, double pageWidth);

// Every page, in order, with the lines of the text that reads upright on it (a page turned by
// its /Rotate entry or drawn sideways is read along its text). Throws DocumentError when the
// file is not a PDF, is damaged or cut short, or needs a password to open, or when the PDF reader's
// module is missing.
std::vector<PDFPageText> readPDFPages(const std::filesystem::path& path);

// The paragraphs the engine rebuilds from the pages' lines. Throws DocumentError.
std::vector<Paragraph> readPDFLines(const std::filesystem::path& path);

} // namespace lumetra
