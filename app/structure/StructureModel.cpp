/*
 * Keeps one list of paragraphs and derives from it the visible, flagged and per-speaker lists, the
 * id index and a revision number. An edit works on a copy of the list and compares it with the
 * current one, so an edit without effect reaches neither callback. An effective edit goes through
 * store, which replaces the list, rebuilds everything derived and calls rebuilt, and then hands
 * the regenerated script text to commit. Assigning a list directly rebuilds and notifies but does
 * not commit.
 */
#include "app/structure/StructureModel.h"

#include "engine/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace lumetra {
namespace {

// The result is a view into s, so it lives no longer than the text behind it. Once a first
// character outside the set is found, the backward search must succeed too.
std::u16string_view trimSet(std::u16string_view s, std::u16string_view set)
{
    const size_t first = s.find_first_not_of(set);
    if (first == std::u16string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(set) - first + 1);
}

constexpr std::u16string_view spacesAndTabs = u" \t";
constexpr std::u16string_view spacesTabsAndColons = u" \t:";

// Case and diacritics dropped: decomposed, combining marks removed, case-folded.
icu::UnicodeString folded(std::u16string_view s)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString source(s.data(), static_cast<int32_t>(s.size()));
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
    // If normalising fails, the comparison still ignores case but keeps diacritics.
    if (U_FAILURE(status)) decomposed = source;
    icu::UnicodeString out;
    // Steps by code point, so a surrogate pair advances by two units. "É" decomposes to E plus a
    // combining accent, the accent is dropped and folding leaves "e", which makes "Éva" equal
    // "EVA".
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
        i += U16_LENGTH(c);
    }
    return out.foldCase();
}

bool sameName(std::u16string_view a, std::u16string_view b) { return folded(a) == folded(b); }

} // namespace

std::u16string stripSpeakerPrefix(std::u16string_view speaker, std::u16string_view text)
{
    const std::u16string_view t = trimSet(text, spacesAndTabs);
    if (const size_t colon = t.find(u':'); colon != std::u16string_view::npos) {
        if (sameName(trimSet(t.substr(0, colon), spacesAndTabs), speaker))
            return std::u16string(trimSet(t.substr(colon + 1), spacesTabsAndColons));
    }
    // Reached also when a colon exists but the text before it is not the speaker, as in "Anna
    // Look: here" for ANNA, which gives "Look: here". Only the first word is compared, so a name
    // of two words is recognised only in front of a colon.
    if (const size_t space = t.find(u' '); space != std::u16string_view::npos) {
        if (sameName(trimSet(t.substr(0, space), spacesAndTabs), speaker))
            return std::u16string(trimSet(t.substr(space + 1), spacesTabsAndColons));
    }
    return std::u16string(text);
}

std::u16string normalisedCharacterName(std::u16string_view typed) { return text::upper(text::trim(typed)); }

bool isReadableCharacterName(std::u16string_view name)
{
    if (name.empty()) return false;
    std::u16string probe(name);
    // The name is tried as a cue with a one-line speech below it. Exactly one paragraph with the
    // same name must come back.
    probe += u"\nx\n";
    const std::vector<ReviewParagraph> read = reviewParagraphs(probe);
    return read.size() == 1 && read.front().role == ParagraphRole::speech(std::u16string(name));
}

StructureModel::StructureModel() { setParagraphs(reviewParagraphs(u"")); }

const ReviewParagraph* StructureModel::paragraph(int64_t id) const
{
    const auto it = indexByID_.find(id);
    return it == indexByID_.end() ? nullptr : &paragraphs_[it->second];
}

void StructureModel::setParagraphs(std::vector<ReviewParagraph> paragraphs)
{
    const bool changed = paragraphs != paragraphs_;
    paragraphs_ = std::move(paragraphs);
    rebuild(changed);
}

void StructureModel::rebuild(bool paragraphsChanged)
{
    // Each derived list is compared with its predecessor before replacing it. The callback comes
    // last, so an observer reading the model finds the lists, index and revision already in step.
    Changes changes;
    changes.paragraphs = paragraphsChanged;

    std::vector<ReviewParagraph> visible;
    visible.reserve(paragraphs_.size());
    std::vector<ReviewParagraph> toCheck;
    for (const ReviewParagraph& p : paragraphs_) {
        if (p.role.kind != ParagraphRole::Kind::other) visible.push_back(p);
        if (p.toCheck) toCheck.push_back(p);
    }
    changes.visible = visible != visible_;
    visible_ = std::move(visible);
    characters_ = speakerCounts(paragraphs_);
    changes.toCheck = toCheck != toCheck_;
    toCheck_ = std::move(toCheck);

    std::unordered_map<int64_t, size_t> index;
    index.reserve(paragraphs_.size());
    for (size_t i = 0; i < paragraphs_.size(); ++i) index[paragraphs_[i].id] = i;
    indexByID_ = std::move(index);
    ++revision_;
    if (rebuilt) rebuilt(changes);
}

void StructureModel::store(std::vector<ReviewParagraph> changed)
{
    setParagraphs(std::move(changed));
    // Copied first: the receiver may replace this model's closure while it runs.
    const auto receiver = commit;
    if (receiver) receiver(reviewFountainText(paragraphs_));
}

void StructureModel::applyRole(std::vector<ReviewParagraph>& paragraphs, const ParagraphIDs& ids,
                               const ParagraphRole& role)
{
    if (ids.empty()) return;
    for (ReviewParagraph& p : paragraphs) {
        if (!ids.count(p.id)) continue;
        // Tested before the role is overwritten. A paragraph that is already a speech keeps its
        // text when it passes to another speaker; only one becoming a speech loses a written name.
        if (role.kind == ParagraphRole::Kind::speech && p.role.kind != ParagraphRole::Kind::speech)
            p.text = stripSpeakerPrefix(role.name, p.text);
        p.role = role;
        p.toCheck = false;
    }
}

void StructureModel::applyChange(const ParagraphRole& role, const ParagraphIDs& ids)
{
    std::vector<ReviewParagraph> copy = paragraphs_;
    applyRole(copy, ids, role);
    if (copy == paragraphs_) return;
    store(std::move(copy));
}

// Ids are compared as positions in the script. Paragraphs of other kinds, such as headings, keep
// their role.
void StructureModel::markNotSpoken(int64_t id)
{
    ParagraphIDs ids;
    for (const ReviewParagraph& p : paragraphs_) {
        if (p.id <= id &&
            (p.role.kind == ParagraphRole::Kind::speech || p.role.kind == ParagraphRole::Kind::direction))
            ids.insert(p.id);
    }
    applyChange(ParagraphRole::direction(), ids);
}

StructureModel::RenameOutcome StructureModel::renameCharacter(const std::u16string& oldName,
                                                              std::u16string_view newName)
{
    const std::u16string name = normalisedCharacterName(newName);
    if (name.empty() || name == oldName) return RenameOutcome::unchanged;
    if (!isReadableCharacterName(name)) return RenameOutcome::unreadable;
    std::vector<ReviewParagraph> copy = paragraphs_;
    for (ReviewParagraph& p : copy) {
        if (p.role.kind == ParagraphRole::Kind::speech && p.role.name == oldName) p.role = ParagraphRole::speech(name);
    }
    // Still equal when no speech carries oldName, which is matched exactly, including case.
    if (copy == paragraphs_) return RenameOutcome::unchanged;
    store(std::move(copy));
    return RenameOutcome::renamed;
}

// Relies on the flagged list running in ascending id order. With ids 3, 7 and 12, forward from 7
// gives 12 and forward from 12 wraps to 3; backward from 5 gives 3 and backward from 3 wraps to
// 12. A single flagged paragraph leads back to itself.
std::optional<int64_t> StructureModel::nextToCheck(std::optional<int64_t> from, bool forward) const
{
    if (toCheck_.empty()) return std::nullopt;
    if (!from) return forward ? toCheck_.front().id : toCheck_.back().id;
    if (forward) {
        for (const ReviewParagraph& p : toCheck_) {
            if (p.id > *from) return p.id;
        }
        return toCheck_.front().id;
    }
    for (auto it = toCheck_.rbegin(); it != toCheck_.rend(); ++it) {
        if (it->id < *from) return it->id;
    }
    return toCheck_.back().id;
}

} // namespace lumetra
