#pragma once

// A dictionary that takes as long to load as the test wants: every dictionary load, wherever it
// runs, stops at its start until the test releases it (or, so that a load on the test's own
// thread cannot hang it, until `limit` has passed).

#include "app/editor/SpellChecker.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace lumetra::testing {

class HeldDictionaryLoading {
public:
    explicit HeldDictionaryLoading(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        SpellChecker::setLoadingHookForTesting([state = state_, limit](const std::string&) {
            std::unique_lock lock(state->mutex);
            ++state->started;
            ++state->inside;
            if (!state->changed.wait_for(lock, limit, [&] { return state->released; })) state->timedOut = true;
            --state->inside;
        });
    }
    ~HeldDictionaryLoading()
    {
        release();
        SpellChecker::setLoadingHookForTesting(nullptr);
        // The loading threads end by themselves; none outlives the test.
        for (int i = 0; i < 1000 && SpellChecker::loadsUnderWay() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    HeldDictionaryLoading(const HeldDictionaryLoading&) = delete;
    HeldDictionaryLoading& operator=(const HeldDictionaryLoading&) = delete;

    void release()
    {
        const std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }
    // Loads begun, and held now.
    int started() const { return read(&State::started); }
    bool holding() const { return read(&State::inside) > 0; }
    // A load was let go by the limit, not by the test.
    bool timedOut() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->timedOut;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        bool timedOut = false;
        int started = 0;
        int inside = 0;
    };
    int read(int State::*field) const
    {
        const std::lock_guard lock(state_->mutex);
        return (*state_).*field;
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace lumetra::testing
