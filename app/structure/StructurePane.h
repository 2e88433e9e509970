#pragma once

// The window's side of the structure review, as functions of the project: which scripts the review
// offers and under which labels, the text it shows, where a corrected text is stored, whether the
// titles or a language were changed by hand since a baseline, and the title to select on the way
// back to the titles.

#include "app/document/Project.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

// One script offered by the review's picker: "titles", "language:<code>" or "spoken".
struct StructureChoice {
    std::u16string id;
    QString name;
    bool operator==(const StructureChoice&) const = default;
};

inline constexpr std::u16string_view titlesChoice = u"titles";
inline constexpr std::u16string_view spokenChoice = u"spoken";
inline constexpr std::u16string_view languageChoicePrefix = u"language:";

// "French · Hamlet-fr.docx"; "Language of the titles" when the code has no name.
QString languageLabel(const std::optional<std::u16string>& code, const std::optional<std::u16string>& name);
std::vector<StructureChoice> structureChoices(const Project& project);
std::vector<std::u16string> structureChoiceIds(const Project& project);
// The text of the chosen script; the titles' script when the choice has none.
PackedText structureScript(const Project& project, std::u16string_view chosen);

// Stores a corrected text into the chosen script of the project. Correcting the titles' script
// marks the titles to be made again; the first correction of a language records its base.
void storeStructure(Project& project, std::u16string_view chosen, const std::u16string& text,
                    std::map<std::u16string, std::u16string>& languageBases);

// Titles equal in who and lines, position by position: nothing was changed by hand.
bool sameTitleTexts(const Titles& a, const Titles& b);
// The languages whose titles realigning from their base would change, in ascending order.
std::vector<std::u16string> languagesChangedByHand(const Project& project,
                                                   const std::map<std::u16string, std::u16string>& languageBases,
                                                   const MeasureContext& measure);

// The first title made from the focused paragraph, or from the first speech paragraph after it.
std::optional<Uuid> titleOfStructureFocus(const Project& project, int64_t focus);

} // namespace lumetra
