/*
 * Turns typed text into a title's display lines and back, and splits and merges titles across the
 * project's languages. Text goes in through linesFromText; editableText compares against that same
 * function to choose between flowing text and line feeds. A split cuts the edited language where
 * told and divides the others with resplitText, by pieceWeight; a merge joins and wraps again.
 * References into the title list are used up before the insert or erase that ends each operation,
 * because those rebuild the list.
 */
#include "app/document/TitleEditing.h"

#include "engine/Fitting.h"
#include "engine/Resplit.h"
#include "engine/Text.h"

#include <algorithm>

namespace lumetra {

namespace {

bool validIndex(const Project& project, int64_t index)
{
    return index >= 0 && static_cast<uint64_t>(index) < project.titles.size();
}

// The languages every split and merge keeps in step: the own text, then each language's code.
std::vector<std::optional<std::u16string>> languagesInStep(const Project& project)
{
    std::vector<std::optional<std::u16string>> languages{std::nullopt};
    for (auto& code : project.languageCodes()) languages.emplace_back(std::move(code));
    return languages;
}

// Collapsed and wrapped; no lines for a text that is empty once collapsed.
std::vector<std::u16string> wrappedLines(std::u16string_view text, const MeasureContext& measure)
{
    const std::u16string collapsed = text::collapseWhiteSpace(text);
    if (collapsed.empty()) return {};
    return wrapTitle(collapsed, measure);
}

// A title of the same speech with a fresh id and no lines; the callers fill in its lines language
// by language.
TitleItem newTitleLike(const TitleItem& title)
{
    TitleItem added;
    added.id = Uuid::generate();
    added.act = title.act;
    added.scene = title.scene;
    added.who = title.who;
    added.speech = title.speech;
    return added;
}

} // namespace

// White space is collapsed first so that stray spaces do not shift the division: "to  be" with two
// spaces weighs 5, the same as "to be".
int64_t pieceWeight(std::u16string_view piece)
{
    return static_cast<int64_t>(text::graphemeCount(text::collapseWhiteSpace(piece)));
}

std::u16string joinedText(const std::vector<std::u16string>& lines)
{
    return text::collapseWhiteSpace(text::join(lines, u" "));
}

std::u16string joinedText(const PackedLines& lines)
{
    return text::collapseWhiteSpace(lines.joined(u" "));
}

std::optional<int64_t> indexOf(const Project& project, const std::optional<Uuid>& id)
{
    // A missing id matches no title, so the scan is skipped.
    if (!id) return std::nullopt;
    for (size_t i = 0; i < project.titles.size(); ++i)
        if (project.titles[i].id == *id) return static_cast<int64_t>(i);
    return std::nullopt;
}

std::vector<std::u16string> linesFromText(std::u16string_view text, const MeasureContext& measure)
{
    // One line feed anywhere turns wrapping off for the whole text: "To be\n\nor not" gives two
    // lines however wide they are, the blank one dropped.
    if (text.find(u'\n') == std::u16string_view::npos) return wrappedLines(text, measure);
    std::vector<std::u16string> lines;
    for (auto piece : text::split(text, u'\n')) {
        std::u16string line = text::collapseWhiteSpace(piece);
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

std::u16string editableText(const Project& project, int64_t index, const std::optional<std::u16string>& language,
                            const MeasureContext& measure)
{
    if (!validIndex(project, index)) return {};
    const PackedLines& lines = project.titles[static_cast<size_t>(index)].linesIn(language);
    std::u16string joined = joinedText(lines);
    // Wrapping the flowing text again shows whether the breaks were set by hand. If "To be" and
    // "or not" would fit on one line, the result differs from the stored lines, and the editor
    // gets "To be\nor not", so that saving keeps the break.
    if (linesFromText(joined, measure) == lines) return joined;
    return lines.joined(u"\n");
}

void setText(Project& project, std::u16string_view text, int64_t index, const std::optional<std::u16string>& language,
             const MeasureContext& measure)
{
    if (!validIndex(project, index)) return;
    setText(project, text, index, language, measure, editableText(project, index, language, measure));
}

void setText(Project& project, std::u16string_view text, int64_t index, const std::optional<std::u16string>& language,
             const MeasureContext& measure, std::u16string_view editable)
{
    if (!validIndex(project, index)) return;
    // Canonical equality also takes an accented letter and its base letter plus combining accent
    // as the same, so a mere change of Unicode form does not replace the lines.
    if (text::canonicallyEqual(text, editable)) return;
    project.titles[static_cast<size_t>(index)].setLines(linesFromText(text, measure), language);
}

std::optional<Uuid> splitTitleAtCursor(Project& project, int64_t index, std::u16string_view text, int64_t offset,
                                       const std::optional<std::u16string>& language, const MeasureContext& measure)
{
    if (!validIndex(project, index)) return std::nullopt;
    // An offset before the start or past the end is brought to the nearest end. One half is then
    // empty, but a second title is still added.
    size_t at = static_cast<size_t>(std::clamp<int64_t>(offset, 0, static_cast<int64_t>(text.size())));
    // Never cut a character in two: an offset between the halves of a surrogate pair moves back.
    if (at > 0 && at < text.size() && (text[at] & 0xFC00) == 0xDC00 && (text[at - 1] & 0xFC00) == 0xD800) --at;
    const std::u16string_view head = text.substr(0, at), tail = text.substr(at);
    const std::vector<int64_t> weights{pieceWeight(head), pieceWeight(tail)};

    TitleItem& title = project.titles[static_cast<size_t>(index)];
    TitleItem added = newTitleLike(title);
    for (const auto& each : languagesInStep(project)) {
        std::vector<std::u16string> first, second;
        // The edited language is cut from the text passed in, not from the stored lines, so typing
        // not yet saved is kept. Both halves keep their typed line breaks.
        if (each == language) {
            first = linesFromText(head, measure);
            second = linesFromText(tail, measure);
        } else if (const std::u16string whole = joinedText(title.linesIn(each)); !whole.empty()) {
            const auto parts = resplitText(whole, weights);
            first = wrappedLines(parts[0], measure);
            second = wrappedLines(parts[1], measure);
        }
        title.setLines(std::move(first), each);
        added.setLines(std::move(second), each);
    }
    // Read before the title is moved into the list.
    const Uuid id = added.id;
    project.titles.insert(project.titles.begin() + index + 1, std::move(added));
    return id;
}

std::vector<Uuid> splitTitle(Project& project, int64_t index, const std::vector<std::u16string>& pieces,
                             const std::optional<std::u16string>& language, const MeasureContext& measure)
{
    // Fewer than two pieces is no split: the project stays as it is and no ids are returned.
    if (!validIndex(project, index) || pieces.size() < 2) return {};
    std::vector<int64_t> weights;
    weights.reserve(pieces.size());
    for (const auto& piece : pieces) weights.push_back(pieceWeight(piece));

    const TitleItem& title = project.titles[static_cast<size_t>(index)];
    // The first entry is a full copy of the title, which is how the first piece keeps its id.
    // Changes go to the copies only, so the loop can go on reading each language from the
    // untouched original.
    std::vector<TitleItem> titles{title};
    for (size_t j = 1; j < pieces.size(); ++j) titles.push_back(newTitleLike(title));
    for (const auto& each : languagesInStep(project)) {
        std::vector<std::u16string> parts;
        if (each == language) {
            parts = pieces;
        } else if (const std::u16string whole = joinedText(title.linesIn(each)); !whole.empty()) {
            parts = resplitText(whole, weights);
        } else {
            // One empty text per piece, so that the loop below can index the parts by title in
            // this case too.
            parts.assign(pieces.size(), std::u16string());
        }
        // Pieces are collapsed and wrapped here, so line feeds inside a piece do not survive,
        // unlike in splitTitleAtCursor. A blank piece gives a title without lines.
        for (size_t j = 0; j < titles.size(); ++j) titles[j].setLines(wrappedLines(parts[j], measure), each);
    }

    std::vector<Uuid> ids;
    for (size_t j = 1; j < titles.size(); ++j) ids.push_back(titles[j].id);
    // The original is overwritten in place and the rest go in behind it: three pieces at index 4
    // fill 4, 5 and 6, and the old title 5 moves to 7.
    const auto at = project.titles.begin() + index;
    *at = std::move(titles[0]);
    project.titles.insert(at + 1, std::make_move_iterator(titles.begin() + 1), std::make_move_iterator(titles.end()));
    return ids;
}

// The first title keeps its id, speaker and speech; of the second only the lines are carried over.
void mergeWithNext(Project& project, int64_t index, const MeasureContext& measure)
{
    // Adding one to the index, rather than taking one from the size, keeps the unsigned comparison
    // right for an empty list.
    if (index < 0 || static_cast<uint64_t>(index) + 1 >= project.titles.size()) return;
    TitleItem& a = project.titles[static_cast<size_t>(index)];
    const TitleItem& b = project.titles[static_cast<size_t>(index) + 1];
    for (const auto& each : languagesInStep(project)) {
        const PackedLines& own = a.linesIn(each);
        const PackedLines& more = b.linesIn(each);
        std::u16string joined = own.joined(u" ");
        // The space goes in only between two texts, so a language present in just one of the
        // titles keeps its text without a stray space.
        if (!own.empty() && !more.empty()) joined += u' ';
        joined += more.joined(u" ");
        // The joined text is complete before the first title's lines are replaced. It is wrapped
        // afresh, so line breaks set by hand in either title are lost.
        a.setLines(wrappedLines(joined, measure), each);
    }
    // Erased last, because the loop reads the second title for each language.
    project.titles.erase(project.titles.begin() + index + 1);
}

} // namespace lumetra
