/*
 * Converts a correction mode to text and back; both functions must use the same spellings for the
 * round trip.
 */
#include "app/editor/CorrectionMode.h"

namespace lumetra {

std::string_view rawValue(CorrectionMode mode)
{
    return mode == CorrectionMode::doNotFit ? "doNotFit" : "spelling";
}

std::optional<CorrectionMode> correctionModeFromRaw(std::string_view raw)
{
    if (raw == "doNotFit") return CorrectionMode::doNotFit;
    if (raw == "spelling") return CorrectionMode::spelling;
    return std::nullopt;
}

} // namespace lumetra
