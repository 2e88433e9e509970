#include <gtest/gtest.h>

#include <cstdlib>

// Memory errors fail the suite; leaks are not checked because Qt keeps allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv)
{
    // The application's spell checker reads the fixture dictionaries, never the system's.
    ::setenv("DICPATH", LUMETRA_DICTIONARIES, 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
