#include <gtest/gtest.h>

#include <QApplication>

// Memory errors fail the suite; leaks are not checked because Qt keeps allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// Widget tests run under QT_QPA_PLATFORM=offscreen, set by CTest.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
