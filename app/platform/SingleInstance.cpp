/*
 * Passes a list of files from one process to another over a Unix stream socket, as one line of
 * compact JSON answered by a short acknowledgement. handOver() is the blocking sender. On the
 * receiving side listen() binds the socket, and Qt's event loop then drives accept(), read() and
 * drop(). launches_ ties an open connection's descriptor to its notifier and the bytes received so
 * far, and drop() ends all three together before filesReceived is emitted.
 */
#include "app/platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace lumetra {
namespace {

// A launch names a few files; anything larger is not one of ours.
constexpr qint64 messageLimit = 1 << 20;
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");
// Launches waiting to be accepted.
constexpr int backlog = 8;

// Plain local sockets: the network library stays out of every start.
bool addressOf(const QByteArray& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The size must stay below that of sun_path: with Linux's 108 bytes a path of 107 still fits,
    // and the zeroes set above end it. A longer path is refused, since cutting it would name
    // another socket.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits until the descriptor is ready for `events`, at most until `deadline`.
bool waitFor(int descriptor, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Worked out anew in each round, so signals that interrupt poll() do not lengthen the
        // wait. A remainder of 0 ms still polls once without blocking.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return false;
        pollfd entry{descriptor, events, 0};
        const int ready = ::poll(&entry, 1, int(left.count()));
        // Errors and hang-ups count as ready too; the caller's next socket call reports them.
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// A connected descriptor to whoever listens at `path`; -1 when nobody answers in time.
int connectTo(const QByteArray& path, std::chrono::steady_clock::time_point deadline)
{
    sockaddr_un address;
    if (!addressOf(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (errno == EAGAIN || errno == EINPROGRESS) {
        // A full backlog: the listener may still take it.
        int error = 0;
        socklen_t length = sizeof error;
        if (waitFor(fd, POLLOUT, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return fd;
    }
    ::close(fd);
    return -1;
}

// Closes its descriptor on the early returns of the functions that use it; the -1 of a failed
// connectTo() is left alone. It must not be copied, or the same number would be closed twice.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

QString SingleInstance::standardName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) return runtime + QStringLiteral("/lumetra.socket");
    // User id 1000 gives "lumetra-1000", which the constructor places in the temporary folder; the
    // id keeps users sharing that folder apart.
    return QStringLiteral("lumetra-%1").arg(::getuid());
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name))
{
    const QString path = QDir::isAbsolutePath(name_) ? name_ : QDir(QDir::tempPath()).filePath(name_);
    path_ = QFile::encodeName(path);
}

SingleInstance::~SingleInstance()
{
    for (auto& [descriptor, launch] : launches_) ::close(descriptor);
    // An instance that does not listen leaves the socket file alone, since it may belong to the
    // running one.
    if (listening_ >= 0) {
        ::close(listening_);
        ::unlink(path_.constData());
    }
}

bool SingleInstance::handOver(const QStringList& files, int timeoutMs)
{
    // One deadline covers connecting, sending and waiting for the reply, so the stages together
    // share timeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const Descriptor socket{connectTo(path_, deadline)};
    if (socket.fd < 0) return false;
    QJsonArray list;
    for (const QString& file : files) list.append(file);
    // Compact JSON escapes a line break inside a file name, so the newline added here is the sole
    // one and marks the end. No files gives "[]" and a newline, which is still a valid message.
    const QByteArray message = QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n';
    for (qsizetype sent = 0; sent < message.size();) {
        // May take just part of the message, hence the running offset. MSG_NOSIGNAL turns a peer
        // that closed into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(socket.fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) sent += n;
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN && waitFor(socket.fd, POLLOUT, deadline)) continue;
        else return false;
    }
    // Whoever answers is read no further than our acknowledgement's length: a peer that streams
    // without end is not ours.
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (reply.size() >= acknowledgement.size()) return false;
        char buffer[8];
        const ssize_t n = ::recv(socket.fd, buffer, size_t(acknowledgement.size() - reply.size()), 0);
        // A return of 0 means the peer closed without acknowledging, as read() does with a message
        // it rejects, and ends in false.
        if (n > 0) reply.append(buffer, n);
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN && waitFor(socket.fd, POLLIN, deadline)) continue;
        else return false;
    }
    return reply == acknowledgement;
}

bool SingleInstance::listen()
{
    if (listening_ >= 0) return true;
    // A socket file in the way is replaced, so first make sure nobody answers there.
    {
        // If an instance does answer, it sees this probe as a connection that closes without a
        // line, and its read() drops it without a signal.
        const Descriptor probe{connectTo(path_, std::chrono::steady_clock::now() + std::chrono::seconds(1))};
        if (probe.fd >= 0) return false;
    }
    sockaddr_un address;
    if (!addressOf(path_, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The file is made with the socket's own mode: only the user may connect, from the start.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const auto bindAndListen = [&] {
        return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, backlog) == 0;
    };
    // Binding is tried before anything is unlinked; a failed bind leaves the descriptor unbound,
    // so the second attempt can use it again.
    bool bound = bindAndListen();
    if (!bound && errno == EADDRINUSE) {
        // A socket file left by a process that ended without closing it.
        ::unlink(path_.constData());
        bound = bindAndListen();
    }
    if (!bound) {
        ::close(fd);
        return false;
    }
    ::chmod(path_.constData(), S_IRUSR | S_IWUSR);
    listening_ = fd;
    incoming_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(incoming_, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

std::optional<QStringList> SingleInstance::filesOfMessage(const QByteArray& line)
{
    const QJsonDocument message = QJsonDocument::fromJson(line);
    if (!message.isArray()) return std::nullopt;
    QStringList files;
    // Entries that are not absolute paths are skipped without rejecting the rest: ["/a/x.txt", 5,
    // "b.txt"] yields "/a/x.txt" alone. An empty list is a launch without files, unlike nullopt.
    for (const auto& value : message.array()) {
        if (value.isString() && QDir::isAbsolutePath(value.toString())) files << value.toString();
    }
    return files;
}

void SingleInstance::accept()
{
    // One activation can stand for several waiting connections, so they are taken until accept4()
    // has no more.
    for (;;) {
        const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        Launch& launch = launches_[fd];
        launch.readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        // Captures the number and not the Launch, whose entry drop() erases; read() looks it up
        // again.
        connect(launch.readable, &QSocketNotifier::activated, this, [this, fd] { read(fd); });
    }
}

void SingleInstance::read(int descriptor)
{
    const auto found = launches_.find(descriptor);
    if (found == launches_.end()) return;
    Launch& launch = found->second;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (n > 0) {
            launch.received.append(buffer, n);
            // Checked after each piece, so the buffer passes the limit by at most one 4096-byte
            // read.
            if (launch.received.size() > messageLimit) return drop(descriptor);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && !launch.received.contains('\n')) return; // more to come
        // Reached with a whole line, at the end of the stream or on an error; the search for the
        // newline below tells whether a message arrived.
        break;
    }
    const qsizetype end = launch.received.indexOf('\n');
    if (end < 0) return drop(descriptor); // ended before its message did
    const std::optional<QStringList> files = filesOfMessage(launch.received.left(end + 1));
    if (files) ::send(descriptor, acknowledgement.constData(), size_t(acknowledgement.size()), MSG_NOSIGNAL);
    // Dropped before the signal, so a slot that runs the event loop cannot get this connection
    // read again. `launch` dangles from here on; `files` is a separate copy.
    drop(descriptor);
    if (files) emit filesReceived(*files);
}

void SingleInstance::drop(int descriptor)
{
    const auto found = launches_.find(descriptor);
    if (found == launches_.end()) return;
    // Disabled before the close, so the notifier does not watch a number the system may reuse.
    // Deletion is deferred because read() calls this from within the notifier's own signal.
    found->second.readable->setEnabled(false);
    found->second.readable->deleteLater();
    ::close(descriptor);
    launches_.erase(found);
}

} // namespace lumetra
