/*
 * Stores, reads and removes keys in the desktop's keyring over D-Bus without blocking. Each
 * operation of KeyringSecretStore creates a KeyringCall, which carries the chain of calls from one
 * answer to the next, runs the service's prompts and reports the outcome once. Reading and writing
 * open a session before anything else, because secrets are passed within one. The store counts
 * open prompts across its calls and signals when the first opens and the last closes. Failures are
 * sorted into kinds, for which two functions word the messages. MemorySecretStore does the same
 * work on a map and answers at once.
 */
#include "app/translation/SecretStore.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMap>

#include <memory>

namespace lumetra {

// The Secret Service's secret: (session, parameters, value, content type).
struct DBusSecret {
    // The order of the fields is the order on the wire, with the D-Bus signature (oayays).
    QDBusObjectPath session;
    // Left empty when writing, as a plain session has no parameters for encryption.
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};
using DBusStringMap = QMap<QString, QString>;

QDBusArgument& operator<<(QDBusArgument& argument, const DBusSecret& secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

// Must take the fields in the same order as the operator above writes them; otherwise the types no
// longer fit the structure.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusSecret& secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace lumetra

// Has to stand outside the namespace, and before the first use of the type in a QVariant.
Q_DECLARE_METATYPE(lumetra::DBusSecret)

namespace lumetra {
namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// D-Bus has no null object path, so the Secret Service answers "/" where there is no object. The
// same constant is used to test prompts, collections and sessions.
const QString noPrompt = QStringLiteral("/");

// Qt can only marshal these types after registration, so the store's constructor calls this before
// a message can be sent. The static makes it happen once, however many stores there are.
void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusSecret>();
        qDBusRegisterMetaType<DBusStringMap>();
        return true;
    }();
    (void)registered;
}

KeyringFailure failureOf(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected: return {KeyringFailure::Kind::noKeyring, error.message()};
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut: return {KeyringFailure::Kind::noAnswer, error.message()};
    case QDBusError::AccessDenied: return {KeyringFailure::Kind::refused, error.message()};
    default: break;
    }
    // Errors that Qt has no type for can be told apart only by name, hence this second round after
    // the switch.
    if (error.name() == QLatin1String("org.freedesktop.Secret.Error.IsLocked"))
        return {KeyringFailure::Kind::refused, error.message()};
    // The bus gives such names, for example "org.freedesktop.DBus.Error.Spawn.ExecFailed", when it
    // could not start the service, which to the operator is the same as no keyring.
    if (error.name().startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn")))
        return {KeyringFailure::Kind::noKeyring, error.message()};
    return {KeyringFailure::Kind::other, error.message()};
}

// A list of paths may arrive still packed in a QDBusArgument or already as a list. A missing
// argument is an invalid QVariant and gives an empty list.
QList<QDBusObjectPath> pathsOf(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    return value.value<QList<QDBusObjectPath>>();
}

// These three attributes are what an item is found by. Searching and writing both use them, so a
// change here would leave keys stored earlier out of reach.
DBusStringMap attributesOf(const QString& service, const QString& account)
{
    return {{QStringLiteral("user"), account}, {QStringLiteral("server"), service}, {QStringLiteral("type"), QStringLiteral("base64")}};
}

} // namespace

// One exchange with the Secret Service: a chain of calls, each answered later, and the prompts
// the service opens. It ends once, through `fail` or the caller's own last step.
class KeyringCall : public QObject {
    Q_OBJECT
public:
    KeyringCall(KeyringSecretStore& store, std::function<void(std::optional<KeyringFailure>)> ended)
        : QObject(&store), store_(store), ended_(std::move(ended))
    {
        // Owned by the store: a call still waiting when the store goes ends with it, unanswered.
        auto* watcher =
            new QDBusServiceWatcher(secretsName, store_.bus(), QDBusServiceWatcher::WatchForUnregistration, this);
        // A service that goes away ends what waits for it, its prompt included.
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { fail({KeyringFailure::Kind::noKeyring, {}}); });
    }

    using Reply = std::function<void(const QList<QVariant>& arguments)>;

    // Sends one method call and passes the arguments of its answer to reply; an error answer ends
    // the whole exchange instead. The steps therefore contain no error handling of their own.
    void call(const QString& path, const QString& interface, const QString& method, const QList<QVariant>& arguments,
              Reply reply)
    {
        if (ended()) return;
        // This fails at once, so the caller's callback can run before read, write or remove has
        // returned.
        if (!store_.bus().isConnected()) return fail({KeyringFailure::Kind::noKeyring, {}});
        QDBusMessage message = QDBusMessage::createMethodCall(secretsName, path, interface, method);
        message.setArguments(arguments);
        auto* watcher = new QDBusPendingCallWatcher(store_.bus().asyncCall(message, store_.timeoutMs_), this);
        // The call itself is the connection's context object, so once it is destroyed the lambda
        // no longer runs.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, reply = std::move(reply)] {
            watcher->deleteLater();
            // An answer can still arrive after the exchange has ended, for instance when the
            // service left the bus in the meantime; it is dropped.
            if (ended()) return;
            const QDBusMessage answer = watcher->reply();
            if (answer.type() == QDBusMessage::ErrorMessage) return fail(failureOf(QDBusError(answer)));
            reply(answer.arguments());
        });
    }

    // Runs the prompt unless there is none; `next` gets its result. A dismissed prompt ends the call.
    void prompt(const QDBusObjectPath& path, std::function<void(const QVariant& result)> next)
    {
        if (ended()) return;
        // The next step then runs at once with an invalid QVariant, so a step that uses the result
        // must cope with an empty one.
        if (path.path() == noPrompt || path.path().isEmpty()) return next({});
        // The step and the signal connection are in place before Prompt is called, so a quick
        // Completed signal cannot be missed.
        promptNext_ = std::move(next);
        promptPath_ = path.path();
        if (!store_.bus().connect(secretsName, promptPath_, promptInterface, QStringLiteral("Completed"), this,
                                  SLOT(promptCompleted(bool, QDBusVariant))))
            return fail({KeyringFailure::Kind::other, store_.bus().lastError().message()});
        // Set before the call, because the call can fail on the spot and end() must then find the
        // prompt open to count it closed again.
        prompting(true);
        // The answer to Prompt only says that it was started; the outcome comes with the Completed
        // signal. The timeout therefore covers the answer and not the time that the operator takes
        // to type a password.
        call(promptPath_, promptInterface, QStringLiteral("Prompt"), {QString()}, [](const QList<QVariant>&) {});
    }

    void fail(const KeyringFailure& failure) { end(failure); }
    void succeed() { end(std::nullopt); }
    // The emptied callback is the mark of the end; there is no separate flag that could disagree
    // with it.
    bool ended() const { return !ended_; }

    // Stays empty until openSession has its answer. remove() opens no session, so there is none to
    // close at its end.
    QDBusObjectPath session;

private slots:
    void promptCompleted(bool dismissed, const QDBusVariant& result)
    {
        if (ended() || !promptNext_) return;
        // Disconnected after each prompt, because one exchange can go through several, as when
        // items are deleted one by one.
        store_.bus().disconnect(secretsName, promptPath_, promptInterface, QStringLiteral("Completed"), this,
                                SLOT(promptCompleted(bool, QDBusVariant)));
        prompting(false);
        if (dismissed) return fail({KeyringFailure::Kind::dismissed, {}});
        // Taken out before it runs: the step may open the next prompt and store its own
        // continuation in promptNext_, which clearing it afterwards would wipe.
        auto next = std::exchange(promptNext_, nullptr);
        next(result.variant());
    }

private:
    // Tells the store only about changes, so that each opening is matched by one closing, although
    // both promptCompleted and end() report the close.
    void prompting(bool open)
    {
        if (open == prompting_) return;
        prompting_ = open;
        if (open) store_.promptOpened();
        else store_.promptClosed();
    }

    // The one way out for success and failure. The first to arrive wins, and later ones return at
    // the check, so the caller's callback runs once.
    void end(std::optional<KeyringFailure> failure)
    {
        if (ended()) return;
        prompting(false);
        // Emptied before anything else can run, so ended() is already true for whatever the
        // callback sets off.
        auto ended = std::exchange(ended_, nullptr);
        if (!session.path().isEmpty() && session.path() != noPrompt && store_.bus().isConnected()) {
            QDBusMessage close = QDBusMessage::createMethodCall(secretsName, session.path(),
                                                                QStringLiteral("org.freedesktop.Secret.Session"),
                                                                QStringLiteral("Close"));
            // A service that has gone must not be started again just to close a session that went
            // with it.
            close.setAutoStartService(false);
            // The answer is not awaited: the outcome is settled and does not depend on it.
            store_.bus().asyncCall(close, store_.timeoutMs_);
        }
        // Deleted later and not here, because end() is often reached from one of this object's own
        // methods or lambdas, which still have to return.
        deleteLater();
        ended(std::move(failure));
    }

    KeyringSecretStore& store_;
    std::function<void(std::optional<KeyringFailure>)> ended_;
    // The step that waits for the open prompt; promptCompleted ignores a signal when it is empty.
    std::function<void(const QVariant&)> promptNext_;
    QString promptPath_;
    bool prompting_ = false;
};

// Counts across the store's calls and signals only the change from none to one. Two overlapping
// prompts take the count through 1, 2, 1, 0, with one signal at the first step and one at the
// last.
void SecretStore::promptOpened()
{
    if (++prompts_ == 1) emit promptingChanged();
}

void SecretStore::promptClosed()
{
    if (--prompts_ == 0) emit promptingChanged();
}

QString noKeyringMessage() { return keyringFailureMessage({KeyringFailure::Kind::noKeyring, {}}, KeyringAction::store); }

// The kind picks the sentence and the action its form for storing or removing. Only the last kind
// shows the detail, the keyring's own words; the others have fixed texts.
QString keyringFailureMessage(const KeyringFailure& failure, KeyringAction action)
{
    const bool store = action == KeyringAction::store;
    switch (failure.kind) {
    case KeyringFailure::Kind::noKeyring:
        return store
                   //: A key could not be stored because no keyring service answers
                   ? QCoreApplication::translate("SecretStore",
                                                 "No keyring is running (Secret Service): the key was not stored. Start "
                                                 "your desktop's keyring and try again.")
                   //: A key could not be removed because no keyring service answers
                   : QCoreApplication::translate("SecretStore",
                                                 "No keyring is running (Secret Service): the key was not removed. Start "
                                                 "your desktop's keyring and try again.");
    case KeyringFailure::Kind::noAnswer:
        return store
                   //: The keyring is there but did not answer in time
                   ? QCoreApplication::translate("SecretStore",
                                                 "The keyring did not answer (Secret Service): the key was not stored. "
                                                 "Try again once it answers.")
                   : QCoreApplication::translate("SecretStore",
                                                 "The keyring did not answer (Secret Service): the key was not removed. "
                                                 "Try again once it answers.");
    case KeyringFailure::Kind::refused:
        return store
                   //: A key could not be stored: the keyring refused access
                   ? QCoreApplication::translate("SecretStore", "The keyring refused access: the key was not stored.")
                   : QCoreApplication::translate("SecretStore", "The keyring refused access: the key was not removed.");
    case KeyringFailure::Kind::dismissed:
        return store
                   //: The operator cancelled the keyring's own password prompt
                   ? QCoreApplication::translate("SecretStore",
                                                 "The keyring's password prompt was cancelled: the key was not stored.")
                   : QCoreApplication::translate("SecretStore",
                                                 "The keyring's password prompt was cancelled: the key was not removed.");
    case KeyringFailure::Kind::other: break;
    }
    return store
               //: The keyring failed for another reason; %1 is its own message
               ? QCoreApplication::translate("SecretStore", "The keyring could not store the key: %1").arg(failure.detail)
               : QCoreApplication::translate("SecretStore", "The keyring could not remove the key: %1").arg(failure.detail);
}

QString keyringReadFailureMessage(const KeyringFailure& failure, const QString& serviceName)
{
    switch (failure.kind) {
    case KeyringFailure::Kind::noKeyring:
        //: The key of a web service (%1, "DeepL") cannot be read because no keyring is running
        return QCoreApplication::translate("SecretStore",
                                           "No keyring is running (Secret Service), so the key for %1 cannot be read. "
                                           "Start your desktop's keyring and try again.")
            .arg(serviceName);
    case KeyringFailure::Kind::noAnswer:
        //: The keyring did not answer when the key of %1 was read
        return QCoreApplication::translate("SecretStore",
                                           "The keyring did not answer (Secret Service), so the key for %1 could not "
                                           "be read.")
            .arg(serviceName);
    case KeyringFailure::Kind::refused:
        return QCoreApplication::translate("SecretStore", "The keyring refused access to the key for %1.").arg(serviceName);
    case KeyringFailure::Kind::dismissed:
        return QCoreApplication::translate("SecretStore",
                                           "The keyring's password prompt was cancelled, so the key for %1 was not read.")
            .arg(serviceName);
    // Both values go in with a single arg() call. In two calls, a "%2" inside the first value
    // would be taken for a placeholder and filled by the second.
    case KeyringFailure::Kind::other: break;
    }
    //: %1 is the service ("DeepL"), %2 the keyring's own message
    return QCoreApplication::translate("SecretStore", "The keyring could not read the key for %1: %2")
        .arg(serviceName, failure.detail);
}

KeyringSecretStore::KeyringSecretStore(std::optional<QDBusConnection> bus, int answerTimeoutMs)
    : bus_(std::move(bus)), timeoutMs_(answerTimeoutMs)
{
    registerTypes();
}

QDBusConnection& KeyringSecretStore::bus()
{
    // Without a bus given to the constructor, the session bus is connected on first use, not when
    // the store is created.
    if (!bus_) bus_ = QDBusConnection::sessionBus();
    return *bus_;
}

namespace {

// Opens a plain session (the secret travels on the private session bus, as the service allows).
void openSession(KeyringCall* call, std::function<void()> next)
{
    // The "plain" algorithm takes an empty string as its input. The answer is (output, session),
    // hence index 1 below.
    call->call(servicePath, serviceInterface, QStringLiteral("OpenSession"),
               {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))},
               [call, next = std::move(next)](const QList<QVariant>& answer) {
                   call->session = answer.value(1).value<QDBusObjectPath>();
                   next();
               });
}

// The items of (service, account), unlocked (with the service's prompt when it asks); `next` gets them.
void findItems(KeyringCall* call, const QString& service, const QString& account,
               std::function<void(QList<QDBusObjectPath>)> next)
{
    call->call(servicePath, serviceInterface, QStringLiteral("SearchItems"),
               {QVariant::fromValue(attributesOf(service, account))},
               [call, next = std::move(next)](const QList<QVariant>& answer) {
                   // SearchItems answers with two lists, the unlocked items and the locked ones.
                   QList<QDBusObjectPath> unlocked = pathsOf(answer.value(0));
                   const QList<QDBusObjectPath> locked = pathsOf(answer.value(1));
                   if (locked.isEmpty()) return next(unlocked);
                   call->call(servicePath, serviceInterface, QStringLiteral("Unlock"), {QVariant::fromValue(locked)},
                              [call, next, unlocked, locked](const QList<QVariant>& reply) {
                                  // Unlock answers with (unlocked, prompt), and only the prompt is
                                  // used. Items that were open from the start stay in front, so
                                  // read(), which takes the first, prefers one of them.
                                  call->prompt(reply.value(1).value<QDBusObjectPath>(),
                                               [next, unlocked, locked](const QVariant&) { next(unlocked + locked); });
                              });
               });
}

} // namespace

void KeyringSecretStore::read(const QString& service, const QString& account, ReadDone done)
{
    // Shared between the last step, which fills it, and the end callback, which hands it on. It
    // stays empty when no item is found or the value does not decode.
    auto result = std::make_shared<std::optional<QByteArray>>();
    auto* call = new KeyringCall(*this, [done = std::move(done), result](std::optional<KeyringFailure> failure) {
        done(failure ? std::nullopt : *result, std::move(failure));
    });
    openSession(call, [call, service, account, result] {
        findItems(call, service, account, [call, result](const QList<QDBusObjectPath>& items) {
            // No item is a success without a value, so the caller can tell "no key stored" from a
            // keyring that failed.
            if (items.isEmpty()) return call->succeed();
            call->call(items.first().path(), itemInterface, QStringLiteral("GetSecret"),
                       {QVariant::fromValue(call->session)}, [call, result](const QList<QVariant>& answer) {
                           const DBusSecret secret = qdbus_cast<DBusSecret>(answer.value(0).value<QDBusArgument>());
                           const auto decoded =
                               QByteArray::fromBase64Encoding(secret.value, QByteArray::AbortOnBase64DecodingErrors);
                           // A value that is not ours to read counts as no key.
                           if (decoded) *result = *decoded;
                           call->succeed();
                       });
        });
    });
}

void KeyringSecretStore::write(const QString& service, const QString& account, const QByteArray& secret, Done done)
{
    auto* call = new KeyringCall(*this, std::move(done));
    // The last part of the writing, kept in one lambda because it is reached in three ways: with
    // the existing default collection, with one made at once, and with one made after a prompt.
    const auto create = [call, service, account, secret](const QDBusObjectPath& collection) {
        call->call(servicePath, serviceInterface, QStringLiteral("Unlock"),
                   {QVariant::fromValue(QList<QDBusObjectPath>{collection})},
                   [call, service, account, secret, collection](const QList<QVariant>& unlocked) {
                       // An item can be created only in an unlocked collection, so CreateItem
                       // waits for this prompt. When the collection is already open there is no
                       // prompt and the step follows directly.
                       call->prompt(unlocked.value(1).value<QDBusObjectPath>(), [=](const QVariant&) {
                           DBusStringMap attributes = attributesOf(service, account);
                           attributes.insert(QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain"));
                           const QVariantMap properties{
                               {QStringLiteral("org.freedesktop.Secret.Item.Label"),
                                QStringLiteral("%1 (%2)").arg(account, service)},
                               {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes)}};
                           // Encoded as base64 to agree with the "type" attribute and with read(),
                           // which takes a value that does not decode for no key.
                           const DBusSecret value{call->session, {}, secret.toBase64(), QStringLiteral("text/plain")};
                           // The final true asks the service to replace an item with the same
                           // attributes, so storing a key again overwrites it and does not add a
                           // second one.
                           call->call(collection.path(), collectionInterface, QStringLiteral("CreateItem"),
                                      {properties, QVariant::fromValue(value), true}, [call](const QList<QVariant>& made) {
                                          call->prompt(made.value(1).value<QDBusObjectPath>(),
                                                       [call](const QVariant&) { call->succeed(); });
                                      });
                       });
                   });
    };
    openSession(call, [call, create] {
        call->call(servicePath, serviceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")},
                   [call, create](const QList<QVariant>& answer) {
                       // ReadAlias gives "/" when no collection bears the alias "default".
                       const auto collection = answer.value(0).value<QDBusObjectPath>();
                       if (collection.path() != noPrompt && !collection.path().isEmpty()) return create(collection);
                       // No keyring yet: the service makes one, asking the operator for its password.
                       const QVariantMap properties{
                           {QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("Default keyring")}};
                       // Making it under the alias "default" lets the next write find it through
                       // ReadAlias.
                       call->call(servicePath, serviceInterface, QStringLiteral("CreateCollection"),
                                  {properties, QStringLiteral("default")}, [call, create](const QList<QVariant>& made) {
                                      const auto path = made.value(0).value<QDBusObjectPath>();
                                      if (path.path() != noPrompt && !path.path().isEmpty()) return create(path);
                                      // While the service has to ask first, CreateCollection
                                      // returns "/" with a prompt, and the path of the new
                                      // collection comes as the prompt's result.
                                      call->prompt(made.value(1).value<QDBusObjectPath>(), [call, create](const QVariant& result) {
                                          const auto prompted = result.value<QDBusObjectPath>();
                                          // Also reached when the service gave neither a
                                          // collection nor a prompt, since prompt() then passes on
                                          // an empty result.
                                          if (prompted.path().isEmpty() || prompted.path() == noPrompt)
                                              return call->fail({KeyringFailure::Kind::other, QStringLiteral("no keyring was made")});
                                          create(prompted);
                                      });
                                  });
                   });
    });
}

namespace {

// Deletes the items one after another, each with its prompt when the service asks.
void deleteItems(KeyringCall* call, QList<QDBusObjectPath> items)
{
    // The end of the recursion, and also the answer when nothing was found: removing a key that is
    // not stored succeeds.
    if (items.isEmpty()) return call->succeed();
    const QString item = items.takeFirst().path();
    // Each round passes on the shortened list: [a, b] deletes a, then calls itself with [b], then
    // with []. An error or a dismissed prompt stops the chain, with the earlier items already
    // deleted.
    call->call(item, itemInterface, QStringLiteral("Delete"), {}, [call, items](const QList<QVariant>& answer) {
        call->prompt(answer.value(0).value<QDBusObjectPath>(), [call, items](const QVariant&) { deleteItems(call, items); });
    });
}

} // namespace

void KeyringSecretStore::remove(const QString& service, const QString& account, Done done)
{
    auto* call = new KeyringCall(*this, std::move(done));
    // No session is opened, because neither SearchItems nor Delete passes a secret. All matching
    // items go, not just the first one that read() would return.
    findItems(call, service, account, [call](const QList<QDBusObjectPath>& items) { deleteItems(call, items); });
}

void MemorySecretStore::read(const QString& service, const QString& account, ReadDone done)
{
    // Counts attempts, including those that find nothing.
    ++reads;
    const auto found = secrets.find({service, account});
    if (found == secrets.end()) return done(std::nullopt, std::nullopt);
    done(found->second, std::nullopt);
}

void MemorySecretStore::write(const QString& service, const QString& account, const QByteArray& secret, Done done)
{
    // Answers as a keyring that is not running would, and leaves the map as it was.
    if (unavailable) return done(KeyringFailure{KeyringFailure::Kind::noKeyring, {}});
    secrets[{service, account}] = secret;
    done(std::nullopt);
}

void MemorySecretStore::remove(const QString& service, const QString& account, Done done)
{
    if (unavailable) return done(KeyringFailure{KeyringFailure::Kind::noKeyring, {}});
    // Erasing an absent entry does nothing and still succeeds, as with the real keyring.
    secrets.erase({service, account});
    done(std::nullopt);
}

} // namespace lumetra

#include "SecretStore.moc"
