#pragma once

// Titles for the Show tests: ANNA speaks "Title 1", "Title 2", ...

#include "app/document/Project.h"

#include <string>
#include <vector>

namespace lumetra::testing {

inline std::vector<TitleItem> showTitles(int count)
{
    std::vector<TitleItem> titles;
    for (int i = 1; i <= count; ++i) {
        TitleItem t;
        t.id = Uuid::generate();
        t.who = u"ANNA";
        const std::string text = "Title " + std::to_string(i);
        t.lines = {std::u16string(text.begin(), text.end())};
        titles.push_back(t);
    }
    return titles;
}

} // namespace lumetra::testing
