/*
 * Packs a title's lines into one counted heap block and reads them back. The constructors from
 * lines share pack, which measures first and then writes the block once; after that only the
 * holders' count in front of it changes. Copying adds a holder, and destruction goes through
 * release, where the last holder frees the memory. Two values are compared by their raw bytes, so
 * pack must choose the narrow form whenever every unit fits.
 */
#include "app/document/PackedLines.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace lumetra {

namespace {

// The holders' count sits in front of the block; the block's words stay aligned after it.
using Holders = std::atomic<uint32_t>;
constexpr size_t holdersRoom = sizeof(Holders);
static_assert(sizeof(Holders) == sizeof(uint32_t) && Holders::is_always_lock_free);

Holders* holdersOf(uint32_t* block) { return reinterpret_cast<Holders*>(reinterpret_cast<char*>(block) - holdersRoom); }

// The caller starts as the one holder and gets the address just past the count. Only release may
// free the block, since the allocation begins before that address.
uint32_t* newBlock(size_t bytes)
{
    char* raw = static_cast<char*>(::operator new(holdersRoom + bytes));
    new (raw) Holders(1);
    return reinterpret_cast<uint32_t*>(raw + holdersRoom);
}

void release(uint32_t* block)
{
    if (!block) return;
    Holders* holders = holdersOf(block);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last holder. The
    // acq_rel order makes the other holders' earlier use of the block complete before it is freed.
    if (holders->fetch_sub(1, std::memory_order_acq_rel) == 1) {
        holders->~Holders();
        ::operator delete(static_cast<void*>(holders));
    }
}

} // namespace

template <class Range>
void PackedLines::pack(const Range& lines)
{
    const size_t count = std::size(lines);
    if (count == 0) return;
    size_t units = 0;
    bool wide = false;
    for (const auto& line : lines) {
        const std::u16string_view view(line);
        units += view.size();
        for (const char16_t unit : view) wide = wide || unit > 0xFF;
    }
    // The count must leave the top bit free for wideFlag, and the ends are stored in 32 bits.
    // Checking before newBlock means nothing is allocated when this throws.
    if (count >= std::numeric_limits<uint32_t>::max() / 2 || units >= std::numeric_limits<uint32_t>::max())
        throw std::length_error("title lines too long");
    // The lines "ab" and "c" take 4 * (1 + 2) + 3 = 15 bytes: the words 2, 2, 3 and then "abc". A
    // single unit above 0xFF would make it 18.
    const size_t bytes = sizeof(uint32_t) * (1 + count) + (wide ? sizeof(char16_t) : 1) * units;
    block_ = newBlock(bytes);
    block_[0] = uint32_t(count) | (wide ? wideFlag : 0);
    void* text = block_ + 1 + count;
    uint32_t end = 0;
    size_t i = 1;
    for (const auto& line : lines) {
        const std::u16string_view view(line);
        if (wide) {
            if (!view.empty()) std::memcpy(static_cast<char16_t*>(text) + end, view.data(), view.size() * sizeof(char16_t));
        } else {
            unsigned char* out = static_cast<unsigned char*>(text) + end;
            for (size_t k = 0; k < view.size(); ++k) out[k] = static_cast<unsigned char>(view[k]);
        }
        end += uint32_t(view.size());
        block_[i++] = end;
    }
}

PackedLines::PackedLines(const std::vector<std::u16string>& lines) { pack(lines); }
PackedLines::PackedLines(const std::vector<std::u16string_view>& lines) { pack(lines); }
PackedLines::PackedLines(std::initializer_list<std::u16string_view> lines) { pack(lines); }

size_t PackedLines::blockBytes() const
{
    if (!block_) return 0;
    return sizeof(uint32_t) * (1 + size()) + (isLatin1() ? 1 : sizeof(char16_t)) * textSize();
}

PackedLines::PackedLines(const PackedLines& other) : block_(other.block_)
{
    // Relaxed order is enough: the source already holds the block, so it can't be freed meanwhile.
    if (block_) holdersOf(block_)->fetch_add(1, std::memory_order_relaxed);
}

PackedLines& PackedLines::operator=(const PackedLines& other)
{
    if (block_ != other.block_) {
        // After the swap the temporary owns the old block and gives it up at the end of this
        // scope.
        PackedLines copy(other);
        std::swap(block_, copy.block_);
    }
    return *this;
}

PackedLines::~PackedLines() { release(block_); }

PackedLine PackedLines::at(size_t i) const
{
    if (i >= size()) throw std::out_of_range("line index out of range");
    return (*this)[i];
}

std::u16string PackedLines::joined(std::u16string_view separator) const
{
    std::u16string result;
    // Without lines, size() - 1 below would wrap round.
    if (empty()) return result;
    result.reserve(textSize() + separator.size() * (size() - 1));
    for (size_t i = 0; i < size(); ++i) {
        if (i > 0) result += separator;
        (*this)[i].appendTo(result);
    }
    return result;
}

std::vector<std::u16string> PackedLines::toVector() const
{
    std::vector<std::u16string> lines;
    lines.reserve(size());
    for (const PackedLine line : *this) lines.push_back(line.str());
    return lines;
}

bool operator==(const PackedLines& a, const PackedLines& b)
{
    // The block is canonical: the same lines make the same bytes.
    if (a.block_ == b.block_) return true;
    const size_t bytes = a.blockBytes();
    return bytes == b.blockBytes() && (bytes == 0 || std::memcmp(a.block_, b.block_, bytes) == 0);
}

bool operator==(const PackedLines& a, const std::vector<std::u16string>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace lumetra
