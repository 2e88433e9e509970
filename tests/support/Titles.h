#pragma once

// The one way tests build a title: a fresh id, its lines and speaker, and a speech and
// translations where a case needs them.

#include "app/document/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {

inline TitleItem title(std::vector<std::u16string> lines, std::u16string who = {},
                       std::optional<int64_t> speech = std::nullopt,
                       std::optional<Translations> translations = std::nullopt)
{
    TitleItem t;
    t.id = Uuid::generate();
    t.who = std::move(who);
    t.lines = std::move(lines);
    t.speech = speech;
    t.translations = std::move(translations);
    return t;
}

} // namespace lumetra::testing
