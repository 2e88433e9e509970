/*
 * Writes preferences through a Qt adapter and straight into the store beneath it, from the main
 * thread and from another, then checks that five writes gave five signals in write order, all
 * delivered on the application's thread. The store is declared before the adapter that refers to
 * it, so it is destroyed after it.
 */
#include "app/platform/QtPreferences.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

namespace lumetra {
namespace {

TEST(QtPreferences, EveryWriteSignalsItsKeyOnTheMainThread)
{
    QTemporaryDir dir;
    Preferences store(dir.filePath("preferences.json").toStdString());
    QtPreferences preferences(store);
    QStringList keys;
    QList<QThread*> threads;
    QObject::connect(&preferences, &QtPreferences::changed, [&](const QString& key) {
        keys << key;
        threads << QThread::currentThread();
    });

    preferences.set("phones.enabled", true);
    preferences.setStringList("documents.recent", {"/a.lumetra", "/b.lumetra"});
    store.set("remote.enabled", true); // a writer that bypasses the adapter is still heard
    preferences.remove("phones.enabled");
    // The join places this write after the four above, which fixes the expected order. Its signal
    // may still have to cross to the main thread, so the event loop runs for up to two seconds.
    std::thread([&] { store.set("show.keepAwake", false); }).join();
    QElapsedTimer clock;
    clock.start();
    while (keys.size() < 5 && clock.elapsed() < 2000) QCoreApplication::processEvents();

    EXPECT_EQ(keys, (QStringList{"phones.enabled", "documents.recent", "remote.enabled", "phones.enabled", "show.keepAwake"}));
    for (QThread* thread : threads) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(preferences.stringList("documents.recent"), (QStringList{"/a.lumetra", "/b.lumetra"}));
    EXPECT_TRUE(preferences.stringList("remote.enabled").isEmpty()) << "not a list";
    EXPECT_EQ(store.boolean("phones.enabled"), false) << "back to its default";
}

} // namespace
} // namespace lumetra
