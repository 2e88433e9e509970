#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

// Memory errors fail the suite; leaks are not checked because Qt keeps allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// Widget tests run under QT_QPA_PLATFORM=offscreen, set by CTest. The user's preferences,
// recovery copies and instance socket are never touched: each run gets folders of its own.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QByteArray folder = (home.path() + u'/' + QString::fromLatin1(name)).toLocal8Bit();
        QDir().mkpath(QString::fromLocal8Bit(folder));
        QFile::setPermissions(QString::fromLocal8Bit(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ::setenv(name, folder.constData(), 1);
    }
    // The application's spell checker reads the fixture dictionaries, never the system's.
    ::setenv("DICPATH", LUMETRA_DICTIONARIES, 1);
    // Also when listing the tests, where CTest sets no environment.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
