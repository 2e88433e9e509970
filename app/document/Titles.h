#pragma once

// The titles of a project, in show order, with value semantics and sharing between versions.
// A project is copied for every undo step; the titles of the copy are the same immutable items
// until one is changed. The pointers to the items sit in blocks of a fixed size, themselves shared
// between versions: a change to one item copies that item, its block and the short list of blocks,
// so an edit of one title costs the same in a play of 50,000 titles as in one of 1,000, and the
// undo history keeps a block per version, not a whole list. Inserting or removing rebuilds the
// blocks from that place to the end. Reads look like a std::vector's; writes go through the
// mutating members, which copy what is shared before touching it.

#include "app/document/Counted.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace lumetra {

template <class Item>
class SharedItems {
    // An item with its count of holders in one allocation, one pointer in its block.
    using Slot = Counted<Item>;
    // Big enough that a long play has a few hundred blocks, small enough that copying one is cheap.
    static constexpr size_t blockBits = 8;
    static constexpr size_t blockSize = size_t(1) << blockBits;
    static constexpr size_t blockMask = blockSize - 1;
    // Every block but the last is full; the slots past the end are empty.
    struct Block {
        std::array<Slot, blockSize> cells;
    };
    using BlockRef = Counted<Block>;
    struct Spine {
        std::vector<BlockRef> blocks;
        size_t size = 0;
    };

    static const Slot& slotIn(const BlockRef* blocks, size_t i) { return (*blocks[i >> blockBits]).cells[i & blockMask]; }

public:
    using value_type = Item;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = Item&;
    using const_reference = const Item&;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = const Item*;
        using reference = const Item&;

        const_iterator() = default;
        const Item& operator*() const { return *slotIn(blocks_, size_t(at_)); }
        const Item* operator->() const { return &**this; }
        const Item& operator[](difference_type n) const { return *slotIn(blocks_, size_t(at_ + n)); }
        const_iterator& operator++() { ++at_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++at_; return old; }
        const_iterator& operator--() { --at_; return *this; }
        const_iterator operator--(int) { auto old = *this; --at_; return old; }
        const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;
        friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

    private:
        friend class SharedItems;
        const_iterator(const BlockRef* blocks, difference_type at) : blocks_(blocks), at_(at) {}
        const BlockRef* blocks_ = nullptr;
        difference_type at_ = 0;
    };

    // Dereferencing a mutable iterator makes that item the list's own first, so a loop that
    // changes a few items copies only those.
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = Item*;
        using reference = Item&;

        iterator() = default;
        Item& operator*() const { return list_->edit(size_t(at_)); }
        Item* operator->() const { return &list_->edit(size_t(at_)); }
        Item& operator[](difference_type n) const { return list_->edit(size_t(at_ + n)); }
        iterator& operator++() { ++at_; return *this; }
        iterator operator++(int) { auto old = *this; ++at_; return old; }
        iterator& operator--() { --at_; return *this; }
        iterator operator--(int) { auto old = *this; --at_; return old; }
        iterator& operator+=(difference_type n) { at_ += n; return *this; }
        iterator& operator-=(difference_type n) { at_ -= n; return *this; }
        friend iterator operator+(iterator it, difference_type n) { return it += n; }
        friend iterator operator+(difference_type n, iterator it) { return it += n; }
        friend iterator operator-(iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.at_ <=> b.at_; }
        operator const_iterator() const { return std::as_const(*list_).begin() + at_; }

    private:
        friend class SharedItems;
        iterator(SharedItems* list, difference_type at) : list_(list), at_(at) {}
        SharedItems* list_ = nullptr;
        difference_type at_ = 0;
    };

    SharedItems() = default;
    SharedItems(std::initializer_list<Item> items) : SharedItems(std::vector<Item>(items)) {}
    SharedItems(const std::vector<Item>& items) : SharedItems(std::vector<Item>(items)) {}
    SharedItems(std::vector<Item>&& items)
    {
        if (items.empty()) return;
        auto spine = std::make_shared<Spine>();
        spine->blocks.reserve(blocksFor(items.size()));
        for (Item& item : items) append(*spine, Slot::make(std::move(item)));
        spine_ = std::move(spine);
    }
    template <std::input_iterator It>
    SharedItems(It first, It last) : SharedItems(std::vector<Item>(first, last)) {}

    size_t size() const { return spine_ ? spine_->size : 0; }
    bool empty() const { return size() == 0; }

    const Item& operator[](size_t i) const { return *slot(i); }
    const Item& at(size_t i) const { return *slot(checked(i)); }
    // What holds the item at `i`, for keeping it without a copy: an item kept so is shared, and
    // an edit of it through the list copies it first.
    const Counted<Item>& holder(size_t i) const { return slot(i); }
    const Item& front() const { return *slot(0); }
    const Item& back() const { return *slot(size() - 1); }
    const_iterator begin() const { return const_iterator(spine_ ? spine_->blocks.data() : nullptr, 0); }
    const_iterator end() const { return begin() + difference_type(size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    Item& operator[](size_t i) { return edit(i); }
    Item& at(size_t i) { return edit(checked(i)); }
    Item& front() { return edit(0); }
    Item& back() { return edit(size() - 1); }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, difference_type(size())}; }

    // The item at `i`, this list's own: copied first, with its block, when another version shares it.
    Item& edit(size_t i)
    {
        Spine& spine = ownSpine();
        Slot& slot = ownBlock(spine.blocks[i >> blockBits]).cells[i & blockMask];
        if (!slot.unique()) slot = Slot::make(std::as_const(*slot));
        return *slot;
    }

    void reserve(size_t n) { ownSpine().blocks.reserve(blocksFor(n)); }
    void clear() { spine_.reset(); }
    void push_back(Item item) { append(ownSpine(), Slot::make(std::move(item))); }
    template <class... Args>
    Item& emplace_back(Args&&... args)
    {
        Spine& spine = ownSpine();
        append(spine, Slot::make(std::forward<Args>(args)...));
        return *ownBlock(spine.blocks.back()).cells[(spine.size - 1) & blockMask];
    }
    void pop_back() { truncate(ownSpine(), size() - 1); }
    void resize(size_t n)
    {
        Spine& spine = ownSpine();
        if (n < spine.size) truncate(spine, n);
        while (spine.size < n) append(spine, Slot::make());
    }

    iterator insert(const_iterator at, Item item)
    {
        const difference_type i = at - begin();
        std::vector<Slot> added;
        added.push_back(Slot::make(std::move(item)));
        replace(size_t(i), 0, std::move(added));
        return {this, i};
    }
    template <std::input_iterator It>
    iterator insert(const_iterator at, It first, It last)
    {
        const difference_type i = at - begin();
        std::vector<Slot> added;
        for (; first != last; ++first) added.push_back(Slot::make(*first));
        replace(size_t(i), 0, std::move(added));
        return {this, i};
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const difference_type i = first - begin();
        const difference_type j = last - begin();
        if (i != j) replace(size_t(i), size_t(j - i), {});
        return {this, i};
    }

    std::vector<Item> toVector() const { return std::vector<Item>(begin(), end()); }

    // True when both lists are the same version (no item was changed since one was copied).
    bool sharesWith(const SharedItems& other) const { return spine_ == other.spine_; }
    // The item at `i` equals the item at `j` of `other`; shared items are not compared field by field.
    bool sameItem(size_t i, const SharedItems& other, size_t j) const
    {
        const Slot& x = slot(i);
        const Slot& y = other.slot(j);
        return x == y || *x == *y;
    }
    // How many items from the start, and then from the end, are the very items of `other` (the
    // versions share them); at most the shorter list's size between them. Blocks both versions
    // hold are passed over whole.
    std::pair<size_t, size_t> sharedEnds(const SharedItems& other) const
    {
        const size_t common = std::min(size(), other.size());
        size_t head = 0;
        while (head < common) {
            if ((head & blockMask) == 0 && head + blockSize <= common && sameBlock(head >> blockBits, other, head >> blockBits)) {
                head += blockSize;
                continue;
            }
            if (!(slot(head) == other.slot(head))) break;
            ++head;
        }
        size_t tail = 0;
        const bool aligned = size() == other.size();
        while (tail < common - head) {
            const size_t i = size() - 1 - tail;
            if (aligned && (i & blockMask) == blockMask && tail + blockSize <= common - head
                && sameBlock(i >> blockBits, other, i >> blockBits)) {
                tail += blockSize;
                continue;
            }
            if (!(slot(i) == other.slot(other.size() - 1 - tail))) break;
            ++tail;
        }
        return {head, tail};
    }
    // How many blocks of pointers the two lists hold in common, at the same places.
    size_t sharedBlocks(const SharedItems& other) const
    {
        if (!spine_ || !other.spine_) return 0;
        size_t shared = 0;
        const size_t blocks = std::min(spine_->blocks.size(), other.spine_->blocks.size());
        for (size_t b = 0; b < blocks; ++b) shared += sameBlock(b, other, b) ? 1 : 0;
        return shared;
    }

    friend bool operator==(const SharedItems& a, const SharedItems& b)
    {
        if (a.spine_ == b.spine_) return true;
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if ((i & blockMask) == 0 && a.sameBlock(i >> blockBits, b, i >> blockBits)) {
                i += blockSize - 1;
                continue;
            }
            if (!a.sameItem(i, b, i)) return false;
        }
        return true;
    }
    friend bool operator==(const SharedItems& a, const std::vector<Item>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    size_t checked(size_t i) const
    {
        if (i >= size()) throw std::out_of_range("title index out of range");
        return i;
    }
    static size_t blocksFor(size_t n) { return (n + blockMask) >> blockBits; }
    const Slot& slot(size_t i) const { return slotIn(spine_->blocks.data(), i); }
    bool sameBlock(size_t b, const SharedItems& other, size_t c) const
    {
        return spine_->blocks[b] == other.spine_->blocks[c];
    }

    // Another holder may only read a shared value, never change it: a count of one means this
    // list holds the only reference, and the fence orders our writes after the readers that let
    // theirs go on other threads.
    template <class T>
    static bool unique(const std::shared_ptr<T>& p)
    {
        if (p.use_count() != 1) return false;
        std::atomic_thread_fence(std::memory_order_acquire);
        return true;
    }

    Spine& ownSpine()
    {
        if (!spine_) {
            spine_ = std::make_shared<Spine>();
        } else if (!unique(spine_)) {
            spine_ = std::make_shared<Spine>(std::as_const(*spine_));
        }
        return *spine_;
    }
    static Block& ownBlock(BlockRef& block)
    {
        if (!block.unique()) block = BlockRef::make(std::as_const(*block));
        return *block;
    }
    // Of a spine this list owns.
    static void append(Spine& spine, Slot slot)
    {
        const size_t at = spine.size & blockMask;
        if (at == 0) spine.blocks.push_back(BlockRef::make());
        ownBlock(spine.blocks.back()).cells[at] = std::move(slot);
        ++spine.size;
    }
    static void truncate(Spine& spine, size_t n)
    {
        spine.blocks.resize(blocksFor(n));
        if ((n & blockMask) != 0) {
            Block& last = ownBlock(spine.blocks.back());
            std::fill(last.cells.begin() + std::ptrdiff_t(n & blockMask), last.cells.end(), Slot());
        }
        spine.size = n;
    }
    // `removed` items from `at` replaced by `added`. The blocks from the one holding `at` on are
    // made afresh, and put in place only once all are made.
    void replace(size_t at, size_t removed, std::vector<Slot> added)
    {
        Spine& spine = ownSpine();
        const size_t start = at & ~blockMask;
        std::vector<Slot> rest;
        rest.reserve(spine.size - start - removed + added.size());
        const BlockRef* blocks = spine.blocks.data();
        for (size_t i = start; i < at; ++i) rest.push_back(slotIn(blocks, i));
        for (Slot& slot : added) rest.push_back(std::move(slot));
        for (size_t i = at + removed; i < spine.size; ++i) rest.push_back(slotIn(blocks, i));
        Spine made;
        made.blocks.reserve(blocksFor(rest.size()));
        for (Slot& slot : rest) append(made, std::move(slot));
        spine.blocks.reserve(start / blockSize + made.blocks.size());
        spine.blocks.resize(start / blockSize);
        for (BlockRef& block : made.blocks) spine.blocks.push_back(std::move(block));
        spine.size = start + made.size;
    }

    std::shared_ptr<Spine> spine_; // null when empty
};

} // namespace lumetra
