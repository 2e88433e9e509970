#pragma once

// The script the actors speak, paired with the titles: the spoken script laid out as a page,
// where each title is spoken on that page, the spoken speeches no title covers, and how well
// the two scripts align. Without a spoken script of its own a project pairs its titles' script
// with itself. Derived whenever the titles or the scripts change; never stored.

#include "app/document/Project.h"
#include "app/document/Uuid.h"
#include "engine/ScriptPage.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace lumetra {

struct SpokenScript {
    std::vector<ScriptElement> page;   // the spoken script as page elements
    std::map<Uuid, int64_t> place;     // title id -> id of the page element where it is spoken
    std::set<int64_t> untitled;        // ids of page speeches that no title reaches
    int64_t aligned = 0;               // title-script speeches aligned with a spoken speech
    int64_t speeches = 0;              // speech blocks of the titles' script
    int64_t unsubtitled = 0;           // spoken speech blocks no title-script speech reaches

    SpokenScript() = default;
    // The parse, page and alignment depend on the two texts only and are remembered for the
    // last pair of texts, so that rebuilding after a title edit costs only the per-title work.
    explicit SpokenScript(const Project& project);

    static const SpokenScript& empty();

    // How many times a pair of texts was parsed and aligned in this process.
    static uint64_t analysisCount();

    bool operator==(const SpokenScript&) const = default;
};

} // namespace lumetra
