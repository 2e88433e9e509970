/*
 * Keeps the network module's entry table in an atomic pointer once a load has found it, so later
 * calls return it without another lookup. Requests that come sooner queue under a mutex while a
 * single pool job runs the load, then posts the outcome, possibly nullptr, to the application's
 * event loop. A failed load isn't remembered, so the next request tries again.
 */
#include "app/network/NetworkModule.h"

#include "app/document/ReaderModules.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace lumetra::networkModule {
namespace {

std::atomic<const NetworkEntries*> found{nullptr};

struct Waiting {
    std::mutex mutex;
    bool loading = false;
    bool held = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void(const NetworkEntries*)>>> waiters;
};

Waiting& waiting()
{
    static Waiting w;
    return w;
}

// Hands the outcome to everyone waiting, each on the main thread.
void deliver(const NetworkEntries* entries)
{
    Waiting& w = waiting();
    decltype(w.waiters) waiters;
    {
        // Taking the list and clearing loading under one lock leaves nobody behind: a waiter added
        // earlier is in this batch, one added later can start a job of its own.
        const std::lock_guard lock(w.mutex);
        waiters.swap(w.waiters);
        w.loading = false;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    for (auto& waiter : waiters) {
        QMetaObject::invokeMethod(
            app, [context = waiter.first, ready = std::move(waiter.second), entries] {
                // Checked when the posted call runs, since the context may be destroyed while it
                // is queued.
                if (context) ready(entries);
            },
            Qt::QueuedConnection);
    }
}

void startLoading(bool release = false)
{
    Waiting& w = waiting();
    {
        const std::lock_guard lock(w.mutex);
        if (release) w.held = false;
        // During a hold the waiters stay queued until the release starts the job that serves them.
        if (w.loading || w.held) return;
        w.loading = true;
    }
    QThreadPool::globalInstance()->start([] { deliver(load()); });
}

} // namespace

const NetworkEntries* load()
{
    if (const NetworkEntries* entries = found.load()) return entries;
    const auto* entries = static_cast<const NetworkEntries*>(readerModules::entry(file, entry));
    if (entries) found.store(entries);
    return entries;
}

const NetworkEntries* loaded() { return found.load(); }

void loadInBackground() { startLoading(true); }

void holdUntilLoadInBackground()
{
    Waiting& w = waiting();
    const std::lock_guard lock(w.mutex);
    w.held = true;
}

void whenLoaded(QObject* context, std::function<void(const NetworkEntries*)> ready)
{
    if (const NetworkEntries* entries = loaded()) {
        QMetaObject::invokeMethod(
            context, [ready = std::move(ready), entries] { ready(entries); }, Qt::QueuedConnection);
        return;
    }
    {
        Waiting& w = waiting();
        const std::lock_guard lock(w.mutex);
        w.waiters.emplace_back(context, std::move(ready));
    }
    // Comes after queuing, so the job finds this waiter; if the table arrived since the check
    // above, load() just returns it.
    startLoading();
}

QString missingMessage()
{
    //: The part of Lumetra that reaches the network is missing, damaged or of another version
    return QCoreApplication::translate("Network", "Lumetra\u2019s network module is missing or belongs to another "
                                                  "version. Restart Lumetra; if this happens again, reinstall Lumetra.");
}

void forgetForTesting() { found.store(nullptr); }

} // namespace lumetra::networkModule
