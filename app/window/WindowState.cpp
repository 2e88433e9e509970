/*
 * Compares two window states group by group; equal states give 0.
 */
#include "app/window/WindowState.h"

namespace lumetra {

WindowChanges changedFields(const WindowState& old, const WindowState& now)
{
    return WindowFieldGroups::changed(old, now);
}

} // namespace lumetra
