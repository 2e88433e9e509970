#include "PrivateFolders.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

// Memory errors fail the suite; leaks are not checked because Qt keeps allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// Widget tests run under QT_QPA_PLATFORM=offscreen, set by CTest.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    lumetra::testing::usePrivateFolders(home, LUMETRA_DICTIONARIES);
    // Also when listing the tests, where CTest sets no environment.
#ifdef LUMETRA_QPA_PLATFORM
    // A suite with its own screen layout, whatever CTest sets.
    ::setenv("QT_QPA_PLATFORM", LUMETRA_QPA_PLATFORM, 1);
#else
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
