#pragma once

// A value with its count of holders in one allocation, held through one pointer: for values kept
// by the hundred thousand (a long play's titles, their names), where a shared_ptr's control block
// and second word would cost each of them 16 bytes more. Copies share the value; the last one
// lets it go. Safe to copy and drop on several threads at once.

#include <atomic>
#include <cstddef>
#include <utility>

namespace lumetra {

template <class T>
class Counted {
public:
    Counted() = default;
    template <class... Args>
    static Counted make(Args&&... args)
    {
        Counted counted;
        counted.node_ = new Node(std::forward<Args>(args)...);
        return counted;
    }
    Counted(const Counted& other) noexcept : node_(other.node_)
    {
        if (node_) node_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Counted(Counted&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    Counted& operator=(Counted other) noexcept
    {
        std::swap(node_, other.node_);
        return *this;
    }
    ~Counted()
    {
        if (node_ && node_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
    }

    explicit operator bool() const { return node_ != nullptr; }
    T& operator*() const { return node_->value; }
    T* operator->() const { return &node_->value; }
    // The only holder; the acquire orders what follows after the reads of holders that let go.
    bool unique() const { return node_ && node_->refs.load(std::memory_order_acquire) == 1; }
    friend bool operator==(const Counted& a, const Counted& b) { return a.node_ == b.node_; }

private:
    struct Node {
        template <class... Args>
        explicit Node(Args&&... args) : value(std::forward<Args>(args)...) {}
        std::atomic<size_t> refs{1};
        T value;
    };
    Node* node_ = nullptr; // null: nothing held
};

} // namespace lumetra
