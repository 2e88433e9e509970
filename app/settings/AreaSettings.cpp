#include "app/settings/AreaSettings.h"

namespace lumetra {

AreaSettings::AreaSettings(OutputManager& output, QWidget* parent) : QWidget(parent), output_(output) {}

} // namespace lumetra
