#include "app/document/ShiftedPositions.h"

namespace lumetra {

void ShiftedPositions::clear()
{
    entries_.clear();
    shifts_.clear();
    folded_ = 0;
}

bool ShiftedPositions::insert(const Uuid& id, int64_t position)
{
    return entries_.try_emplace(id, Entry{position, folded_ + shifts_.size()}).second;
}

void ShiftedPositions::insertOrAssign(const Uuid& id, int64_t position)
{
    entries_.insert_or_assign(id, Entry{position, folded_ + shifts_.size()});
}

void ShiftedPositions::shift(int64_t from, int64_t by)
{
    if (by == 0) return;
    shifts_.push_back({from, by});
    if (shifts_.size() >= foldAfter) fold();
}

std::optional<int64_t> ShiftedPositions::find(const Uuid& id) const
{
    const auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    int64_t position = it->second.position;
    for (size_t k = size_t(it->second.era - folded_); k < shifts_.size(); ++k)
        if (position >= shifts_[k].from) position += shifts_[k].by;
    return position;
}

std::unordered_map<Uuid, int64_t> ShiftedPositions::all() const
{
    std::unordered_map<Uuid, int64_t> out;
    out.reserve(entries_.size());
    for (const auto& [id, entry] : entries_) out.emplace(id, *find(id));
    return out;
}

void ShiftedPositions::fold()
{
    const uint64_t now = folded_ + shifts_.size();
    for (auto& [id, entry] : entries_) {
        for (size_t k = size_t(entry.era - folded_); k < shifts_.size(); ++k)
            if (entry.position >= shifts_[k].from) entry.position += shifts_[k].by;
        entry.era = now;
    }
    shifts_.clear();
    folded_ = now;
}

} // namespace lumetra
