#pragma once

#include "engine/Display.h"
#include "engine/Fitting.h"
#include "tools/probe/Probe.h"

namespace lumetra::probe {

// deviceMeasureContext for --device FILE --style FILE [--min-letter PX] (6 when absent).
MeasureContext deviceContext(const Args& a);
// deviceMeasureContext of a project's settings with [--min-letter PX] (6 when absent).
MeasureContext settingsContext(const Args& a, const DisplayDevice& device, const TextStyle& style);

} // namespace lumetra::probe
