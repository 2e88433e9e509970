#include "PrivateFolders.h"
#include "tests/support/RealX.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace lumetra::testing {
namespace {
std::unique_ptr<RealX> server;
}
RealX& realX() { return *server; }
} // namespace lumetra::testing

// Tests of the operator's desk: a real X server (LUMETRA_REALX names which, see RealX.h) is started
// before the QApplication, which reaches it through Qt's xcb platform as the app does. Listing the
// tests needs no server.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    lumetra::testing::usePrivateFolders(home, LUMETRA_DICTIONARIES);
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (listing) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    using lumetra::testing::RealX;
    lumetra::testing::server = std::make_unique<RealX>(RealX::kindFromEnvironment());
    if (lumetra::testing::server->display().isEmpty()) {
        std::fprintf(stderr, "no X server (%s): %s\n", RealX::name(lumetra::testing::server->kind()),
                     qPrintable(lumetra::testing::server->error()));
        return 1;
    }
    ::setenv("DISPLAY", lumetra::testing::server->display().constData(), 1);
    // No session bus: with a display and no bus address, D-Bus would launch one through X from a
    // process forked while other threads hold locks, and the fork can hang there.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.filePath("no-session-bus")).toLocal8Bit().constData(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int code = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
    }
    lumetra::testing::server.reset();
    return code;
}
