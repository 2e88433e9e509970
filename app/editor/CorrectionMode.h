#pragma once

// The correction filter of the titles list: the titles that do not fit the display, or those the
// spelling check flags. Absent (an empty optional) wherever no mode is in force. Qt-free.

#include <optional>
#include <string_view>

namespace lumetra {

enum class CorrectionMode { doNotFit, spelling };

// "doNotFit" or "spelling"; also the mode's identity.
std::string_view rawValue(CorrectionMode mode);
// Exactly the two raw values, case-sensitive; anything else gives none.
std::optional<CorrectionMode> correctionModeFromRaw(std::string_view raw);

} // namespace lumetra
