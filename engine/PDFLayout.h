#pragma once

// Paragraphs rebuilt from the positioned text lines of PDF pages: columns, page numbers, running
// headers and footers, directions, headings and speaker names recovered from layout and fonts.

#include "engine/Paragraph.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

// One run of one font on a line.
struct PDFRun {
    std::u16string text; // untrimmed
    double size = 0;     // point size
    bool italic = false; // italic or oblique
    bool bold = false;

    bool operator==(const PDFRun&) const = default;
};

struct PDFLine {
    std::vector<PDFRun> runs; // left to right
    double minX = 0;          // points from the page's left edge
    double maxX = 0;
    double y = 0; // vertical middle; grows upwards, so a lower line has a smaller y

    bool operator==(const PDFLine&) const = default;

    // The runs' texts concatenated, white space collapsed to single spaces, nothing at either end.
    std::u16string text() const;
};

struct PDFPageText {
    double width = 0; // points
    std::vector<PDFLine> lines; // in the order the reader found them

    bool operator==(const PDFPageText&) const = default;
};

struct LineParagraph {
    Paragraph paragraph;
    bool isSpeaker = false; // the text was rewritten as "NAME: speech"

    bool operator==(const LineParagraph&) const = default;
};

std::vector<Paragraph> paragraphsFromPDF(const std::vector<PDFPageText>& pages);

// One line read on its own: a direction (wholly italic), a heading (large bold), a speech with a
// speaker name in capitals or small type at its start, or plain text.
LineParagraph lineParagraph(const PDFLine& line, double bodySize);

// Every character an ASCII digit (true for the empty text).
bool isPageNumberText(std::u16string_view text);
// More opening than closing parentheses.
bool hasUnclosedParenthesis(std::u16string_view text);
// Closes up speaker names printed letter-spaced ("H AMLET: ...") when the closed-up name is the
// more frequent prefix.
void mergeSpacedSpeakerNames(std::vector<Paragraph>& paragraphs);

void to_json(nlohmann::json& j, const PDFRun& r);
void from_json(const nlohmann::json& j, PDFRun& r);
void to_json(nlohmann::json& j, const PDFLine& l);
void from_json(const nlohmann::json& j, PDFLine& l);
void to_json(nlohmann::json& j, const PDFPageText& p);
void from_json(const nlohmann::json& j, PDFPageText& p);

} // namespace lumetra
