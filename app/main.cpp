#include "app/updates/BuildSettings.h"
#include "app/window/CommandLine.h"
#include "app/window/LumetraApp.h"

#include <QApplication>

#include <cstdio>

#include <malloc.h>

int main(int argc, char* argv[])
{
    // One heap for every thread: what the import's workers free is used again by the window that
    // takes their results, instead of staying with each worker's own heap for the rest of the run.
    // Nothing calls malloc_trim: it holds the heap's lock, which the GUI thread needs, for tens of
    // milliseconds on a large fragmented heap, and a GO in another window would wait for it.
    ::mallopt(M_ARENA_MAX, 1);
    // Read before the application exists: --version and --help need no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const lumetra::CommandLine line = lumetra::parseCommandLine(arguments);
    switch (line.action) {
    case lumetra::CommandLine::Action::version:
        std::fputs(lumetra::versionText(lumetra::buildSettings::version()).toLocal8Bit().constData(), stdout);
        return 0;
    case lumetra::CommandLine::Action::help:
        std::fputs(lumetra::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case lumetra::CommandLine::Action::error:
        std::fputs((line.error + u'\n').toLocal8Bit().constData(), stderr);
        return 2;
    case lumetra::CommandLine::Action::run:
        break;
    }
    // Qt sees no argument of the command line: every one was read above, and a file named like one
    // of Qt's own options stays a file.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumetra"));
    QApplication::setOrganizationName(QStringLiteral("Lumetra"));
    QApplication::setApplicationVersion(lumetra::buildSettings::version());
    QApplication::setDesktopFileName(QStringLiteral("lumetra"));
    return lumetra::LumetraApp::main(line);
}
