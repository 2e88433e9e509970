#pragma once

// The correction filter of a document window: the titles that do not fit the display, or those
// the spelling check flags, both judged on the titles' text in the edited language.

#include "app/document/Project.h"
#include "app/editor/CorrectionMode.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumetra {

class SpellChecker;

// More lines than the device shows, or a line wider than it (beyond rounding). A title without
// lines in the edited language always fits.
bool doesNotFit(const TitleItem& title, const std::optional<std::u16string>& editLanguage, const MeasureContext& measure);

// The ids of the titles the mode lists, in title order.
std::vector<Uuid> correctionList(const Project& project, CorrectionMode mode,
                                 const std::optional<std::u16string>& editLanguage, const MeasureContext& measure,
                                 SpellChecker& spelling);

} // namespace lumetra
