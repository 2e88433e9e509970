#pragma once

// Titles for the Show tests: ANNA speaks "Title 1", "Title 2", ...

#include "app/document/Project.h"
#include "tests/support/Titles.h"

#include <string>
#include <vector>

namespace lumetra::testing {

inline std::vector<TitleItem> showTitles(int count)
{
    std::vector<TitleItem> titles;
    for (int i = 1; i <= count; ++i) {
        const std::string text = "Title " + std::to_string(i);
        titles.push_back(title({std::u16string(text.begin(), text.end())}, u"ANNA"));
    }
    return titles;
}

} // namespace lumetra::testing
