/*
 * Sorts the arguments into files, flags and one action in a single pass, and builds the texts for
 * --version and --help. Nothing is printed or opened here: the caller acts on the returned
 * CommandLine.
 */
#include "app/window/CommandLine.h"

#include <QCoreApplication>

namespace lumetra {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("CommandLine", text); }

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    bool options = true;
    for (const QString& argument : arguments) {
        // A lone "-" counts as an option here and ends as an unknown one. After "--" everything is
        // a file, even a second "--" or "--help".
        if (!options || !argument.startsWith(u'-')) {
            line.files << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            options = false;
        } else if (argument == QLatin1String("--version")) {
            // Help outranks version in either order: "--version --help" and "--help --version"
            // both end as help.
            if (line.action == CommandLine::Action::run) line.action = CommandLine::Action::version;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            if (line.action == CommandLine::Action::run || line.action == CommandLine::Action::version)
                line.action = CommandLine::Action::help;
        } else if (argument == QLatin1String("--check-start")) {
            line.checkStart = true;
        } else {
            // Neither a file nor a known option: say so rather than open a window.
            line.action = CommandLine::Action::error;
            //: The command line named an option lumetra does not know; %1 is it
            line.error = tr("lumetra: unknown option “%1” (lumetra --help lists the options)").arg(argument);
            // The first unknown option ends the reading and overrides an earlier --help or
            // --version: "--help -x a.txt" gives the error for -x, and a.txt is never added to
            // files.
            return line;
        }
    }
    return line;
}

// Not translated, unlike the help, so its wording is the same in every language.
QString versionText(const QString& version) { return QStringLiteral("Lumetra ") + version + u'\n'; }

QString helpText()
{
    //: The text of lumetra --help
    return tr("Usage: lumetra [OPTION]... [FILE]...\n"
              "Prepare and run surtitles for the theatre.\n"
              "\n"
              "Opens each FILE: a Lumetra project, or a script to import (Fountain, plain text,\n"
              "Word, RTF, OpenDocument or PDF). Without one, opens a new project.\n"
              "\n"
              "  --help         show this help and quit\n"
              "  --version      show the version and quit\n"
              "  --check-start  quit once the first window is shown (checks an installation)\n"
              "  --             the names that follow are files, even those starting with \"-\"\n");
}

} // namespace lumetra
