#pragma once

// Who speaks in an imported document, and how the document marks it: the character names of the
// two cue conventions, counted over every paragraph, with rare misspellings mapped to the frequent
// spelling.

#include "engine/Cues.h"
#include "engine/Text.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumetra {

// Names in order of first appearance, compared under canonical equivalence; a name keeps the
// spelling it was first seen with. The order is what makes the typo map deterministic.
template <typename Value>
class NameMap {
public:
    using Entry = std::pair<std::u16string, Value>;

    const Value* find(std::u16string_view name) const
    {
        const auto it = index_.find(text::nfc(name));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool contains(std::u16string_view name) const { return find(name) != nullptr; }
    // The value of a name, inserted with a default value when it is new.
    Value& operator[](std::u16string_view name)
    {
        const auto [it, inserted] = index_.try_emplace(text::nfc(name), entries_.size());
        if (inserted) entries_.emplace_back(std::u16string(name), Value{});
        return entries_[it->second].second;
    }
    void insert(std::u16string_view name, Value value) { (*this)[name] = std::move(value); }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    bool operator==(const NameMap& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::u16string, size_t> index_; // NFC form -> entry
};

class NameSet {
public:
    NameSet() = default;
    NameSet(std::initializer_list<std::u16string_view> names)
    {
        for (auto name : names) insert(name);
    }
    bool contains(std::u16string_view name) const { return names_.contains(name); }
    void insert(std::u16string_view name) { names_[name]; }
    std::vector<std::u16string> names() const
    {
        std::vector<std::u16string> result;
        for (const auto& entry : names_) result.push_back(entry.first);
        return result;
    }
    size_t size() const { return names_.size(); }
    bool empty() const { return names_.empty(); }
    bool operator==(const NameSet&) const = default;

private:
    struct Present {
        bool operator==(const Present&) const = default;
    };
    NameMap<Present> names_;
};

using NameCounts = NameMap<int>;
using NameCorrections = NameMap<std::u16string>;

enum class CueConvention { ownLine, colon };

struct SpeakerAnalysis {
    CueConvention convention = CueConvention::ownLine;
    NameCounts ownLineCounts;     // whole paragraph text -> paragraphs that consist of it
    NameCounts colonCounts;       // trimmed colon name -> paragraphs that begin with it
    NameSet bareColonNames;       // colon names seen without a parenthetical before the colon
    NameSet ownLineNames;         // accepted
    NameSet colonNames;           // accepted
    NameCorrections ownLineCorrections;
    NameCorrections colonCorrections;
    int ownLineTotal = 0;
    int colonTotal = 0;
    NameSet firstWords;           // upper-cased first words of the chosen convention's names

    bool operator==(const SpeakerAnalysis&) const = default;
};

SpeakerAnalysis analyzeSpeakers(const std::vector<std::u16string>& texts);
// The same over views, so that a long play's paragraphs need not be copied to be analysed.
SpeakerAnalysis analyzeSpeakers(const std::vector<std::u16string_view>& texts);

// The same analysis told one paragraph at a time, so that a long play's paragraphs need not be
// held as a list to be analysed.
class SpeakerCounting {
public:
    void add(std::u16string_view paragraph);
    SpeakerAnalysis result() &&;

private:
    SpeakerAnalysis a_;
};
// Rare name -> the frequent name it misspells (ten times as frequent, one edit apart).
NameCorrections speakerTypoMap(const NameCounts& counts);
// One substitution, insertion or deletion of a user-perceived character that is not numeric.
bool isOneEditApart(std::u16string_view a, std::u16string_view b);

namespace speakers {

// The colon cue the analysis counts (engine/Cues).
using cues::colonCuePattern;

} // namespace speakers

} // namespace lumetra
