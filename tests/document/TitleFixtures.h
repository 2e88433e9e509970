#pragma once

// Projects for the title and language operations, measured with the default settings and a
// preferences file of their own, so the user's settings never change a result.

#include "app/document/Project.h"
#include "app/platform/Preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace lumetra::testing {

using Lines = std::vector<std::u16string>;

class TitleOperations : public ::testing::Test {
protected:
    void SetUp() override { Preferences::shared().open(file_); }
    void TearDown() override { std::filesystem::remove(file_); }

    static TitleItem title(Lines lines, std::u16string who = {}, std::optional<int64_t> speech = std::nullopt,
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

    static TitleLanguage language(std::u16string code, std::optional<std::u16string> scriptText = std::nullopt)
    {
        TitleLanguage l;
        l.code = std::move(code);
        l.scriptText = std::move(scriptText);
        return l;
    }

    MeasureContext measure() const { return project.settings.measureContext(); }

    Project project;

private:
    std::filesystem::path file_ = std::filesystem::temp_directory_path() /
                                  ("lumetra-titles-" + std::to_string(::getpid()) + ".json");
};

} // namespace lumetra::testing
