#pragma once

// One kind of work an object runs off the main thread: a spoken-script analysis, an import, a
// merge. Each start is a run with a key of its own and supersedes the run in flight; a run's
// result reaches `done` on the owner's thread only while that run is still the current one, so a
// stale result is dropped here rather than by every caller. Nothing reaches `done` after the
// owner is destroyed or the job is cancelled.

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>

#include <cstdint>
#include <memory>
#include <utility>

namespace lumetra {

template <class Result>
class BackgroundJob {
public:
    // The owner lives on the main thread and outlives nothing it hands to `done`.
    explicit BackgroundJob(QObject* owner) : owner_(owner) {}
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
    ~BackgroundJob() { cancel(); }

    // Runs `work()` on the global thread pool and then `done(result)` on the owner's thread,
    // unless another start or a cancel came in between.
    template <class Work, class Done>
    void start(Work work, Done done)
    {
        const std::uint64_t run = ++*current_;
        running_ = true;
        auto* watcher = new QFutureWatcher<Result>(owner_);
        QObject::connect(watcher, &QFutureWatcherBase::finished, owner_,
                         [this, watcher, run, current = current_, done = std::move(done)]() mutable {
                             watcher->deleteLater();
                             if (run != *current) return; // superseded or cancelled
                             running_ = false;
                             // The watcher holds the only future of the run: its result is moved out.
                             done(watcher->future().takeResult());
                         });
        watcher->setFuture(QtConcurrent::run(std::move(work)));
    }

    // Drops the result of the run in flight, if any.
    void cancel()
    {
        ++*current_;
        running_ = false;
    }

    // A run was started and its result has not been handed on (nor dropped by a cancel).
    bool isRunning() const { return running_; }

private:
    QObject* owner_;
    // Shared with the runs' handlers, which may outlive this object while the owner is torn down.
    std::shared_ptr<std::uint64_t> current_ = std::make_shared<std::uint64_t>(0);
    bool running_ = false;
};

} // namespace lumetra
