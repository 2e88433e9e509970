#pragma once

// The titles of a project, in show order, with value semantics and sharing between versions.
// A project is copied for every undo step; the titles of the copy are the same immutable items
// until one is changed, and then only that item and the list of pointers are copied. So an edit of
// one title costs one title plus the pointers, and the undo history does not keep a whole list per
// version. Reads look like a std::vector's; writes go through the mutating members, which copy
// what is shared before touching it.

#include "app/document/Counted.h"

#include <algorithm>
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
    // An item with its count of holders in one allocation, one pointer in the spine.
    using Slot = Counted<Item>;
    using Spine = std::vector<Slot>;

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
        const Item& operator*() const { return **slot_; }
        const Item* operator->() const { return &**slot_; }
        const Item& operator[](difference_type n) const { return *slot_[n]; }
        const_iterator& operator++() { ++slot_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++slot_; return old; }
        const_iterator& operator--() { --slot_; return *this; }
        const_iterator operator--(int) { auto old = *this; --slot_; return old; }
        const_iterator& operator+=(difference_type n) { slot_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { slot_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.slot_ - b.slot_; }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;
        friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

    private:
        friend class SharedItems;
        explicit const_iterator(const Slot* slot) : slot_(slot) {}
        const Slot* slot_ = nullptr;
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
        spine->reserve(items.size());
        for (Item& item : items) spine->push_back(Slot::make(std::move(item)));
        spine_ = std::move(spine);
    }
    template <std::input_iterator It>
    SharedItems(It first, It last) : SharedItems(std::vector<Item>(first, last)) {}

    size_t size() const { return spine_ ? spine_->size() : 0; }
    bool empty() const { return size() == 0; }

    const Item& operator[](size_t i) const { return *(*spine_)[i]; }
    const Item& at(size_t i) const { return *spine_->at(i); }
    const Item& front() const { return *spine_->front(); }
    const Item& back() const { return *spine_->back(); }
    const_iterator begin() const { return const_iterator(spine_ ? spine_->data() : nullptr); }
    const_iterator end() const { return begin() + difference_type(size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    Item& operator[](size_t i) { return edit(i); }
    Item& at(size_t i) { return edit(checked(i)); }
    Item& front() { return edit(0); }
    Item& back() { return edit(size() - 1); }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, difference_type(size())}; }

    // The item at `i`, this list's own: copied first when another version shares it.
    Item& edit(size_t i)
    {
        Slot& slot = ownSpine()[i];
        if (!slot.unique()) slot = Slot::make(std::as_const(*slot));
        return *slot;
    }

    void reserve(size_t n) { ownSpine().reserve(n); }
    void clear() { spine_.reset(); }
    void push_back(Item item) { ownSpine().push_back(Slot::make(std::move(item))); }
    template <class... Args>
    Item& emplace_back(Args&&... args)
    {
        return *ownSpine().emplace_back(Slot::make(std::forward<Args>(args)...));
    }
    void pop_back() { ownSpine().pop_back(); }
    void resize(size_t n)
    {
        Spine& spine = ownSpine();
        const size_t old = spine.size();
        spine.resize(n);
        for (size_t i = old; i < n; ++i) spine[i] = Slot::make();
    }

    iterator insert(const_iterator at, Item item)
    {
        const difference_type i = at - begin();
        Spine& spine = ownSpine();
        spine.insert(spine.begin() + i, Slot::make(std::move(item)));
        return {this, i};
    }
    template <std::input_iterator It>
    iterator insert(const_iterator at, It first, It last)
    {
        const difference_type i = at - begin();
        Spine added;
        for (; first != last; ++first) added.push_back(Slot::make(*first));
        Spine& spine = ownSpine();
        spine.insert(spine.begin() + i, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        return {this, i};
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const difference_type i = first - begin();
        const difference_type j = last - begin();
        Spine& spine = ownSpine();
        spine.erase(spine.begin() + i, spine.begin() + j);
        return {this, i};
    }

    std::vector<Item> toVector() const { return std::vector<Item>(begin(), end()); }

    // True when both lists are the same version (no item was changed since one was copied).
    bool sharesWith(const SharedItems& other) const { return spine_ == other.spine_; }
    // The item at `i` equals the item at `j` of `other`; shared items are not compared field by field.
    bool sameItem(size_t i, const SharedItems& other, size_t j) const
    {
        const Slot& x = (*spine_)[i];
        const Slot& y = (*other.spine_)[j];
        return x == y || *x == *y;
    }

    friend bool operator==(const SharedItems& a, const SharedItems& b)
    {
        if (a.spine_ == b.spine_) return true;
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!a.sameItem(i, b, i)) return false;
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

    std::shared_ptr<Spine> spine_; // null when empty
};

} // namespace lumetra
