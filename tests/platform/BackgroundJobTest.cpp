/*
 * Pins what BackgroundJob owes its owner: the result of the newest run, on the owner's thread, and
 * nothing after a cancel or the owner's end. A Gate holds a run's work back so that a test chooses
 * which run finishes last, and drain lets late results arrive before their absence is checked.
 */
#include "app/platform/BackgroundJob.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace lumetra {
namespace {

// Lets the tests decide when a run's work may finish.
struct Gate {
    // Starts at zero, so wait blocks its worker until the test releases it.
    QSemaphore open;
    int wait()
    {
        open.acquire();
        return 0;
    }
};

void drain()
{
    // Workers first, events second: a result posted as a worker ends would otherwise come after
    // the events were handled.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(BackgroundJob, OnlyTheNewestRunReachesTheOwnerOnItsThread)
{
    QObject owner;
    BackgroundJob<int> job(&owner);
    std::vector<int> results;
    std::vector<bool> onMainThread;
    const auto done = [&](int result) {
        results.push_back(result);
        onMainThread.push_back(QThread::currentThread() == owner.thread());
    };
    auto gate = std::make_shared<Gate>();
    job.start([gate] { return gate->wait() + 1; }, done);
    job.start([] { return 2; }, done);
    EXPECT_TRUE(job.isRunning());
    // The first run is still held at its gate, so the 2 of the second is what arrives here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !results.empty(); }));
    gate->open.release(); // the superseded run finishes last
    drain();
    EXPECT_EQ(results, std::vector<int>{2});
    EXPECT_EQ(onMainThread, std::vector<bool>{true});
    EXPECT_FALSE(job.isRunning());

    job.start([] { return 3; }, done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 2; }));
    EXPECT_EQ(results.back(), 3) << "a run after a finished one is current again";
}

TEST(BackgroundJob, ACancelledJobOrAGoneOwnerHearsNothing)
{
    bool called = false;
    {
        QObject owner;
        BackgroundJob<int> job(&owner);
        job.start([] { return 1; }, [&](int) { called = true; });
        job.cancel();
        EXPECT_FALSE(job.isRunning());
        drain();
        EXPECT_FALSE(called) << "cancelled";
    }
    {
        auto gate = std::make_shared<Gate>();
        auto owner = std::make_unique<QObject>();
        BackgroundJob<int> job(owner.get());
        job.start([gate] { return gate->wait(); }, [&](int) { called = true; });
        // The job outlives its owner while the work is still waiting, so the result comes when
        // there is nobody to receive it.
        owner.reset();
        gate->open.release();
        drain();
        EXPECT_FALSE(called) << "the owner is gone";
    }
}

} // namespace
} // namespace lumetra
