#pragma once

// One process per user: the first launch listens on a local socket that only its user may open;
// a later launch hands its files to it and ends. The titles display and the phone server need a
// single owner, and the recovery folder a single writer.

#include <QObject>
#include <QStringList>

#include <map>
#include <optional>

class QSocketNotifier;

namespace lumetra {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The user's socket: in $XDG_RUNTIME_DIR when there is one, else named after the user id.
    static QString standardName();
    // A name without a folder is a socket in the system's temporary folder.
    explicit SingleInstance(QString name = standardName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when a running instance accepted the files (absolute paths; none = just a launch).
    bool handOver(const QStringList& files, int timeoutMs = 3000);
    // Starts answering later launches; false when another instance answers already or the socket
    // cannot be made (the app then runs alone).
    bool listen();
    bool isListening() const { return listening_ >= 0; }
    // The files a later launch's message line names (its absolute paths, in order); nothing when
    // the line is no such message.
    static std::optional<QStringList> filesOfMessage(const QByteArray& line);
    QString name() const { return name_; }

signals:
    // A later launch with its files (absolute paths; empty when it named none).
    void filesReceived(const QStringList& files);

private:
    // A later launch's connection: what it has sent so far.
    struct Launch {
        QSocketNotifier* readable = nullptr;
        QByteArray received;
    };
    void accept();
    void read(int descriptor);
    void drop(int descriptor);
    QString name_;
    QByteArray path_; // of the socket file
    int listening_ = -1;
    QSocketNotifier* incoming_ = nullptr;
    std::map<int, Launch> launches_;
};

} // namespace lumetra
