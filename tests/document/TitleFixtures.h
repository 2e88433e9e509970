#pragma once

// Projects for the title and language operations, measured in the settings' font at the default
// narrowest letter width.

#include "app/document/Project.h"
#include "engine/fonts/Fonts.h"
#include "tests/support/Titles.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::testing {

using Lines = std::vector<std::u16string>;

class TitleOperations : public ::testing::Test {
protected:
    static TitleLanguage language(std::u16string code, std::optional<std::u16string> scriptText = std::nullopt)
    {
        TitleLanguage l;
        l.code = std::move(code);
        l.scriptText = std::move(scriptText);
        return l;
    }

    MeasureContext measure() const
    {
        return deviceMeasureContext(project.settings.device, project.settings.style, 6.0);
    }

    Project project;
};

} // namespace lumetra::testing
