#pragma once

// The positions of ids in a list that changes by runs: a run removed or inserted moves every
// position after it, and that move is kept as a note that a lookup applies, so an insertion or a
// removal costs the same in a long list as in a short one. The notes are folded into the
// positions once they are many. Qt-free.

#include "app/document/Uuid.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace lumetra {

class ShiftedPositions {
public:
    void clear();
    void reserve(size_t count) { entries_.reserve(count); }
    size_t size() const { return entries_.size(); }
    bool contains(const Uuid& id) const { return entries_.contains(id); }

    // The id is at `position` now; false when it was there already (nothing changes then).
    bool insert(const Uuid& id, int64_t position);
    void insertOrAssign(const Uuid& id, int64_t position);
    void erase(const Uuid& id) { entries_.erase(id); }
    // Every position at `from` or after moves by `by`.
    void shift(int64_t from, int64_t by);
    std::optional<int64_t> find(const Uuid& id) const;
    // Every id with its position (a walk over all of them).
    std::unordered_map<Uuid, int64_t> all() const;

private:
    struct Entry {
        int64_t position = 0;
        uint64_t era = 0; // the shifts made before it was set
    };
    struct Shift {
        int64_t from = 0;
        int64_t by = 0;
    };
    static constexpr size_t foldAfter = 48;
    void fold();

    std::unordered_map<Uuid, Entry> entries_;
    std::vector<Shift> shifts_; // the shifts since `folded_`, oldest first
    uint64_t folded_ = 0;       // shifts already folded into every entry
};

} // namespace lumetra
