#pragma once

// The command line of the lumetra program, read before anything needs a display: a technician may
// ask it for its version or its help over a terminal without one.

#include <QString>
#include <QStringList>

namespace lumetra {

struct CommandLine {
    enum class Action { run, version, help, error };
    Action action = Action::run;
    QStringList files;       // as given; after "--" a name may start with "-"
    bool checkStart = false; // quit once the first window is shown (installation checks)
    QString error;           // when action is error: what to tell, one line
};

// `arguments` without the program's name.
CommandLine parseCommandLine(const QStringList& arguments);
// The texts --version and --help print.
QString versionText(const QString& version);
QString helpText();

} // namespace lumetra
