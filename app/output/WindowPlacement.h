#pragma once

// Where the operator's windows open on the main display: plain rectangle arithmetic, so the rules
// are tested without a window system.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace lumetra {

// A window frame moved the least that puts it wholly inside a visible area, shrunk to fit it when
// it is larger, never enlarged. A frame already inside is returned as it is.
QRect frameInside(const QRect& frame, const QRect& visible);

// Where the Titles Preview's frame of `size` opens on the visible area: beside the operator's
// window (`beside`, its frame), to its right and else to its left, where it fits; otherwise in
// the first corner of the area (bottom right, bottom left, top right, top left) that stays clear of
// `avoid` (the Show screen's LIVE and NEXT panels); bottom right when none does. Returns the
// frame's top-left corner.
QPoint previewPosition(const QRect& visible, const QSize& size, const std::optional<QRect>& beside,
                       const std::optional<QRect>& avoid);

} // namespace lumetra
