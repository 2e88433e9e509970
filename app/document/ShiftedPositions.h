#pragma once

// The positions of ids in a list that changes by runs: a run removed or inserted moves every
// position after it, and that move is kept as a note that a lookup applies, so an insertion or a
// removal costs the same in a long list as in a short one. The notes are folded into the
// positions once they are many. A long play has an entry for every title, so the entries sit in
// one open-addressed table (24 bytes each) rather than a map node each. Qt-free.

#include "app/document/Uuid.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace lumetra {

class ShiftedPositions {
public:
    void clear();
    void reserve(size_t count);
    size_t size() const { return size_; }
    bool contains(const Uuid& id) const { return slotOf(id) != nowhere; }

    // The id is at `position` now; false when it was there already (nothing changes then).
    bool insert(const Uuid& id, int64_t position);
    void insertOrAssign(const Uuid& id, int64_t position);
    void erase(const Uuid& id);
    // Every position at `from` or after moves by `by`.
    void shift(int64_t from, int64_t by);
    std::optional<int64_t> find(const Uuid& id) const;
    // Every id with its position (a walk over all of them).
    std::unordered_map<Uuid, int64_t> all() const;

private:
    static constexpr size_t foldAfter = 48;
    static constexpr uint64_t emptyMark = 0xff; // in `shifts`: the slot holds no entry
    static constexpr size_t nowhere = size_t(-1);
    struct Entry {
        Uuid id;
        int64_t position : 56 = 0;
        // How many of the notes in `shifts_` were made before it was set (under foldAfter).
        uint64_t shifts : 8 = emptyMark;

        bool empty() const { return shifts == emptyMark; }
    };
    static_assert(foldAfter < emptyMark);
    static_assert(sizeof(Entry) == 24);

    size_t home(const Uuid& id) const;
    size_t next(size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }
    // Steps from `from` on to `to`, round the end of the table.
    size_t distance(size_t from, size_t to) const { return to >= from ? to - from : to + slots_.size() - from; }
    size_t slotOf(const Uuid& id) const;
    // The slot the id has, or the empty one it is to take; grows the table first when needed.
    size_t slotFor(const Uuid& id);
    void rehash(size_t capacity);
    void fold();
    int64_t shifted(const Entry& entry) const;

    std::vector<Entry> slots_; // empty, or at least 16 kept at most 7/8 full
    size_t size_ = 0;
    struct Shift {
        int64_t from = 0;
        int64_t by = 0;
    };
    std::vector<Shift> shifts_; // the shifts not yet folded into the entries, oldest first
};

} // namespace lumetra
