#pragma once

// Where the operator's windows open on the main display: plain rectangle arithmetic, so the rules
// are tested without a window system.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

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

// A window's own area (without its frame) placed so that its frame, `frame` around it, lies wholly
// on the visible area: moved the least, shrunk when it does not fit, never enlarged.
QRect areaInside(const QRect& area, const QMargins& frame, const QRect& visible);

// The frame a window will get: the window system's decorations are known only once it has framed
// the window, so until then the frames of the windows already framed (`known`) stand in, never less
// than a generous allowance for a title bar and borders.
QMargins frameAllowance(const std::vector<QMargins>& known);

// Where a window's frame opens while a live show's window (`show`, its frame) must stay uncovered:
// the nearest place to `frame` wholly on the visible area beside the show's window (right, left,
// below or above it), keeping the frame's size; none when there is no room for it anywhere.
std::optional<QRect> frameClearOf(const QRect& frame, const QRect& show, const QRect& visible);

} // namespace lumetra
