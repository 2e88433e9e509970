/*
 * Offers the package to one installer after another, moving on only when the current one has
 * failed. An attempt returns once a process is launched; that process's signal handlers then
 * report success or resume the search at the next index. Nothing is stored between calls, as the
 * list, position and callback travel in the handlers.
 */
#include "app/updates/PackageInstaller.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace lumetra {
namespace {

// The list is shared because the handlers still read it after the caller has returned.
void tryFrom(std::shared_ptr<const std::vector<InstallerCommand>> commands, size_t index,
             std::function<void(bool)> taken)
{
    for (; index < commands->size(); ++index) {
        const InstallerCommand& command = (*commands)[index];
        const QString program = QStandardPaths::findExecutable(command.program);
        if (program.isEmpty()) continue;
        // No parent: nothing stops the installer when Lumetra quits.
        auto* process = new QProcess;
        process->setProgram(program);
        process->setArguments(command.arguments);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, process,
                         [process, commands, index, taken](int code, QProcess::ExitStatus status) {
                             // Deferred, because the process is still emitting this signal.
                             process->deleteLater();
                             if (status == QProcess::NormalExit && code == 0) return taken(true);
                             tryFrom(commands, index + 1, taken);
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, commands, index, taken](QProcess::ProcessError error) {
                             // A crash ends in `finished` as well; only a failed start ends here.
                             if (error != QProcess::FailedToStart) return;
                             // No `finished` follows a failed start, so the process has to be
                             // freed here too.
                             process->deleteLater();
                             tryFrom(commands, index + 1, taken);
                         });
        process->start();
        return;
    }
    // No candidate is left. The timer keeps the answer from arriving inside handOverPackage's own
    // call, even when no program was found.
    QTimer::singleShot(0, [taken] { taken(false); });
}

} // namespace

std::vector<InstallerCommand> installerCommands(const QString& package)
{
    return {
        {QStringLiteral("gnome-software"), {QStringLiteral("--local-filename=") + package}},
        {QStringLiteral("plasma-discover"), {QStringLiteral("--local-filename"), package}},
    };
}

void handOverPackage(const QString& package, std::function<void(bool taken)> taken)
{
    tryFrom(std::make_shared<const std::vector<InstallerCommand>>(installerCommands(package)), 0, std::move(taken));
}

QString manualInstallCommand(const QString& package)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+~-]+$"));
    QString path = package;
    // apt takes a file only by a path with a slash in it.
    if (!path.contains(u'/')) path.prepend(QStringLiteral("./"));
    // Inside single quotes only a quote needs care: it closes the string, adds an escaped quote
    // and reopens it, so /tmp/it's.deb becomes '/tmp/it'\''s.deb'.
    if (!plain.match(path).hasMatch())
        path = u'\'' + path.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return QStringLiteral("sudo apt install ") + path;
}

} // namespace lumetra
