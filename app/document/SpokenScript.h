#pragma once

// The script the actors speak, paired with the titles: the spoken script laid out as a page,
// where each title is spoken on that page, the spoken speeches no title covers, and how well
// the two scripts align. Without a spoken script of its own a project pairs its titles' script
// with itself. Derived whenever the titles or the scripts change; never stored.

#include "app/document/Project.h"
#include "app/document/ProjectChange.h"
#include "app/document/Uuid.h"
#include "engine/Alignment.h"
#include "engine/Script.h"
#include "engine/ScriptPage.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

// A script's page elements, held once however many copies are made of it: the analysis, the
// window, its inspector and its script pane all hold a long script's page.
class SharedPage {
public:
    SharedPage() = default;
    // Elements whose lines view texts that outlive the page.
    explicit SharedPage(std::vector<ScriptElement> elements);
    // A page made from `source` read as `madeFrom`: the page keeps that text, which its lines view,
    // rather than a copy (a text held as bytes is viewed so: `madeFrom` may go).
    SharedPage(ScriptPageText page, PackedText source, std::u16string_view madeFrom);

    bool empty() const { return all().empty(); }
    size_t size() const { return all().size(); }
    ScriptElementView operator[](size_t i) const { return all()[i]; }
    ScriptPageText::Iterator begin() const { return all().begin(); }
    ScriptPageText::Iterator end() const { return all().end(); }

    // Alike when they hold the same elements, one and the same page or not.
    bool operator==(const SharedPage& other) const;

private:
    struct Held {
        ScriptPageText page;
        PackedText source;
    };

    const ScriptPageText& all() const;

    std::shared_ptr<const Held> held_;
};

// Per speech block of the titles' script, the page element where it is spoken (-1: none). Held
// once by the analysis and every pairing made from it.
class SpeechPlaces {
public:
    SpeechPlaces() = default;
    explicit SpeechPlaces(std::vector<int64_t> places)
        : held_(places.empty() ? nullptr : std::make_shared<const std::vector<int64_t>>(std::move(places)))
    {
    }

    size_t size() const { return held_ ? held_->size() : 0; }
    int64_t operator[](size_t i) const { return (*held_)[i]; }
    bool operator==(const SpeechPlaces& other) const
    {
        return held_ == other.held_ || (size() == other.size() && (!held_ || *held_ == *other.held_));
    }

private:
    std::shared_ptr<const std::vector<int64_t>> held_;
};

// What the two texts alone decide, kept for as long as they are the project's: the page and what
// the pairing decides of it, not the parse and alignment it was made from.
struct SpokenAnalysis {
    PackedText scriptText;
    PackedText spokenText;
    SharedPage page;
    int64_t speeches = 0;              // speech blocks of the titles' script
    SpeechPlaces placeOfSpeech;        // per speech block of the titles' script, its page element or -1
    std::set<int64_t> untitled;        // page speeches no title-script speech reaches
    int64_t aligned = 0;
    int64_t unsubtitled = 0;
    bool tooManySpeeches = false;

    // The speaker and text of each speech block of the titles' script, for titles found by their
    // text (those of files that stored no speech): parsed again when first asked for, then kept.
    const std::vector<SpeakerText>& titleBlockTexts() const;

private:
    mutable std::mutex blockTextsMutex_;
    mutable std::optional<std::vector<SpeakerText>> blockTexts_;
};

// Title id -> id of the page element where the title is spoken. One block sorted by id, held once
// by every copy: the window, its script pane, the show screen and the inspector each hold the
// pairing, and a long play has a place for nearly every title. A change makes a new block.
class TitlePlaces {
public:
    using Entry = std::pair<Uuid, int64_t>;

    TitlePlaces() = default;
    // A later entry for an id replaces an earlier one.
    explicit TitlePlaces(std::vector<Entry> entries);
    TitlePlaces(std::initializer_list<Entry> entries) : TitlePlaces(std::vector<Entry>(entries)) {}

    std::optional<int64_t> find(const Uuid& id) const;
    // Throws std::out_of_range when the id has no place.
    int64_t at(const Uuid& id) const;
    bool empty() const { return size() == 0; }
    size_t size() const { return all().size(); }
    std::vector<Entry>::const_iterator begin() const { return all().begin(); }
    std::vector<Entry>::const_iterator end() const { return all().end(); }

    void set(const Uuid& id, int64_t element) { replace({}, {{id, element}}); }
    // The ids `gone` lose their place, then `came` take theirs (a later entry for an id wins), in
    // one pass however many titles change.
    void replace(std::vector<Uuid> gone, std::vector<Entry> came);

    bool operator==(const TitlePlaces& other) const;

private:
    const std::vector<Entry>& all() const;

    std::shared_ptr<const std::vector<Entry>> held_;
};

struct SpokenScript {
    SharedPage page;                   // the spoken script as page elements
    TitlePlaces place;                 // title id -> id of the page element where it is spoken
    std::set<int64_t> untitled;        // ids of page speeches that no title reaches
    int64_t aligned = 0;               // title-script speeches aligned with a spoken speech
    int64_t speeches = 0;              // speech blocks of the titles' script
    int64_t unsubtitled = 0;           // spoken speech blocks no title-script speech reaches
    // The two scripts have too many speeches to pair (see alignSpeeches): the page is shown, but
    // nothing is paired with it.
    bool tooManySpeeches = false;
    // Per speech block of the titles' script, the page element where it is spoken (-1: none), so
    // that titles that come later find their place without the analysis.
    SpeechPlaces placeOfSpeech;

    SpokenScript() = default;
    // The parse, page and alignment depend on the two texts only and are remembered for the
    // last pair of texts, so that rebuilding after a title edit costs only the per-title work.
    explicit SpokenScript(const Project& project);
    // From the analysis of the project's two texts (spokenAnalysis).
    SpokenScript(const Project& project, const SpokenAnalysis& analysis);

    static const SpokenScript& empty();

    // The same pairing after titles came or went while the two texts stayed as they were, every
    // title of both lists placed by its stored speech (none matched by its text): the titles that
    // went lose their place and those that came take the place of their speech. Reads only the
    // titles `change` touched.
    void retitle(const Titles& before, const Titles& after, const TitlesChange& change);

    // How many times a pair of texts was parsed and aligned in this process.
    static uint64_t analysisCount();

    bool operator==(const SpokenScript&) const = default;
};

// Whether two lists of titles pair with the scripts alike: the same ids, speeches and speakers,
// and the same text too where titles are matched to the script by their text.
bool sameSpokenPairing(const Titles& a, const Titles& b);
// The same when the caller knows whether either list matches titles by their text: the titles both
// lists share are then not read at all.
bool sameSpokenPairing(const Titles& a, const Titles& b, bool byText);

// The two texts a project's spoken script is built from: the titles' script, and the spoken script
// or, without one, the titles' script again. Empty when the project has no titles' script.
std::pair<PackedText, PackedText> spokenTexts(const Project& project);

// The parse, page and alignment of two texts. Costly for long scripts and safe on any thread;
// the result is remembered for the last pair of texts.
std::shared_ptr<const SpokenAnalysis> spokenAnalysis(PackedText scriptText, PackedText spokenText);
// The remembered analysis of these texts, or nothing.
std::shared_ptr<const SpokenAnalysis> rememberedSpokenAnalysis(const PackedText& scriptText,
                                                               const PackedText& spokenText);

} // namespace lumetra
