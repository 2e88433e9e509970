/*
 * Reads a play's script text into a compact page of headings, action, centred text and speeches,
 * and hands its elements back as views. scriptPage walks the lines from top to bottom, holds
 * action lines back until something closes their paragraph, and passes finished elements to
 * ScriptPageBuilder. The builder fills buffers shared by the whole page and records offsets into
 * them, so an element is appended first, then its lines, then the next element. Lines whose
 * characters had to be rewritten get their views only in finish(), once their buffer can no longer
 * move.
 */
#include "engine/ScriptPage.h"

#include "engine/Cues.h"
#include "engine/Script.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace lumetra {

namespace {

// `what` must not be empty: find would then succeed at the same place forever.
void replaceAll(std::u16string& s, std::u16string_view what)
{
    size_t at = 0;
    while ((at = s.find(what, at)) != std::u16string::npos) s.erase(at, what.size());
}

// Markers go wherever they stand, paired or not, so "2*3" becomes "23".
std::u16string withoutEmphasis(std::u16string s)
{
    replaceAll(s, u"**");
    replaceAll(s, u"*");
    replaceAll(s, u"_");
    return s;
}

bool endsParagraph(std::u16string_view trimmed)
{
    return trimmed.empty() || trimmed == u"===" ||
           (text::startsWith(trimmed, u"[[") && text::endsWith(trimmed, u"]]"));
}

// The title page runs from the first line, when it looks like "Key:", to the first blank line.
size_t firstLineOfPlay(const std::vector<std::u16string_view>& lines)
{
    // Needs at least one line, since front() is read unchecked.
    if (!script::titlePagePattern().contains(text::trimView(lines.front()))) return 0;
    size_t i = 0;
    while (i < lines.size() && !text::isBlank(lines[i])) ++i;
    // This is the index of the blank line itself, which the main loop then skips as a paragraph
    // end; without a blank line it is lines.size() and the page stays empty.
    return i;
}

} // namespace

// Builds a page element by element; texts and lines land in the page's shared buffers.
class ScriptPageBuilder {
public:
    void append(ScriptElement::Kind kind, std::u16string_view elementText, ScriptElement::Range blocks = {})
    {
        ScriptPageText::Element element;
        element.kind = kind;
        if (kind == ScriptElement::Kind::speech) {
            // Speakers come back again and again: each name is held once.
            auto [it, added] = speakers_.try_emplace(std::u16string(elementText), page_.texts_.size());
            // try_emplace noted the buffer's size before this append, which is exactly where a new
            // name lands. If HAMLET was first put at 40, each later HAMLET speech points to 40 and
            // adds nothing.
            if (added) page_.texts_ += elementText;
            element.textAt = narrow(it->second);
        } else {
            element.textAt = narrow(page_.texts_.size());
            page_.texts_ += elementText;
        }
        element.textLength = narrow(elementText.size());
        // The element's lines are the run starting here, so they must all be added before the next
        // append.
        element.firstLine = narrow(page_.lines_.size());
        element.blocksLower = blocks.lower;
        const int64_t length = blocks.upper - blocks.lower;
        if (length < INT32_MIN || length > INT32_MAX) throw std::length_error("a page element spans too many speech blocks");
        element.blocksLength = int32_t(length);
        page_.elements_.push_back(element);
    }

    // A line of the element appended last.
    void line(ScriptElement::Line line)
    {
        page_.lines_.push_back(line);
        ++page_.elements_.back().lineCount;
    }
    // A line whose characters are not the script's own: it views `rewritten` once that is final.
    void rewrittenLine(std::u16string_view shown, bool isDirection)
    {
        // Only offsets are kept for now, because `rewritten_` may reallocate as it grows and would
        // leave earlier views dangling. The empty line added below holds the place.
        placements_.push_back({page_.lines_.size(), rewritten_.size(), shown.size()});
        rewritten_ += shown;
        line({PackedLine(), isDirection});
    }
    // Call once, right after append. While ids equal positions nothing is stored; the first that
    // differs fills in those before it. Ids 0, 1, 7 store nothing twice, then 0, 1 and 7 together.
    void id(int64_t id)
    {
        const size_t at = page_.elements_.size() - 1;
        if (page_.ids_.empty() && id == int64_t(at)) return;
        if (page_.ids_.empty()) {
            page_.ids_.reserve(page_.elements_.capacity());
            for (size_t i = 0; i < at; ++i) page_.ids_.push_back(int64_t(i));
        }
        page_.ids_.push_back(id);
    }
    size_t size() const { return page_.elements_.size(); }

    ScriptPageText finish() &&
    {
        if (!placements_.empty()) {
            // The string is moved to its final home before any view is cut, since moving a short
            // string can change its address. Copies of the page share this buffer, so their lines
            // stay valid too.
            page_.rewritten_ = std::make_shared<const std::u16string>(std::move(rewritten_));
            const std::u16string_view held = *page_.rewritten_;
            for (const Placement& p : placements_) page_.lines_[p.line].text = PackedLine(held.substr(p.at, p.length));
        }
        page_.elements_.shrink_to_fit();
        page_.lines_.shrink_to_fit();
        page_.texts_.shrink_to_fit();
        page_.ids_.shrink_to_fit();
        return std::move(page_);
    }

private:
    struct Placement {
        size_t line = 0;
        size_t at = 0;
        size_t length = 0;
    };

    // Offsets are held in 32 bits to keep elements small; a larger one throws instead of wrapping
    // round to a wrong place.
    static uint32_t narrow(size_t n)
    {
        if (n > UINT32_MAX) throw std::length_error("a script page too long to hold");
        return uint32_t(n);
    }

    ScriptPageText page_;
    std::u16string rewritten_;
    std::vector<Placement> placements_;
    std::unordered_map<std::u16string, size_t> speakers_;
};

namespace {

// Appends the pending action lines as one action element (lines joined with LF), when there are
// any, and empties the list.
void flushActionElement(std::vector<std::u16string>& pending, ScriptPageBuilder& page)
{
    if (pending.empty()) return;
    page.append(ScriptElement::Kind::action, text::join(pending, u"\n"));
    pending.clear();
}

} // namespace

// Compares contents, so equal elements of different pages match; the four-iterator std::equal also
// rejects line lists of different lengths.
bool ScriptElementView::operator==(const ScriptElementView& other) const
{
    return id == other.id && kind == other.kind && text == other.text && blocks == other.blocks
           && std::equal(lines.begin(), lines.end(), other.lines.begin(), other.lines.end());
}

ScriptElement ScriptElementView::element() const
{
    ScriptElement e;
    e.id = id;
    e.kind = kind;
    e.text = std::u16string(text);
    e.lines.assign(lines.begin(), lines.end());
    e.blocks = blocks;
    return e;
}

ScriptPageText::ScriptPageText(const std::vector<ScriptElement>& elements)
{
    ScriptPageBuilder builder;
    for (const ScriptElement& e : elements) {
        builder.append(e.kind, e.text, e.blocks);
        builder.id(e.id);
        for (const ScriptElement::Line& line : e.lines) builder.line(line);
    }
    *this = std::move(builder).finish();
}

// `i` must be below size(); it is not checked.
ScriptElementView ScriptPageText::operator[](size_t i) const
{
    const Element& e = elements_[i];
    ScriptElementView view;
    view.id = ids_.empty() ? int64_t(i) : ids_[i];
    view.kind = e.kind;
    view.text = std::u16string_view(texts_).substr(e.textAt, e.textLength);
    view.lines = std::span<const ScriptElement::Line>(lines_).subspan(e.firstLine, e.lineCount);
    view.blocks = {e.blocksLower, e.blocksLower + e.blocksLength};
    return view;
}

void ScriptPageText::viewLatin1(std::u16string_view text, std::string_view latin1)
{
    // One byte stands for one code unit, so equal sizes let an offset in `text` serve unchanged in
    // `latin1`: a line at units 120 to 135 becomes bytes 120 to 135. The characters themselves are
    // not compared.
    if (latin1.size() != text.size()) throw std::invalid_argument("the bytes are not the page's text");
    for (ScriptElement::Line& line : lines_) {
        if (line.text.isLatin1()) continue;
        const std::u16string_view units = line.text.utf16();
        // Lines that view another buffer, such as the rewritten one, keep their views.
        if (units.data() < text.data() || units.data() + units.size() > text.data() + text.size()) continue;
        line.text = PackedLine(latin1.substr(size_t(units.data() - text.data()), units.size()));
    }
}

std::vector<ScriptElement> ScriptPageText::elements() const
{
    std::vector<ScriptElement> all;
    all.reserve(size());
    for (const ScriptElementView view : *this) all.push_back(view.element());
    return all;
}

ScriptPageText scriptPage(std::u16string_view text)
{
    std::u16string withoutCRs;
    const std::vector<std::u16string_view> lines = script::scriptLineViews(text, withoutCRs);
    // With CRs or a leading mark the lines view a copy; the script's own lines, cut at the same LFs,
    // are where a dialogue line is found in the text.
    const std::vector<std::u16string_view> ownLines =
        withoutCRs.empty() ? std::vector<std::u16string_view>() : text::split(text, u'\n');
    // Tells by address whether a view lies in the caller's text. Views of `withoutCRs` must never
    // reach the page, as that string dies when this function returns.
    const auto inText = [text](std::u16string_view s) {
        return s.data() >= text.data() && s.data() + s.size() <= text.data() + text.size();
    };

    const size_t n = lines.size();
    ScriptPageBuilder page;
    std::vector<std::u16string> pending;
    int64_t speeches = 0;

    size_t i = firstLineOfPlay(lines);
    while (i < n) {
        const std::u16string r = text::rightTrim(lines[i]);
        const std::u16string_view t = text::trimView(lines[i]);
        if (text::startsWith(r, u"/*")) break;
        if (endsParagraph(t)) {
            flushActionElement(pending, page);
            ++i;
            continue;
        }
        // Headings are tested before cues, so a line that passes both tests becomes a heading.
        if (auto heading = script::actHeading(r)) {
            flushActionElement(pending, page);
            page.append(ScriptElement::Kind::act, *heading);
            ++i;
            continue;
        }
        if (auto heading = script::sceneHeading(r)) {
            flushActionElement(pending, page);
            page.append(ScriptElement::Kind::scene, *heading);
            ++i;
            continue;
        }
        if (auto who = script::cueAt(lines, i)) {
            flushActionElement(pending, page);
            size_t e = i + 1;
            while (e < n && !text::isBlank(lines[e])) ++e;
            // Numbers the speech blocks across the page: with 5 already counted and 2 groups here,
            // the range is 5 ..< 7 and the next speech starts at 7. The body runs to the next
            // blank line, whatever its lines look like.
            const auto count = static_cast<int64_t>(countSpeechGroups(std::span(lines).subspan(i + 1, e - i - 1)));
            page.append(ScriptElement::Kind::speech, *who, {speeches, speeches + count});
            for (size_t k = i + 1; k < e; ++k) {
                const std::u16string_view trimmed = text::trimView(lines[k]);
                const bool isDirection = script::wholeLineParentheticalPattern().fullMatch(trimmed);
                const std::u16string shown = withoutEmphasis(std::u16string(trimmed));
                std::u16string_view own;
                if (inText(trimmed) && trimmed == shown) {
                    own = trimmed;
                } else if (k < ownLines.size() && !shown.empty()) {
                    // With CRs present, the shown text is looked up in the original line of the
                    // same index: "*Go*" followed by a CR yields "Go" at offset 1. A CR inside the
                    // words defeats the search, and the line is then rewritten.
                    if (const size_t at = ownLines[k].find(shown); at != std::u16string_view::npos)
                        own = ownLines[k].substr(at, shown.size());
                }
                // A line of nothing but markers, such as "**", shows as empty and needs no
                // rewritten text.
                if (own.empty() && !shown.empty()) page.rewrittenLine(shown, isDirection);
                else page.line({own, isDirection});
            }
            speeches += count;
            i = e;
            continue;
        }
        const std::u16string_view f = text::startsWith(t, u"!") ? t.substr(1) : t;
        // Lighting and sound cues, never shown; an "SND" line that is a cue was taken as one before.
        if (cues::isTechnicalLine(f, cues::Technical::page)) {
            // Pending lines are not flushed, so action on both sides of a technical line stays one
            // element.
            ++i;
            continue;
        }
        // Tests `t`, not `f`, so a line starting "!>" stays action and keeps its ">".
        if (text::startsWith(t, u">")) {
            flushActionElement(pending, page);
            page.append(ScriptElement::Kind::centered, withoutEmphasis(text::trim(trimCharacters(t, u"><"))));
        } else {
            pending.push_back(withoutEmphasis(std::u16string(f)));
        }
        ++i;
    }
    // Catches a last paragraph with no blank line after it.
    flushActionElement(pending, page);
    return std::move(page).finish();
}

} // namespace lumetra
