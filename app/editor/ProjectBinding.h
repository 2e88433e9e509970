#pragma once

// The window's project as the views see it: read it, or write a new value as one named undo step.

#include "app/document/Project.h"

#include <QString>

#include <functional>

namespace lumetra {

struct ProjectBinding {
    std::function<const Project&()> get;
    std::function<void(Project project, const QString& undoName)> set;
};

} // namespace lumetra
