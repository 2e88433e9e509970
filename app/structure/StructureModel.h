#pragma once

// One script while the operator corrects how it was read: who speaks each paragraph, what is not
// spoken, what the characters are called, and what the import flagged for checking. Every
// effective change is written back at once as a whole new script text through `commit`; the model
// never touches the project itself. Qt-free, so its rules are tested as tables.

#include "engine/ScriptReview.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumetra {

using ParagraphIDs = std::set<int64_t>;
using ParagraphRole = ReviewParagraph::Role;

// A speech's text without the speaker's name written in front of it ("ANNA: Come in." or
// "Anna Come in." given to ANNA), the name compared ignoring case and diacritics; otherwise the
// text untouched.
std::u16string stripSpeakerPrefix(std::u16string_view speaker, std::u16string_view text);

// A typed character name as it is used: trimmed of white space and line breaks, upper-cased.
std::u16string normalisedCharacterName(std::u16string_view typed);

// Whether the script reader reads a speech of this (normalised) name back as a speech of the same
// name. A name it cannot read as a cue (lower-case letters outside its alphabet, "/", a leading
// LX, SOUND or ">") would silently turn the speeches into unspoken text at the next reading.
bool isReadableCharacterName(std::u16string_view name);

class StructureModel {
public:
    // What a rebuild changed, for observers that redraw only what they must.
    struct Changes {
        bool paragraphs = false;
        bool visible = false;
        bool characters = true; // every rebuild notifies the characters
        bool toCheck = false;
    };

    enum class RenameOutcome { renamed, unchanged, unreadable };

    // A model of the empty text: revision 1, a commit that does nothing.
    StructureModel();

    const std::vector<ReviewParagraph>& paragraphs() const { return paragraphs_; }
    // Assigning always rebuilds, even an equal list.
    void setParagraphs(std::vector<ReviewParagraph> paragraphs);

    // The paragraphs the page shows: all but those whose role is other.
    const std::vector<ReviewParagraph>& visible() const { return visible_; }
    const std::vector<SpeakerCount>& characters() const { return characters_; }
    const std::vector<ReviewParagraph>& toCheck() const { return toCheck_; }
    int64_t revision() const { return revision_; }
    // Paragraph id -> position in paragraphs(); the later position wins for a shared id.
    const std::unordered_map<int64_t, size_t>& indexByID() const { return indexByID_; }
    // The paragraph with that id, when there is one.
    const ReviewParagraph* paragraph(int64_t id) const;

    // Receives the whole corrected script text after every effective change.
    std::function<void(const std::u16string&)> commit = [](const std::u16string&) {};
    // Told after every rebuild.
    std::function<void(const Changes&)> rebuilt;

    void applyChange(const ParagraphRole& role, const ParagraphIDs& ids);
    // "Not Spoken Up to Here": every speech and Not Spoken paragraph up to the id becomes Not Spoken.
    void markNotSpoken(int64_t id);
    // Renames a speaker, merging with an existing one of the new name. A name the reader could not
    // read back is refused and changes nothing.
    RenameOutcome renameCharacter(const std::u16string& oldName, std::u16string_view newName);
    // The next (or previous) paragraph to check after (or before) `from`, wrapping around.
    std::optional<int64_t> nextToCheck(std::optional<int64_t> from, bool forward) const;

    // Gives the role to every paragraph of the list whose id is in the set and clears its flag.
    static void applyRole(std::vector<ReviewParagraph>& paragraphs, const ParagraphIDs& ids, const ParagraphRole& role);

private:
    void rebuild(bool paragraphsChanged);
    void store(std::vector<ReviewParagraph> changed);

    std::vector<ReviewParagraph> paragraphs_;
    std::vector<ReviewParagraph> visible_;
    std::vector<SpeakerCount> characters_;
    std::vector<ReviewParagraph> toCheck_;
    int64_t revision_ = 0;
    std::unordered_map<int64_t, size_t> indexByID_;
};

} // namespace lumetra
