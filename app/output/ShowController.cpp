#include "app/output/ShowController.h"

#include "app/output/OutputManager.h"

namespace lumetra {

void ShowController::setEditing(bool editing)
{
    if (editing_ == editing) return;
    editing_ = editing;
    OutputManager::shared().refresh();
}

} // namespace lumetra
