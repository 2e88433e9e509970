/*
 * Pairs the titles of a project with the page of its spoken script in two stages. The costly stage
 * depends on the two texts alone: it aligns the speakers of both scripts, lays out the page and
 * boils the alignment down to one page element per speech, and its last result is remembered for
 * the process. The cheap stage looks up each title's speech in that table to get a sorted list of
 * title ids and elements. When titles change but the texts do not, retitle patches that list from
 * the same table without a new analysis.
 */
#include "app/document/SpokenScript.h"

#include "engine/Alignment.h"
#include "engine/Script.h"
#include "engine/Text.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace lumetra {

namespace {

using Analysis = SpokenAnalysis;

std::atomic<uint64_t> analyses{0};
// Guards the memo's lookup and replacement, not the analysis between them: two threads that miss
// together both do the work, and the later one's result stays.
std::mutex memoMutex;
// One entry for the whole process: windows rebuild after every title edit with the same texts.
std::shared_ptr<const Analysis> memo;

// The speaker of each speech block, the blocks themselves not kept: a long play's speeches are
// never all held at once.
std::vector<std::u16string> speakers(std::u16string_view text)
{
    std::vector<std::u16string> out;
    forEachSpeechBlock(text, [&out](SpeechBlock&& block) {
        out.push_back(std::move(block.who));
        return true;
    });
    return out;
}

// The block index of every title, in title order: the stored ones, unless a spoken title lacks
// one, in which case all titles are found again by their text.
// Titles without a speech of their own are found in the script by their speaker and text.
bool matchesByText(const Titles& titles)
{
    // A title without a speaker does not count here: it may lack a speech without forcing the
    // match by text.
    return std::any_of(titles.begin(), titles.end(),
                       [](const TitleItem& title) { return !title.who.empty() && !title.speech; });
}

std::vector<std::optional<int64_t>> speechIndices(const Titles& titles, const SpokenAnalysis& analysis)
{
    if (!matchesByText(titles)) {
        std::vector<std::optional<int64_t>> out;
        out.reserve(titles.size());
        for (const TitleItem& title : titles) out.push_back(title.speech);
        return out;
    }
    // Stored speech numbers play no part on this path, even for the titles that have one.
    std::vector<SpeakerText> titleTexts;
    titleTexts.reserve(titles.size());
    for (const TitleItem& title : titles) titleTexts.emplace_back(title.who, title.lines.joined(u" "));
    return matchTitlesToSpeechBlocks(titleTexts, analysis.titleBlockTexts());
}

// Sorted by id, one entry per id: the last of equal ids stays.
std::vector<TitlePlaces::Entry> sortedUnique(std::vector<TitlePlaces::Entry> entries)
{
    // Stability keeps equal ids in the order given, so the last of each run is the latest. (A,1),
    // (B,5), (A,2) sorts to (A,1), (A,2), (B,5), and the loop keeps (A,2) and (B,5).
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (i + 1 == entries.size() || entries[i + 1].first != entries[i].first) entries[kept++] = entries[i];
    entries.resize(kept);
    return entries;
}

} // namespace

TitlePlaces::TitlePlaces(std::vector<Entry> entries)
{
    entries = sortedUnique(std::move(entries));
    // An empty list holds no block at all, the same state as a default-made object.
    if (entries.empty()) return;
    entries.shrink_to_fit();
    held_ = std::make_shared<const std::vector<Entry>>(std::move(entries));
}

const std::vector<TitlePlaces::Entry>& TitlePlaces::all() const
{
    static const std::vector<Entry> none;
    return held_ ? *held_ : none;
}

std::optional<int64_t> TitlePlaces::find(const Uuid& id) const
{
    const std::vector<Entry>& entries = all();
    const auto it = std::lower_bound(entries.begin(), entries.end(), id,
                                     [](const Entry& entry, const Uuid& key) { return entry.first < key; });
    if (it == entries.end() || it->first != id) return std::nullopt;
    return it->second;
}

int64_t TitlePlaces::at(const Uuid& id) const
{
    const std::optional<int64_t> element = find(id);
    if (!element) throw std::out_of_range("title without a place");
    return *element;
}

// Merges two sorted lists into a new block; copies that share the old block keep it unchanged.
// With A1 and C3 held, C gone and B2 and C7 come, A1 is kept, B2 goes in before C, the old C3 is
// skipped and C7 is added, so an id in both lists ends with its new place.
void TitlePlaces::replace(std::vector<Uuid> gone, std::vector<Entry> came)
{
    if (gone.empty() && came.empty()) return;
    std::sort(gone.begin(), gone.end());
    came = sortedUnique(std::move(came));
    // Refers into the block held now, so held_ may be replaced only after the merge has read it
    // all.
    const std::vector<Entry>& before = all();
    std::vector<Entry> after;
    after.reserve(before.size() + came.size());
    auto next = came.begin();
    for (const Entry& entry : before) {
        while (next != came.end() && next->first < entry.first) after.push_back(*next++);
        // An id that came again takes its new place, added with the others that came.
        if (next != came.end() && next->first == entry.first) continue;
        if (!std::binary_search(gone.begin(), gone.end(), entry.first)) after.push_back(entry);
    }
    // What is left sorts after every old entry, or takes the place of the last one.
    after.insert(after.end(), next, came.end());
    if (after.empty()) held_.reset();
    else held_ = std::make_shared<const std::vector<Entry>>(std::move(after));
}

bool TitlePlaces::operator==(const TitlePlaces& other) const
{
    return held_ == other.held_ || all() == other.all();
}

bool sameSpokenPairing(const Titles& a, const Titles& b)
{
    return a.size() == b.size() && sameSpokenPairing(a, b, matchesByText(a) || matchesByText(b));
}

bool sameSpokenPairing(const Titles& a, const Titles& b, bool byText)
{
    if (a.size() != b.size()) return false;
    // Versions of a project share the titles no edit touched: only those between are read.
    const auto [head, tail] = a.sharedEnds(b);
    // With 10 titles, 3 shared at the head and 5 at the tail, only indices 3 and 4 are compared.
    // Equal sizes make the same indices right for both lists.
    const auto first = std::ptrdiff_t(head), last = std::ptrdiff_t(a.size() - tail);
    return std::equal(a.begin() + first, a.begin() + last, b.begin() + first, [byText](const TitleItem& x, const TitleItem& y) {
        return &x == &y
               || (x.id == y.id && x.speech == y.speech && x.who == y.who && (!byText || x.lines == y.lines));
    });
}

std::pair<PackedText, PackedText> spokenTexts(const Project& project)
{
    // Without a titles' script both texts are empty, even if there is a spoken one. An empty
    // spoken script counts as none.
    if (project.scriptText.empty()) return {};
    const PackedText& spokenText =
        project.spokenScriptText && !project.spokenScriptText->empty() ? *project.spokenScriptText : project.scriptText;
    return {project.scriptText, spokenText};
}

SharedPage::SharedPage(std::vector<ScriptElement> elements)
    : held_(std::make_shared<const Held>(Held{ScriptPageText(elements), PackedText()}))
{
}

SharedPage::SharedPage(ScriptPageText page, PackedText source, std::u16string_view madeFrom)
{
    // The lines are pointed at the source's bytes while page and source are both still here; the
    // next line moves them away.
    if (source.isLatin1()) page.viewLatin1(madeFrom, source.latin1());
    held_ = std::make_shared<const Held>(Held{std::move(page), std::move(source)});
}

bool SharedPage::operator==(const SharedPage& other) const
{
    if (held_ == other.held_) return true;
    const ScriptPageText &a = all(), &b = other.all();
    // Given both ends, the comparison also tells apart pages where one is just the beginning of
    // the other.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

const ScriptPageText& SharedPage::all() const
{
    static const ScriptPageText none;
    return held_ ? held_->page : none;
}

std::shared_ptr<const SpokenAnalysis> rememberedSpokenAnalysis(const PackedText& scriptText,
                                                               const PackedText& spokenText)
{
    // The caller gets its own share in the analysis, so a later pair of texts may replace the memo
    // while this one is still in use.
    std::lock_guard lock(memoMutex);
    // The project's texts are the memo's own shared ones nearly always: equal without being read.
    if (memo && memo->scriptText == scriptText && memo->spokenText == spokenText) return memo;
    return nullptr;
}

const std::vector<SpeakerText>& SpokenAnalysis::titleBlockTexts() const
{
    // Held through the parse, so a second caller waits for the first result instead of parsing
    // too. The returned reference outlives the lock because the texts are never changed once set.
    std::lock_guard lock(blockTextsMutex_);
    if (!blockTexts_) {
        std::vector<SpeakerText> texts;
        forEachSpeechBlock(PackedText::Utf16(scriptText), [&texts](SpeechBlock&& block) {
            texts.emplace_back(std::move(block.who), std::move(block.text));
            return true;
        });
        blockTexts_ = std::move(texts);
    }
    return *blockTexts_;
}

std::shared_ptr<const SpokenAnalysis> spokenAnalysis(PackedText scriptText, PackedText spokenText)
{
    if (auto remembered = rememberedSpokenAnalysis(scriptText, spokenText)) return remembered;
    auto analysis = std::make_shared<Analysis>();
    analysis->scriptText = std::move(scriptText);
    analysis->spokenText = std::move(spokenText);
    // A script paired with itself is read once, and made UTF-16 once when it is held as bytes.
    const bool pairedWithItself = analysis->spokenText == analysis->scriptText;
    std::optional<PackedText::Utf16> spokenUnits;
    if (!pairedWithItself) spokenUnits.emplace(analysis->spokenText);

    // Only the speakers are aligned.
    std::vector<SpeechAlignment> alignment;
    {
        // Scoped so that the speaker list is gone before the page is built.
        const std::vector<std::u16string> titleSpeakers = speakers(PackedText::Utf16(analysis->scriptText));
        analysis->speeches = int64_t(titleSpeakers.size());
        try {
            alignment = pairedWithItself ? alignSpeeches(titleSpeakers, titleSpeakers)
                                         : alignSpeeches(titleSpeakers, speakers(*spokenUnits));
        } catch (const AlignmentTooLarge&) {
            // One blank entry per speech keeps the table of places as long as the script, so
            // speech numbers stay in range and the page can still be shown.
            alignment.assign(titleSpeakers.size(), {});
            analysis->tooManySpeeches = true;
        }
    }
    // Still unset here only when the script is paired with itself.
    if (!spokenUnits) spokenUnits.emplace(analysis->spokenText);
    analysis->page = SharedPage(scriptPage(*spokenUnits), analysis->spokenText, *spokenUnits);
    spokenUnits.reset(); // the page views the text itself

    // What the alignment decides of the page; the alignment itself goes.
    std::unordered_map<int64_t, int64_t> elementOfBlock;
    // The upper end is exclusive: an element with blocks 4 to 7 is entered for 4, 5 and 6.
    for (const ScriptElementView element : analysis->page) {
        if (element.kind != ScriptElement::Kind::speech || element.blocks.empty()) continue;
        for (int64_t block = element.blocks.lower; block < element.blocks.upper; ++block)
            elementOfBlock[block] = element.id;
    }
    // The blocks go into a set for lookup, while unsubtitled adds up the entries' own counts.
    std::set<int64_t> unreached;
    for (const SpeechAlignment& entry : alignment) {
        if (!entry.spoken.empty()) ++analysis->aligned;
        analysis->unsubtitled += int64_t(entry.unsubtitled.size());
        unreached.insert(entry.unsubtitled.begin(), entry.unsubtitled.end());
    }
    if (!unreached.empty()) {
        for (const ScriptElementView element : analysis->page) {
            if (element.kind != ScriptElement::Kind::speech || element.blocks.empty()) continue;
            // One reached block is enough to keep an element out: with blocks 4 and 5 and only 5
            // unreached, it is not untitled.
            bool all = true;
            for (int64_t block = element.blocks.lower; all && block < element.blocks.upper; ++block)
                all = unreached.contains(block);
            if (all) analysis->untitled.insert(element.id);
        }
    }
    // The first spoken block decides: a speech spoken in blocks 7 and 8 takes the element of 7. If
    // 7 has no element the place stays -1, and 8 is not tried.
    std::vector<int64_t> placeOfSpeech(alignment.size(), -1);
    for (size_t s = 0; s < alignment.size(); ++s) {
        const SpeechAlignment& entry = alignment[s];
        if (entry.spoken.empty()) continue;
        if (auto it = elementOfBlock.find(entry.spoken.front()); it != elementOfBlock.end())
            placeOfSpeech[s] = it->second;
    }
    analysis->placeOfSpeech = SpeechPlaces(std::move(placeOfSpeech));

    ++analyses;
    // Locked only now that the analysis is complete, so other threads never find a half-filled one
    // in the memo.
    std::lock_guard lock(memoMutex);
    memo = analysis;
    return memo;
}

SpokenScript::SpokenScript(const Project& project)
{
    // Everything keeps its default, including an empty page, even when the project has a spoken
    // script.
    if (project.scriptText.empty()) return;
    // The project's own texts: the analysis keeps them without a copy.
    const PackedText& spokenText =
        project.spokenScriptText && !project.spokenScriptText->empty() ? *project.spokenScriptText : project.scriptText;
    *this = SpokenScript(project, *spokenAnalysis(project.scriptText, spokenText));
}

SpokenScript::SpokenScript(const Project& project, const SpokenAnalysis& analysis)
{
    if (project.scriptText.empty()) return;
    tooManySpeeches = analysis.tooManySpeeches;
    aligned = analysis.aligned;
    unsubtitled = analysis.unsubtitled;
    untitled = analysis.untitled;
    placeOfSpeech = analysis.placeOfSpeech;
    const auto indices = speechIndices(project.titles, analysis);
    const auto count = int64_t(placeOfSpeech.size());
    // A stored speech number may not fit this script. With 5 speeches, number 5 or -1 gives no
    // place instead of a read outside the table.
    const auto placeOf = [&](size_t i) -> int64_t {
        const std::optional<int64_t> s = indices[i];
        return !s || *s < 0 || *s >= count ? -1 : placeOfSpeech[size_t(*s)];
    };
    // Sized exactly: a long play has a place for nearly every title.
    size_t placed = 0;
    for (size_t i = 0; i < project.titles.size(); ++i) placed += placeOf(i) >= 0;
    std::vector<TitlePlaces::Entry> places;
    places.reserve(placed);
    for (size_t i = 0; i < project.titles.size(); ++i)
        if (const int64_t element = placeOf(i); element >= 0) places.emplace_back(project.titles[i].id, element);
    place = TitlePlaces(std::move(places));
    page = analysis.page;
    speeches = analysis.speeches;
}

void SpokenScript::retitle(const Titles& before, const Titles& after, const TitlesChange& change)
{
    // Both ranges start at change.first but index different lists: with first 10, 2 removed and 3
    // inserted, the ids at 10 and 11 of before go and the titles at 10 to 12 of after come. The
    // size checks stop a range that runs past its list.
    std::vector<Uuid> gone;
    for (size_t i = change.first; i < change.first + change.removed && i < before.size(); ++i)
        gone.push_back(before[i].id);
    std::vector<TitlePlaces::Entry> came;
    const auto count = int64_t(placeOfSpeech.size());
    for (size_t i = change.first; i < change.first + change.inserted && i < after.size(); ++i) {
        const TitleItem& title = after[i];
        // A title skipped here gets no new place; if its id was also among those removed, it ends
        // up with none.
        if (!title.speech || *title.speech < 0 || *title.speech >= count) continue;
        if (const int64_t element = placeOfSpeech[size_t(*title.speech)]; element >= 0) came.emplace_back(title.id, element);
    }
    // One call for both lists, so a title that was edited and kept its id loses the old place and
    // gains the new one in the same pass. The page, counts and untitled speeches rest on the texts
    // and stay as they are.
    place.replace(std::move(gone), std::move(came));
}

const SpokenScript& SpokenScript::empty()
{
    // Built on first use and kept until the program ends, so the reference can be held freely.
    static const SpokenScript value;
    return value;
}

uint64_t SpokenScript::analysisCount() { return analyses.load(); }

} // namespace lumetra
