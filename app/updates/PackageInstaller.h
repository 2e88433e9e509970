#pragma once

// Hands a downloaded, proven package to the desktop's software installer and says whether one took
// it. The front ends tried are those of Debian's desktops: GNOME Software (the default desktop's)
// and Plasma Discover, each given the file as a local package. One that is not on the machine is
// skipped; one that fails to start or exits with an error passes the package to the next. Each is
// waited for without blocking: the answer comes once a front end has exited (at once when it is
// already running and takes the file over, when its window closes otherwise).
//
// A front end still open when Lumetra quits is left running: the operator may well quit to let the
// update replace it.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace lumetra {

struct InstallerCommand {
    QString program; // looked up on PATH
    QStringList arguments;
};

// The front ends tried for `package`, in order.
std::vector<InstallerCommand> installerCommands(const QString& package);

// Starts the first front end found; `taken` follows on the calling thread's event loop, with true
// when one exited without error, false when none is on the machine or every one failed.
void handOverPackage(const QString& package, std::function<void(bool taken)> taken);

// The command that installs `package` by hand, its path quoted for a shell where it needs it.
QString manualInstallCommand(const QString& package);

} // namespace lumetra
