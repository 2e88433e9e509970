#pragma once

// What the projection geometry's editors adjust: the area, the corner pin or the edge masks.

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace lumetra {

enum class AdjustMode { area, corners, masks };

inline constexpr std::array<AdjustMode, 3> allAdjustModes{AdjustMode::area, AdjustMode::corners, AdjustMode::masks};

// "Area", "Corners", "Masks".
std::u16string_view rawValue(AdjustMode mode);
// Exactly one of the three raw values, case-sensitive; else none.
std::optional<AdjustMode> adjustModeFromRaw(std::u16string_view raw);
// The localised name for pickers.
QString adjustModeTitle(AdjustMode mode);

} // namespace lumetra
