/*
 * Gives a test a session bus of its own and a secret store on it, so code that uses the desktop
 * keyring can run without the real one. The bus must be started first; a connection from it is
 * then passed to the service, which takes the well-known name and receives the calls sent to the
 * secrets path and below. Each call is recorded, then either held or answered from the items in
 * memory, at once or after a delay. The mode and the delays are public and read as calls arrive,
 * so a test can change them along the way.
 */
#pragma once

// A private session bus (a dbus-daemon of the test's own) and a
// stand-in Secret Service on it that keeps its items in memory and can be made to hang, answer
// late, or open a prompt that the operator dismisses.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QProcess>
#include <QTimer>

#include <map>
#include <vector>

namespace lumetra::testing {

// Owns the daemon process and the names of the connections made to it. Check started() before
// connecting: the address stays empty if the daemon could not be started or printed nothing in
// time.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        // The desktop's own session configuration: no service of this bus is started before the
        // test's stand-ins take their names.
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1"), QStringLiteral("--nopidfile")});
        if (!daemon_.waitForStarted(5000)) return;
        // The address comes a moment after the start, so this waits up to 5 seconds for output and
        // takes the first line that is not blank. If the wait fails, the loop ends with the
        // address empty.
        while (daemon_.canReadLine() || daemon_.waitForReadyRead(5000)) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
            if (!address_.isEmpty()) break;
        }
    }
    ~PrivateSessionBus()
    {
        // Qt keeps named connections in a table for the whole process, so they are taken out
        // before the daemon goes; otherwise they would remain there, tied to a dead bus.
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    bool started() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    // Different names give separate connections, so the service and the code under test can sit on
    // the bus as two clients. The name is noted for the destructor.
    QDBusConnection connect(const QString& name)
    {
        names_.push_back(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    std::vector<QString> names_;
};

class FakeSecretService : public QDBusVirtualObject {
public:
    enum class Mode {
        answer,        // answers every call
        silent,        // takes every call and answers none, as a stopped keyring does
        dismissPrompt, // there is no keyring yet, and the operator cancels the prompt that makes one
    };

    explicit FakeSecretService(QDBusConnection bus) : bus_(bus)
    {
        // Qt has to know this map type before the string maps of item attributes can be read out
        // of a message.
        qDBusRegisterMetaType<QMap<QString, QString>>();
        // SubPath brings calls for every path below this one to handleMessage, so sessions, items
        // and prompts need no objects of their own. The object is registered before the name is
        // taken, so a client that sees the name already finds it there.
        bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), this, QDBusConnection::SubPath);
        bus_.registerService(QStringLiteral("org.freedesktop.secrets"));
    }

    Mode mode = Mode::answer;
    int answerDelayMs = 0; // each answer comes this late
    int promptMs = 300;    // how long the operator takes to cancel the prompt
    std::map<QString, QByteArray> items; // account -> the value as sent (base64)
    std::vector<QString> calls;          // the methods called, in order
    int openPrompts = 0;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        // Recorded before the mode is looked at, so calls that get no answer are listed too.
        calls.push_back(message.member());
        if (mode == Mode::silent) {
            held_.push_back(message); // never answered
            // True tells Qt that the call is dealt with. With false, Qt would send an error reply
            // itself and the caller would not be left waiting.
            return true;
        }
        // The reply is worked out, and the items changed, when the call arrives; only the sending
        // is delayed. With a delay of 500, a CreateItem has stored its value half a second before
        // the caller hears of it.
        const QDBusMessage reply = answer(message);
        if (answerDelayMs > 0) {
            QDBusConnection bus = bus_;
            QTimer::singleShot(answerDelayMs, [bus, reply]() mutable { bus.send(reply); });
        } else {
            bus_.send(reply);
        }
        return true;
    }

private:
    static QString collection() { return QStringLiteral("/org/freedesktop/secrets/collection/login"); }
    // Wrapping keeps the type of the list, so an empty one still goes out as an array of object
    // paths, as the caller expects.
    static QVariant paths(const QList<QDBusObjectPath>& list) { return QVariant::fromValue(list); }

    // Chooses by method name alone and does not check the interface. The account doubles as the
    // last part of an item's path, which works only for names made of letters, digits and
    // underscores.
    QDBusMessage answer(const QDBusMessage& message)
    {
        const QString method = message.member();
        const QList<QVariant> args = message.arguments();
        QDBusMessage reply = message.createReply();
        if (method == QLatin1String("OpenSession")) {
            reply << QVariant::fromValue(QDBusVariant(QString()))
                  << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/session/s1")));
        } else if (method == QLatin1String("SearchItems")) {
            const auto attributes = qdbus_cast<QMap<QString, QString>>(args.value(0).value<QDBusArgument>());
            QList<QDBusObjectPath> found;
            // Only the "user" attribute decides. If "anna" is stored, the result is the collection
            // path followed by "/anna"; if not, the list is empty. The second list, for locked
            // items, is empty in either case.
            if (items.count(attributes.value(QStringLiteral("user"))))
                found << QDBusObjectPath(collection() + u'/' + attributes.value(QStringLiteral("user")));
            reply << paths(found) << paths({});
        } else if (method == QLatin1String("ReadAlias")) {
            // The path "/" is how the Secret Service says that there is no such object, which
            // leads the caller on to create a collection.
            reply << QVariant::fromValue(QDBusObjectPath(mode == Mode::dismissPrompt ? QStringLiteral("/") : collection()));
        } else if (method == QLatin1String("CreateCollection")) {
            // No collection is made yet: "/" stands in its place and the second path names the
            // prompt that the caller has to open next.
            reply << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))
                  << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/prompt/p1")));
        } else if (method == QLatin1String("Prompt")) {
            ++openPrompts;
            const QString path = message.path();
            QDBusConnection bus = bus_;
            // Prompt itself gets its empty reply without waiting for this. The outcome comes later
            // as a signal from the prompt's own path, and the leading true means dismissed.
            // openPrompts stays raised until then, 300 ms by default.
            QTimer::singleShot(promptMs, [this, bus, path]() mutable {
                --openPrompts;
                QDBusMessage completed =
                    QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.Secret.Prompt"), QStringLiteral("Completed"));
                completed << true << QVariant::fromValue(QDBusVariant(QString()));
                bus.send(completed);
            });
        } else if (method == QLatin1String("Unlock")) {
            // Reports everything it was asked about as unlocked, with "/" for no prompt needed.
            reply << args.value(0) << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
        } else if (method == QLatin1String("CreateItem")) {
            const auto properties = qdbus_cast<QVariantMap>(args.value(0).value<QDBusArgument>());
            // The attributes are a map nested in the properties, so they arrive still packed as a
            // QDBusArgument and need a second cast.
            const auto attributes = qdbus_cast<QMap<QString, QString>>(
                properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes")).value<QDBusArgument>());
            const QDBusArgument secret = args.value(1).value<QDBusArgument>();
            QDBusObjectPath session;
            QByteArray parameters, value;
            QString contentType;
            secret.beginStructure();
            // The fields must be read in the order they were sent. Only the value is kept, and it
            // replaces an earlier one for the same account.
            secret >> session >> parameters >> value >> contentType;
            secret.endStructure();
            const QString account = attributes.value(QStringLiteral("user"));
            items[account] = value;
            reply << QVariant::fromValue(QDBusObjectPath(collection() + u'/' + account))
                  << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
        } else if (method == QLatin1String("GetSecret")) {
            // The account is the last part of the path the call was sent to, the reverse of how
            // SearchItems and CreateItem build it.
            const QString account = message.path().section(u'/', -1);
            QDBusArgument secret;
            secret.beginStructure();
            // Packs the same four fields that CreateItem unpacks, with the caller's session
            // repeated, no parameters and a fixed content type.
            secret << args.value(0).value<QDBusObjectPath>() << QByteArray() << items[account] << QStringLiteral("text/plain");
            secret.endStructure();
            reply << QVariant::fromValue(secret);
        } else if (method == QLatin1String("Delete")) {
            // Deleting an account that is not stored leaves the items as they are and gets the
            // same reply.
            items.erase(message.path().section(u'/', -1));
            reply << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
        }
        // A method with no branch above gets an empty reply, not an error.
        return reply;
    }

    QDBusConnection bus_;
    std::vector<QDBusMessage> held_;
};

} // namespace lumetra::testing
