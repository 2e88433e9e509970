/*
 * Keeps id positions in a linear-probing hash table and records a move of a whole run as one
 * logged shift instead of rewriting entries. Each entry carries the length of the log at the time
 * it was set, so a lookup replays just the later shifts over the stored position. When the log
 * reaches its limit, the results are written back into the entries and the log starts again.
 */
#include "app/document/ShiftedPositions.h"

#include <algorithm>
#include <functional>

namespace lumetra {

void ShiftedPositions::clear()
{
    // Swapping with an empty vector also gives the table's memory back, which clearing it would
    // not.
    std::vector<Entry>().swap(slots_);
    size_ = 0;
    shifts_.clear();
}

void ShiftedPositions::reserve(size_t count)
{
    // At most 7/8 full.
    const size_t needed = std::max<size_t>(16, count + count / 7 + 1);
    if (needed > slots_.size()) rehash(needed);
}

size_t ShiftedPositions::home(const Uuid& id) const
{
    // A multiplied hash spreads ids that share their low bits; its high bits scale it to the
    // table, which need not be a power of two.
    const uint64_t mixed = uint64_t(std::hash<Uuid>()(id)) * 0x9E3779B97F4A7C15ULL;
    // With 16 slots, a mixed value whose upper half is 0x80000000 lands in slot 8.
    return size_t(((mixed >> 32) * slots_.size()) >> 32); // tables hold under 2^32 slots
}

size_t ShiftedPositions::slotOf(const Uuid& id) const
{
    // The probe below ends only at a match or an empty slot, so it needs a table, and one that is
    // never full.
    if (slots_.empty()) return nowhere;
    for (size_t at = home(id);; at = next(at)) {
        const Entry& entry = slots_[at];
        if (entry.empty()) return nowhere;
        if (entry.id == id) return at;
    }
}

size_t ShiftedPositions::slotFor(const Uuid& id)
{
    if (const size_t at = slotOf(id); at != nowhere) return at;
    // Of 16 slots 14 may fill; the 15th id gives 120 > 112 and doubles the table, which changes
    // every home.
    if ((size_ + 1) * 8 > slots_.size() * 7) rehash(std::max<size_t>(16, slots_.size() * 2));
    size_t at = home(id);
    while (!slots_[at].empty()) at = next(at);
    return at;
}

void ShiftedPositions::rehash(size_t capacity)
{
    std::vector<Entry> old(capacity);
    old.swap(slots_);
    for (const Entry& entry : old) {
        if (entry.empty()) continue;
        size_t at = home(entry.id);
        while (!slots_[at].empty()) at = next(at);
        slots_[at] = entry;
    }
}

bool ShiftedPositions::insert(const Uuid& id, int64_t position)
{
    const size_t at = slotFor(id);
    Entry& entry = slots_[at];
    if (!entry.empty()) return false;
    entry.id = id;
    entry.position = position;
    // Folding at 48 shifts keeps this count clear of the empty mark.
    entry.shifts = shifts_.size();
    ++size_;
    return true;
}

void ShiftedPositions::insertOrAssign(const Uuid& id, int64_t position)
{
    const size_t at = slotFor(id);
    Entry& entry = slots_[at];
    if (entry.empty()) ++size_;
    entry.id = id;
    entry.position = position;
    entry.shifts = shifts_.size();
}

void ShiftedPositions::erase(const Uuid& id)
{
    size_t hole = slotOf(id);
    if (hole == nowhere) return;
    // The entries after the hole that would not be found past it move back into it.
    for (size_t at = next(hole); !slots_[at].empty(); at = next(at)) {
        // With the hole at 3 and an entry at 5, a home of 4 stays (1 < 2), while a home of 3 or 2
        // moves.
        const size_t wanted = home(slots_[at].id);
        // Moves when its home is not in the cyclic run (hole, at].
        if (distance(wanted, at) >= distance(hole, at)) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole] = Entry{};
    --size_;
}

void ShiftedPositions::shift(int64_t from, int64_t by)
{
    if (by == 0) return;
    shifts_.push_back({from, by});
    if (shifts_.size() >= foldAfter) fold();
}

int64_t ShiftedPositions::shifted(const Entry& entry) const
{
    int64_t position = entry.position;
    // Order matters: 10 under {5, +3} then {12, -2} becomes 13, then 11; the other way round it
    // would end at 13.
    for (size_t k = entry.shifts; k < shifts_.size(); ++k)
        if (position >= shifts_[k].from) position += shifts_[k].by;
    return position;
}

std::optional<int64_t> ShiftedPositions::find(const Uuid& id) const
{
    const size_t at = slotOf(id);
    if (at == nowhere) return std::nullopt;
    return shifted(slots_[at]);
}

std::unordered_map<Uuid, int64_t> ShiftedPositions::all() const
{
    std::unordered_map<Uuid, int64_t> out;
    out.reserve(size_);
    for (const Entry& entry : slots_)
        if (!entry.empty()) out.emplace(entry.id, shifted(entry));
    return out;
}

void ShiftedPositions::fold()
{
    for (Entry& entry : slots_) {
        if (entry.empty()) continue;
        entry.position = shifted(entry);
        // The count must drop to zero with the log, or the entry would skip shifts logged later.
        entry.shifts = 0;
    }
    shifts_.clear();
}

} // namespace lumetra
