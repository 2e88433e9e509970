#include "app/document/TitleMaking.h"

#include "app/document/TitleEditing.h"
#include "engine/Alignment.h"
#include "engine/Fitting.h"
#include "engine/Resplit.h"
#include "engine/TitleCutting.h"
#include "engine/Text.h"

#include <algorithm>
#include <set>

namespace lumetra {

namespace {

TitleItem itemFrom(PackedLines lines, int64_t speech, SharedText act, SharedText scene, SharedText who)
{
    TitleItem item;
    item.id = Uuid::generate();
    item.act = std::move(act);
    item.scene = std::move(scene);
    item.who = std::move(who);
    item.lines = std::move(lines);
    item.speech = speech;
    return item;
}

// The titles of one run, cut again from their joined own text, translations divided over them.
void recut(const Titles& titles, size_t lo, size_t hi, int64_t speech, const MeasureContext& measure,
           std::vector<TitleItem>& out)
{
    std::vector<std::u16string> ownLines;
    for (size_t i = lo; i < hi; ++i) ownLines.insert(ownLines.end(), titles[i].lines.begin(), titles[i].lines.end());
    std::u16string text = joinedText(ownLines);
    if (text.empty()) return;

    const TitleItem& first = titles[lo];
    std::vector<TitleItem> made;
    for (Title& title : makeTitles({SpeechBlock{first.act, first.scene, first.who, std::move(text)}}, measure))
        made.push_back(itemFrom(std::move(title.lines), speech, first.act, first.scene, first.who));

    std::set<std::u16string> codes;
    for (size_t i = lo; i < hi; ++i)
        if (titles[i].translations)
            for (const auto& entry : *titles[i].translations) codes.insert(entry.first);
    if (!codes.empty()) {
        std::vector<int64_t> weights;
        weights.reserve(made.size());
        for (const auto& title : made) weights.push_back(static_cast<int64_t>(text::graphemeCount(title.lines.joined(u" "))));
        for (const auto& code : codes) {
            std::vector<std::u16string> lines;
            for (size_t i = lo; i < hi; ++i) {
                const auto more = titles[i].linesIn(code);
                lines.insert(lines.end(), more.begin(), more.end());
            }
            const auto parts = resplitText(joinedText(lines), weights);
            for (size_t j = 0; j < made.size(); ++j)
                if (!parts[j].empty()) made[j].setLines(wrapTitle(parts[j], measure), code);
        }
    }
    out.insert(out.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
}

} // namespace

Titles makeTitles(std::u16string_view scriptText, const MeasureContext& measure, size_t limit,
                  const std::atomic<bool>* stop)
{
    Titles items;
    // Each speech is cut as it is read and let go, so that a long play is not held twice.
    // Once a sixteenth of the script is cut, room is made for the titles of the rest as those
    // went, and a quarter more: a list grown by doubling would hold its old and its new array at
    // once, three times its size, and a long play's list is the import's largest part. The share
    // cut is told by the speeches' text against the whole script's, which holds more (names,
    // headings, directions): the room is then somewhat more than needed, and room never written to
    // is never taken from the system.
    const size_t total = scriptText.size();
    size_t done = 0;
    int64_t index = 0;
    bool reserved = false;
    SharedTextPool names;
    // The speech being cut: the one visitor, made once, reads it (a visitor made per speech would
    // be allocated per speech).
    SharedText act, scene, who;
    size_t first = 0;
    // The count is checked at every title: one long speech is refused as soon as it passes.
    const TitleVisitor visit = [&](std::vector<std::u16string>&& lines, bool replacesEarlier) {
        if (replacesEarlier) items.resize(first);
        items.push_back(itemFrom(PackedLines(lines), index, act, scene, who));
        return items.size() <= limit;
    };
    forEachSpeechBlock(scriptText, [&](SpeechBlock&& block) {
        act = names.shared(block.act);
        scene = names.shared(block.scene);
        who = names.shared(block.who);
        first = items.size();
        const bool whole = forEachTitle(block.text, measure, visit, stop);
        if (!whole) return false;
        done += block.text.size();
        ++index;
        if (!reserved && done >= total / 16 && done > 0) {
            reserved = true;
            const double expected = static_cast<double>(items.size()) * static_cast<double>(total) / static_cast<double>(done);
            const double room = std::min(expected * 1.25 + 64.0, static_cast<double>(limit) + 64.0);
            items.reserve(static_cast<size_t>(room));
        }
        return items.size() <= limit;
    });
    return items;
}

bool titlesPlacedByText(const Titles& titles)
{
    return std::any_of(titles.begin(), titles.end(), [](const TitleItem& t) { return !t.who.empty() && !t.speech; });
}

std::vector<std::optional<int64_t>> titleSpeechIndices(const Titles& titles,
                                                       const std::vector<SpeechBlock>& blocks)
{
    std::vector<std::optional<int64_t>> indices;
    indices.reserve(titles.size());
    if (!titlesPlacedByText(titles)) {
        for (const auto& title : titles) indices.push_back(title.speech);
        return indices;
    }
    std::vector<SpeakerText> titleTexts, blockTexts;
    titleTexts.reserve(titles.size());
    for (const auto& title : titles) titleTexts.emplace_back(title.who, title.lines.joined(u" "));
    blockTexts.reserve(blocks.size());
    for (const auto& block : blocks) blockTexts.emplace_back(block.who, block.text);
    return matchTitlesToSpeechBlocks(titleTexts, blockTexts);
}

std::vector<TitleItem> remakeTitles(const Titles& titles, std::u16string_view scriptText,
                                    const MeasureContext& measure)
{
    auto indices = titleSpeechIndices(titles, parseScript(scriptText));
    for (size_t i = 0; i < titles.size(); ++i)
        if (titles[i].lines.empty()) indices[i].reset();

    std::vector<TitleItem> result;
    result.reserve(titles.size());
    for (const ResplitPiece& piece : resplitPieces(indices)) {
        if (piece.kind == ResplitPiece::Kind::keep)
            result.push_back(titles[piece.lower]);
        else
            recut(titles, piece.lower, piece.upper, *indices[piece.lower], measure, result);
    }
    return result;
}

} // namespace lumetra
