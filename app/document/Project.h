#pragma once

// The content of one project document, as plain values. Title numbers, fits and measuring
// contexts are derived whenever they are needed and never stored.

#include "app/document/OutputGeometry.h"
#include "app/document/PackedLines.h"
#include "app/document/PackedText.h"
#include "app/document/SharedText.h"
#include "app/document/Titles.h"
#include "app/document/Uuid.h"
#include "engine/Display.h"
#include "engine/Fitting.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

// Language code -> the title's text in that language, in code order. A title has a language or
// two, so a sorted list in one allocation reads like a map at a fraction of its nodes' cost; a
// title without any holds one null pointer, as most of a long play's titles do.
class Translations {
    using Entries = std::vector<std::pair<SharedText, PackedLines>>;

public:
    // Codes are shared: every translated title of a language names it.
    using key_type = SharedText;
    using mapped_type = PackedLines;
    using value_type = Entries::value_type;
    using const_iterator = Entries::const_iterator;
    using iterator = Entries::iterator;

    Translations() = default;
    Translations(std::initializer_list<value_type> entries)
    {
        for (const auto& entry : entries) emplace(entry.first, entry.second);
    }
    Translations(const Translations& other) : entries_(other.entries_ ? std::make_unique<Entries>(*other.entries_) : nullptr) {}
    Translations(Translations&&) noexcept = default;
    // An assignment empties a list it does not replace, never drops it: a title's translations
    // that are there but empty are told apart from none by the list alone (OptionalTranslations).
    Translations& operator=(const Translations& other)
    {
        if (this == &other) return *this;
        if (other.entries_) entries_ = std::make_unique<Entries>(*other.entries_);
        else if (entries_) entries_->clear();
        return *this;
    }
    Translations& operator=(Translations&& other) noexcept
    {
        if (other.entries_) entries_ = std::move(other.entries_);
        else if (entries_) entries_->clear();
        return *this;
    }

    size_t size() const { return entries_ ? entries_->size() : 0; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return entries().begin(); }
    const_iterator end() const { return entries().end(); }
    iterator begin() { return mutableEntries().begin(); }
    iterator end() { return mutableEntries().end(); }

    const_iterator find(std::u16string_view code) const
    {
        auto it = lowerBound(code);
        return it != end() && it->first == code ? it : end();
    }
    bool contains(std::u16string_view code) const { return find(code) != end(); }
    const PackedLines& at(std::u16string_view code) const;
    // The lines under `code`, added empty when it has none.
    PackedLines& operator[](std::u16string_view code);
    std::pair<iterator, bool> emplace(std::u16string_view code, PackedLines lines);
    size_t erase(std::u16string_view code);

    // The one text object of `code` that every title's entry under it shares.
    static SharedText sharedLanguageCode(std::u16string_view code);

    friend bool operator==(const Translations& a, const Translations& b) { return a.entries() == b.entries(); }

private:
    friend class OptionalTranslations;
    bool present() const { return entries_ != nullptr; }
    void makePresent()
    {
        if (!entries_) entries_ = std::make_unique<Entries>();
    }
    void drop() { entries_.reset(); }

    static Entries& none()
    {
        static Entries empty; // never added to
        return empty;
    }
    const Entries& entries() const { return entries_ ? *entries_ : none(); }
    Entries& mutableEntries() { return entries_ ? *entries_ : none(); }
    const_iterator lowerBound(std::u16string_view code) const
    {
        return std::lower_bound(begin(), end(), code,
                                [](const value_type& entry, std::u16string_view key) { return std::u16string_view(entry.first) < key; });
    }

    std::unique_ptr<Entries> entries_; // null: empty; a list of none only where it marks presence
};

// A title's translations or none, reading as a std::optional<Translations> in one word, as titles
// are many: none is no list at all, and translations that are there (if empty) hold one.
class OptionalTranslations {
public:
    OptionalTranslations() = default;
    OptionalTranslations(std::nullopt_t) {}
    OptionalTranslations(Translations value) : value_(std::move(value)) { value_.makePresent(); }
    OptionalTranslations(std::optional<Translations> value)
    {
        if (value) *this = std::move(*value);
    }
    OptionalTranslations(const OptionalTranslations&) = default;
    OptionalTranslations(OptionalTranslations&&) noexcept = default;
    OptionalTranslations& operator=(const OptionalTranslations& other)
    {
        if (!other.has_value()) reset();
        else if (this != &other) value_ = other.value_;
        return *this;
    }
    OptionalTranslations& operator=(OptionalTranslations&& other) noexcept
    {
        if (!other.has_value()) reset();
        else if (this != &other) value_ = std::move(other.value_);
        return *this;
    }
    OptionalTranslations& operator=(std::nullopt_t)
    {
        reset();
        return *this;
    }

    bool has_value() const { return value_.present(); }
    explicit operator bool() const { return has_value(); }
    const Translations& operator*() const { return value_; }
    Translations& operator*() { return value_; }
    const Translations* operator->() const { return &value_; }
    Translations* operator->() { return &value_; }
    const Translations& value() const
    {
        if (!has_value()) throw std::bad_optional_access();
        return value_;
    }
    Translations& emplace()
    {
        value_.drop();
        value_.makePresent();
        return value_;
    }
    void reset() { value_.drop(); }

    friend bool operator==(const OptionalTranslations& a, const OptionalTranslations& b)
    {
        return a.has_value() == b.has_value() && a.value_ == b.value_;
    }
    friend bool operator==(const OptionalTranslations& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalTranslations& a, const Translations& b) { return a.has_value() && a.value_ == b; }

private:
    Translations value_;
};

// A title's speech index or none, reading as a std::optional<int64_t> in one word, as titles are
// many. The lowest int64_t stands for none: no script has a speech there.
class OptionalIndex {
public:
    constexpr OptionalIndex() = default;
    constexpr OptionalIndex(std::nullopt_t) {}
    constexpr OptionalIndex(int64_t value) : value_(value) {}
    constexpr OptionalIndex(std::optional<int64_t> value) : value_(value ? *value : none) {}
    constexpr operator std::optional<int64_t>() const { return has_value() ? std::optional<int64_t>(value_) : std::nullopt; }

    constexpr bool has_value() const { return value_ != none; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr int64_t operator*() const { return value_; }
    int64_t value() const
    {
        if (!has_value()) throw std::bad_optional_access();
        return value_;
    }
    constexpr int64_t value_or(int64_t other) const { return has_value() ? value_ : other; }
    constexpr void reset() { value_ = none; }
    // Whether a number read is one it can hold: a file naming the lowest int64_t is refused.
    static constexpr bool holds(int64_t value) { return value != none; }

    friend constexpr bool operator==(OptionalIndex a, OptionalIndex b) { return a.value_ == b.value_; }
    friend constexpr bool operator==(OptionalIndex a, std::nullopt_t) { return !a.has_value(); }
    template <std::integral Integer>
    friend constexpr bool operator==(OptionalIndex a, Integer b)
    {
        return a.has_value() && std::cmp_equal(a.value_, b);
    }

private:
    static constexpr int64_t none = std::numeric_limits<int64_t>::min();
    int64_t value_ = none;
};

// A title's text shown in place of a missing one: its language (none for the own text) and lines.
struct FallbackLines {
    std::optional<std::u16string> code;
    PackedLines lines;

    bool operator==(const FallbackLines&) const = default;
};

struct TitleItem {
    Uuid id;
    // Shared: the titles of a scene name the same act and scene, and a speaker speaks often.
    SharedText act;
    SharedText scene;
    SharedText who;                     // empty: no character speaks it
    PackedLines lines;                  // the title's own text; empty = none
    OptionalIndex speech;               // index into parseScript(scriptText); absent for hand-made titles
    OptionalTranslations translations;  // never holds an empty map after setLines

    bool operator==(const TitleItem&) const = default;

    // Blank titles (blackouts) have no text in any language.
    bool hasText() const;
    // No code: the own lines; a code: its translation, empty when there is none. The reference
    // is the title's own: it changes with the title.
    const PackedLines& linesIn(const std::optional<std::u16string>& code) const;
    // An empty list under a code removes the code, and the last one removed leaves no map.
    void setLines(PackedLines newLines, const std::optional<std::u16string>& code);
    // The text in another language than `requested`: the own lines stand in for a translation;
    // otherwise the first non-empty translation in code order.
    std::optional<FallbackLines> fallbackLines(const std::optional<std::u16string>& requested) const;
};

// With its count of holders a title takes 72 bytes, the heap's 80-byte size; a long play has
// one for every title.
static_assert(sizeof(TitleItem) == 64);

// Copies of a project share their titles until one is changed.
using Titles = SharedItems<TitleItem>;

struct TitleLanguage {
    std::u16string code; // normalised by normalizedLanguageCode
    std::optional<std::u16string> scriptName;
    std::optional<PackedText> scriptText;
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
    PackedText scriptText;
    Titles titles; // show order; a title's number is its position from 1
    ProjectSettings settings = ProjectSettings::defaultSettings();
    std::optional<std::u16string> titlesLanguage;
    std::optional<std::u16string> spokenScriptName;
    std::optional<PackedText> spokenScriptText;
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
    Fit(const PackedLines& lines, const MeasureContext& measure);

    bool operator==(const Fit&) const = default;

    // The test of the titles editor and the correction filter.
    bool fits() const { return lineCount <= maxLines && ratio <= 1.000000001; }
};

} // namespace lumetra

template <>
struct std::hash<lumetra::TitleItem> {
    size_t operator()(const lumetra::TitleItem& title) const noexcept;
};
