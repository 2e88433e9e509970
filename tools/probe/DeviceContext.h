#pragma once

#include "engine/Fitting.h"
#include "tools/probe/Probe.h"

namespace lumetra::probe {

// MeasureContext::forDevice for --device FILE --style FILE [--min-letter PX] (6 when absent).
MeasureContext deviceContext(const Args& a);

} // namespace lumetra::probe
