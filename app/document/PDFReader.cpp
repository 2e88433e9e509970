/*
 * Reads a PDF into lines of styled runs, page by page. The file's bytes go to the Poppler module,
 * which returns boxes of text placed as displayed. Each box is carried back to the page's own
 * space, then into a frame where its text reads left to right, and the boxes are grouped by
 * direction. The direction with the most text supplies the page's words, which are sorted into
 * rows, cut at column gaps and joined into lines. From the reading frame on, y grows upwards, and
 * the sorting relies on that.
 */
#include "app/document/PDFReader.h"

#include "app/document/DocumentError.h"
#include "app/document/OutsideText.h"
#include "app/document/ReaderModules.h"

#include "engine/Text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>

namespace lumetra {

namespace {

struct Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A PDF rectangle may name any two opposite corners; the conversions below need x1, y1 to be the
// lower left.
Box boxOf(const double (&r)[4])
{
    return {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])};
}

struct Point {
    double x = 0, y = 0;
};

// Poppler lays text out as displayed: turned by the page's rotation, y downwards, from the
// top-left corner of the crop box. Back to the page's own space (y upwards).
Point pageSpace(double x, double y, int quarterTurns, const Box& crop)
{
    // With a crop box from (0, 0) to (600, 800), the displayed point (100, 50) becomes (100, 750)
    // on an unturned page and (50, 100) on a page turned once.
    switch (quarterTurns) {
    case 1: return {y + crop.x1, x + crop.y1};
    case 2: return {crop.x2 - x, y + crop.y1};
    case 3: return {crop.x2 - y, crop.y2 - x};
    default: return {x + crop.x1, crop.y2 - y};
    }
}

// From the page's space to the frame in which text turned by `quarterTurns` (clockwise, as
// displayed) reads left to right, measured from the media box's lower-left corner.
Point readingFrame(Point p, int quarterTurns, const Box& media)
{
    switch (quarterTurns) {
    case 1: return {media.y2 - p.y, p.x - media.x1};
    case 2: return {media.x2 - p.x, media.y2 - p.y};
    case 3: return {p.y - media.y1, media.x2 - p.x};
    default: return {p.x - media.x1, p.y - media.y1};
    }
}

double frameWidth(int quarterTurns, const Box& media)
{
    // An odd number of quarter turns makes the media box's height the reading width.
    return quarterTurns % 2 ? media.y2 - media.y1 : media.x2 - media.x1;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Negative when the two spans do not touch, which then fails the test for joining a row.
double overlap(const PDFWord& a, double minY, double maxY)
{
    return std::min(a.maxY, maxY) - std::max(a.minY, minY);
}

// Needs at least one word, ordered left to right. Word gaps become single spaces, and a new run
// starts wherever the font name or size changes.
PDFLine lineOf(const std::vector<PDFWord>& words)
{
    PDFLine line;
    line.minX = words.front().minX;
    line.maxX = words.front().maxX;
    double minY = words.front().minY;
    double maxY = words.front().maxY;
    for (size_t i = 0; i < words.size(); ++i) {
        const PDFWord& word = words[i];
        line.minX = std::min(line.minX, word.minX);
        line.maxX = std::max(line.maxX, word.maxX);
        minY = std::min(minY, word.minY);
        maxY = std::max(maxY, word.maxY);
        if (i > 0) {
            const PDFWord& previous = words[i - 1];
            // Poppler splits words at font changes too; only a space or a visible gap separates.
            const bool spaced = previous.spaceAfter ||
                                word.minX - previous.maxX > 0.15 * std::min(previous.size, word.size);
            // The space goes to the run before it, even when the next word opens a new run. With
            // sizes 12 and 10 the limit is 1.5, so a gap of 2 adds a space and a gap of 1 does
            // not.
            if (spaced) line.runs.back().text += u' ';
        }
        if (i == 0 || word.fontName != words[i - 1].fontName || word.size != words[i - 1].size) {
            PDFRun run;
            run.size = word.size;
            // The style is read from the font's name alone, which readPDFPages has already
            // lower-cased.
            run.italic = contains(word.fontName, "italic") || contains(word.fontName, "oblique");
            run.bold = contains(word.fontName, "bold");
            line.runs.push_back(std::move(run));
        }
        line.runs.back().text += word.text;
    }
    line.y = (minY + maxY) / 2;
    return line;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw documentError::unreadable(path, std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Reaching the end of the file does not set bad(), so only a real read error throws here.
    if (file.bad()) throw documentError::unreadable(path, std::strerror(errno));
    return bytes;
}

} // namespace

std::vector<PDFLine> linesFromWords(std::vector<PDFWord> words, double pageWidth)
{
    std::erase_if(words, [](const PDFWord& w) { return text::isBlank(w.text); });
    // The sums are twice the middles, so the highest words come first.
    std::stable_sort(words.begin(), words.end(), [](const PDFWord& a, const PDFWord& b) {
        return a.minY + a.maxY > b.minY + b.maxY;
    });

    // Words at one height: most of the smaller one's height overlaps the line's tallest word.
    std::vector<std::vector<PDFWord>> rows;
    double rowMin = 0, rowMax = 0;
    for (PDFWord& word : words) {
        const double height = word.maxY - word.minY;
        // Take words spanning 708 to 714, 700 to 712 and 694 to 704. The second overlaps the first
        // by 4, at least half of 6, so it joins and, being taller, sets the row's span. The third
        // overlaps that span by 4, less than half of 10, and starts a new row.
        const bool joins = !rows.empty() &&
                           overlap(word, rowMin, rowMax) >= 0.5 * std::min(height, rowMax - rowMin);
        if (!joins) {
            rows.emplace_back();
            rowMin = word.minY;
            rowMax = word.maxY;
        } else if (height > rowMax - rowMin) {
            rowMin = word.minY;
            rowMax = word.maxY;
        }
        rows.back().push_back(std::move(word));
    }

    const double middle = pageWidth / 2;
    std::vector<PDFLine> lines;
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const PDFWord& a, const PDFWord& b) { return a.minX < b.minX; });
        std::vector<PDFWord> segment;
        for (PDFWord& word : row) {
            if (!segment.empty()) {
                const PDFWord& previous = segment.back();
                const double gap = word.minX - previous.maxX;
                // Only a gap across the page's middle splits a row. On a page 600 wide at size 12,
                // words ending at 280 and starting at 320 are parted; the same gap between 100 and
                // 140 stays within one line.
                const bool columnGap = gap > std::max(previous.size, word.size) && previous.maxX < middle &&
                                       word.minX >= middle;
                if (columnGap) {
                    lines.push_back(lineOf(segment));
                    segment.clear();
                }
            }
            segment.push_back(std::move(word));
        }
        if (!segment.empty()) lines.push_back(lineOf(segment));
    }
    return lines;
}

std::vector<PDFPageText> readPDFPages(const std::filesystem::path& path)
{
    const std::string bytes = readFile(path);
    // A PDF ends with its end-of-file marker; without one the file was cut short, and Poppler
    // would rebuild what it can of it.
    const size_t tail = bytes.size() > 1024 ? bytes.size() - 1024 : 0;
    // The marker must lie within the last 1024 bytes: a file of 5000 bytes is searched from 3976
    // on. A size beyond INT_MAX is refused as well.
    if (bytes.find("%%EOF", tail) == std::string::npos || bytes.size() > size_t(INT_MAX))
        throw documentError::wrongFormat(path);
    const auto read = reinterpret_cast<readerModules::ReadPDF>(
        readerModules::entry(readerModules::pdfModule, readerModules::pdfEntry));
    if (!read) throw documentError::readerMissing(path, "PDF");
    std::vector<readerModules::PopplerPage> raw;
    const readerModules::Outcome outcome = read(bytes, raw);
    // A locked document gets its own error, before the other failures are all reported as a wrong
    // format.
    if (outcome == readerModules::Outcome::locked) throw documentError::encrypted(path);
    if (outcome != readerModules::Outcome::read) throw documentError::wrongFormat(path);

    std::vector<PDFPageText> pages;
    for (readerModules::PopplerPage& page : raw) {
        const Box media = boxOf(page.media);
        const Box crop = boxOf(page.crop);
        const int pageTurns = page.quarterTurns;

        std::array<std::vector<PDFWord>, 4> byTurns;
        std::array<size_t, 4> characters{};
        for (readerModules::PopplerBox& box : page.boxes) {
            PDFWord word;
            word.text = text::fromUtf8(box.utf8);
            dropControls(word.text);
            // Takes the page's turn off the box's to get the text's turn in page space. The added
            // 4 keeps the result from 0 to 3, since % can be negative: 0 - 1 gives 3.
            const int turns = ((box.rotation - pageTurns) % 4 + 4) % 4;
            const Point a = readingFrame(pageSpace(box.left, box.top, pageTurns, crop), turns, media);
            const Point b = readingFrame(pageSpace(box.right, box.bottom, pageTurns, crop), turns, media);
            // Turning can swap the corners, so the smaller and larger values are picked anew.
            word.minX = std::min(a.x, b.x);
            word.maxX = std::max(a.x, b.x);
            word.minY = std::min(a.y, b.y);
            word.maxY = std::max(a.y, b.y);
            if (box.hasFont) word.fontName = lowerAscii(std::move(box.fontName));
            word.size = box.size;
            word.spaceAfter = box.spaceAfter;
            characters[size_t(turns)] += word.text.size();
            byTurns[size_t(turns)].push_back(std::move(word));
        }
        // The page reads along the direction most of its text takes.
        const auto turns = size_t(std::max_element(characters.begin(), characters.end()) - characters.begin());
        PDFPageText text;
        text.width = frameWidth(int(turns), media);
        text.lines = linesFromWords(std::move(byTurns[turns]), text.width);
        // A page without text is added too, with no lines, so pages keep their positions. Its
        // counts tie at zero and the first direction is taken.
        pages.push_back(std::move(text));
    }
    return pages;
}

std::vector<Paragraph> readPDFLines(const std::filesystem::path& path) { return paragraphsFromPDF(readPDFPages(path)); }

} // namespace lumetra
