#pragma once

// One offscreen QApplication for the widget benchmarks, made on first use.

#include <QApplication>

#include <cstdlib>

namespace lumetra::bench {

inline void ensureApplication()
{
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "lumetra-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

} // namespace lumetra::bench
