#pragma once

// The application's update and feedback dialogs behind DirectDistribution's hooks. None of them
// blocks: each answers through its callback when the operator chooses.

#include "app/updates/DirectDistribution.h"

namespace lumetra {

UpdateHooks updateDialogs();

} // namespace lumetra
