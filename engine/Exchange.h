#pragma once

// The text formats in which titles leave for translators and come back: CSV, the numbered
// heading of a word-processor export and its reader, and speeches written as script text.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetra {

using CSVRow = std::vector<std::u16string>;

// Fields holding the separator, a double quote, LF or CR are quoted; every row ends with CR LF.
std::u16string csvText(const std::vector<CSVRow>& rows, char16_t separator);
// Detects the separator (";", tab or ",") from the header line; drops a leading U+FEFF and
// rows made of one empty field.
std::vector<CSVRow> parseCSV(std::u16string_view text);

// "12 · HAMLET", or "12" when the text is empty.
std::u16string numberedLabel(int64_t number, std::u16string_view text);
// Title number to the text found under its heading.
std::map<int64_t, std::u16string> parseNumberedTitles(const std::vector<std::u16string>& lines);

// A speech to write: speaker (empty when none) and its text on one line.
struct ExportSpeech {
    std::u16string who;
    std::u16string text;

    bool operator==(const ExportSpeech&) const = default;
};

std::u16string exportFountain(const std::vector<ExportSpeech>& speeches);

} // namespace lumetra
