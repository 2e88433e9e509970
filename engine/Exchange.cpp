/*
 * Turns titles and speeches into text for other programs and reads translated titles back. csvText
 * and parseCSV are a pair: the reader finds the separator itself and undoes the writer's quoting.
 * numberedLabel writes the kind of heading under which parseNumberedTitles collects lines until
 * the next one, while exportFountain only writes.
 */
#include "engine/Exchange.h"

#include "engine/Text.h"
#include "engine/Utilities.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>

namespace lumetra {

namespace {

const text::Regex& numberedHeadingPattern()
{
    // The number has one to five digits, and whatever follows it needs a separator first: "#12:
    // HAMLET" gives 12 and HAMLET, while "12 HAMLET" does not match.
    static const text::Regex pattern(u"^\\s*#?(\\d{1,5})\\s*(?:[\u00B7\u2022.:\\-\u2013\u2014|]\\s*(.*))?$");
    return pattern;
}

bool needsQuotes(std::u16string_view field, char16_t separator)
{
    for (char16_t c : field) {
        if (c == separator || c == u'"' || c == u'\n' || c == u'\r') return true;
    }
    return false;
}

char16_t detectSeparator(std::u16string_view text)
{
    const std::u16string_view header = text.substr(0, std::min(text.find_first_of(u"\r\n"), text.size()));
    char16_t best = u';';
    size_t bestCount = 0;
    for (char16_t candidate : {u';', u'\t', u','}) {
        const auto count = static_cast<size_t>(std::count(header.begin(), header.end(), candidate));
        // The semicolon is counted first and another candidate needs strictly more, so it wins
        // ties and headers without any separator; between equal tabs and commas the tab wins.
        if (candidate == u';' || count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

// What follows the number of a heading: nothing, or capitals with at least one letter (a speaker).
// Digits or punctuation alone ("10:30", "7.5") belong to the title's text.
bool isHeadingRest(std::u16string_view rest)
{
    if (rest.empty()) return true;
    bool hasLetter = false;
    for (size_t i = 0; i < rest.size();) {
        const char32_t c = text::codePointAt(rest, i);
        if (u_isalpha(static_cast<UChar32>(c))) hasLetter = true;
        i += c > 0xFFFF ? 2 : 1;
    }
    // One lower-case letter is enough to fail: "12 · HAMLET" is a heading, "12 · Hamlet" is text.
    return hasLetter && text::upper(rest) == rest;
}

} // namespace

std::u16string csvText(const std::vector<CSVRow>& rows, char16_t separator)
{
    std::u16string out;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += separator;
            const std::u16string& field = row[i];
            if (!needsQuotes(field, separator)) {
                out += field;
                continue;
            }
            out += u'"';
            for (char16_t c : field) {
                if (c == u'"') out += u'"';
                out += c;
            }
            out += u'"';
        }
        out += u"\r\n";
    }
    // parseCSV reads this single blank line back as no rows.
    if (rows.empty()) out = u"\r\n";
    return out;
}

std::vector<CSVRow> parseCSV(std::u16string_view text)
{
    if (!text.empty() && text.front() == u'\uFEFF') text.remove_prefix(1);
    const char16_t separator = detectSeparator(text);

    std::vector<CSVRow> result;
    CSVRow row;
    std::u16string field;
    bool inQuotes = false;
    const auto endRow = [&] {
        row.push_back(std::move(field));
        field.clear();
        // A blank line leaves one empty field and is dropped, and so is the row the extra LF makes
        // when the text already ends with a line break.
        if (!(row.size() == 1 && row.front().empty())) result.push_back(std::move(row));
        row.clear();
    };

    const size_t n = text.size();
    for (size_t i = 0; i <= n; ++i) {
        const char16_t c = i < n ? text[i] : u'\n'; // one extra LF closes the last row
        if (inQuotes) {
            if (i == n) {
                // An opening quote that is never closed: keep what it swallowed rather than
                // dropping the rest of the table.
                endRow();
                break;
            }
            if (c == u'"') {
                // Two quotes in a row stand for one, and the second is skipped; a single quote
                // ends the quoted part, after which further characters still join the field.
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.empty()) {
            // Quoting opens only while the field is empty: in 5" nail the quote is an ordinary
            // character.
            inQuotes = true;
        } else if (c == separator) {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            endRow();
        } else {
            field += c;
        }
    }
    return result;
}

std::u16string numberedLabel(int64_t number, std::u16string_view text)
{
    std::u16string label = utf16(std::to_string(number));
    if (!text.empty()) {
        label += u" \u00B7 ";
        label += text;
    }
    return label;
}

std::map<int64_t, std::u16string> parseNumberedTitles(const std::vector<std::u16string>& lines)
{
    std::map<int64_t, std::u16string> titles;
    std::optional<int64_t> current;
    std::vector<std::u16string> collected;
    const auto store = [&] {
        // Lines before the first heading belong to no title. A repeated number replaces the
        // earlier text, and a heading with nothing under it gives an empty title.
        if (current) titles[*current] = text::trim(text::join(collected, u" "));
    };

    for (const auto& raw : lines) {
        const std::u16string line = text::trim(raw);
        std::optional<int64_t> heading;
        if (const auto m = numberedHeadingPattern().matchWhole(line)) {
            const auto number = parseWholeNumber(m->group(line, 1));
            // A numbered line that fails either test stays text of the current title.
            if (number && isHeadingRest(m->group(line, 2))) heading = number;
        }
        if (heading) {
            store();
            current = heading;
            collected.clear();
        } else if (current && !line.empty()) {
            collected.push_back(line);
        }
    }
    // No heading follows the last title to store it, so it is stored here.
    store();
    return titles;
}

std::u16string exportFountain(const std::vector<ExportSpeech>& speeches)
{
    std::vector<std::u16string> blocks;
    for (const auto& speech : speeches) {
        if (speech.text.empty()) continue;
        if (speech.who.empty()) {
            // In Fountain a leading "!" marks action, so a text in capitals without a speaker is
            // not taken for a character's name.
            blocks.push_back(u"!" + speech.text);
        } else {
            // The name must stand directly above its text: a blank line, which parts the blocks
            // below, would separate the speech from its speaker.
            blocks.push_back(text::upper(speech.who) + u"\n" + speech.text);
        }
    }
    return text::join(blocks, u"\n\n") + u"\n";
}

} // namespace lumetra
