#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace lumetra::testing {

// The user's preferences, recovery copies and instance socket are never touched by a test run: it
// gets folders of its own under `home`, and the spell check reads the fixture dictionaries.
inline void usePrivateFolders(const QTemporaryDir& home, const char* dictionaries)
{
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QByteArray folder = (home.path() + u'/' + QString::fromLatin1(name)).toLocal8Bit();
        QDir().mkpath(QString::fromLocal8Bit(folder));
        QFile::setPermissions(QString::fromLocal8Bit(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ::setenv(name, folder.constData(), 1);
    }
    ::setenv("DICPATH", dictionaries, 1);
}

} // namespace lumetra::testing
