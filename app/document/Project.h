#pragma once

// The content of one project document, as plain values. Title numbers, fits and measuring
// contexts are derived whenever they are needed and never stored.

#include "app/document/OutputGeometry.h"
#include "app/document/SharedText.h"
#include "app/document/Titles.h"
#include "app/document/Uuid.h"
#include "engine/Display.h"
#include "engine/Fitting.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

// Language code -> the title's text in that language, one element per display line.
using Translations = std::map<std::u16string, std::vector<std::u16string>>;

// A title's text shown in place of a missing one: its language (none for the own text) and lines.
struct FallbackLines {
    std::optional<std::u16string> code;
    std::vector<std::u16string> lines;

    bool operator==(const FallbackLines&) const = default;
};

struct TitleItem {
    Uuid id;
    std::u16string act;
    std::u16string scene;
    std::u16string who;                 // empty: no character speaks it
    std::vector<std::u16string> lines;  // the title's own text; empty = none
    std::optional<int64_t> speech;      // index into parseScript(scriptText); absent for hand-made titles
    std::optional<Translations> translations; // never holds an empty map after setLines

    bool operator==(const TitleItem&) const = default;

    // Blank titles (blackouts) have no text in any language.
    bool hasText() const;
    // No code: the own lines; a code: its translation, empty when there is none.
    std::vector<std::u16string> linesIn(const std::optional<std::u16string>& code) const;
    // An empty list under a code removes the code, and the last one removed leaves no map.
    void setLines(std::vector<std::u16string> newLines, const std::optional<std::u16string>& code);
    // The text in another language than `requested`: the own lines stand in for a translation;
    // otherwise the first non-empty translation in code order.
    std::optional<FallbackLines> fallbackLines(const std::optional<std::u16string>& requested) const;
};

// Copies of a project share their titles until one is changed.
using Titles = SharedItems<TitleItem>;

struct TitleLanguage {
    std::u16string code; // normalised by normalizedLanguageCode
    std::optional<std::u16string> scriptName;
    std::optional<SharedText> scriptText;
    std::optional<std::u16string> translatedBy; // "macOS", "Claude", "ChatGPT", "DeepL", "Gemini"

    bool operator==(const TitleLanguage&) const = default;
};

struct ProjectSettings {
    DisplayDevice device;
    TextStyle style;
    Venue venue; // legibility advice only

    bool operator==(const ProjectSettings&) const = default;

    // Projector FHD 1920 x 1080, 2 lines; Helvetica-Bold 64 px, spacing 1.2, margin 4 %;
    // venue "Location", 16 arc minutes. Built once.
    static const ProjectSettings& defaultSettings();
};

struct Project {
    std::u16string format = u"lumetra/1"; // kept as read; nothing compares it
    std::optional<std::u16string> scriptName;
    SharedText scriptText;
    Titles titles; // show order; a title's number is its position from 1
    ProjectSettings settings = ProjectSettings::defaultSettings();
    std::optional<std::u16string> titlesLanguage;
    std::optional<std::u16string> spokenScriptName;
    std::optional<SharedText> spokenScriptText;
    std::optional<std::u16string> spokenLanguage;
    std::optional<OutputGeometry> geometry; // absent: the application's stored geometry applies
    std::optional<bool> titlesNeedRemake;   // cleared by storing absent, never false
    std::optional<std::vector<TitleLanguage>> languages; // absent when there is none
    std::optional<std::u16string> projectedLanguage;      // absent: the titles' own text

    // The codes of `languages`, in order.
    std::vector<std::u16string> languageCodes() const;

    bool operator==(const Project&) const = default;
};

// How one title's lines fit the display.
struct Fit {
    double ratio = 0; // widest line / maxWidth; 0 without lines or without a positive maxWidth
    int64_t lineCount = 0;
    int64_t maxLines = 0;

    Fit() = default;
    Fit(const std::vector<std::u16string>& lines, const MeasureContext& measure);

    bool operator==(const Fit&) const = default;

    // The test of the titles editor and the correction filter.
    bool fits() const { return lineCount <= maxLines && ratio <= 1.000000001; }
};

} // namespace lumetra

template <>
struct std::hash<lumetra::TitleItem> {
    size_t operator()(const lumetra::TitleItem& title) const noexcept;
};
