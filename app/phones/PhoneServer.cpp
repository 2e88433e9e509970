#include "app/phones/PhoneServer.h"

#include "app/output/OutputManager.h"
#include "app/output/ShowController.h"
#include "app/network/NetworkModule.h"
#include "app/phones/PhoneSocketSide.h"
#include "app/platform/QtPreferences.h"
#include "engine/Text.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace lumetra {
namespace {

constexpr char keyAlphabet[] = "23456789abcdefghjkmnpqrstuvwxyz"; // no 0, 1, i, l or o
constexpr int keyAlphabetSize = sizeof(keyAlphabet) - 1;
constexpr int keyLength = 16;

QByteArray bytes(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// Bound and listening here, so that the port is known at once; the sockets' thread accepts on it.
// Address reuse as usual for a server: a restart may take its port back at once.
int listeningSocket(quint32 host, quint16 port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(host);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Holds the socket side on the sockets' thread. The side comes from the network module, loaded
// there by the first order that needs it (the first listen), so the window's thread never waits for
// the module; until then the services and the records to send are kept here for it.
class PhoneSocketHost : public QObject {
public:
    PhoneSocketHost(const PhoneServerLimits& limits, PhoneSocketFigures& figures, PhoneSocketHooks hooks,
                    std::chrono::steady_clock::time_point epoch)
        : limits_(limits), figures_(figures), hooks_(std::move(hooks)), epoch_(epoch)
    {
    }

    // The socket side, loading the module when `load` (again at each listen while it is missing);
    // nullptr without it.
    PhoneSocketSide* side(bool load)
    {
        if (side_ || !load) return side_;
        if (const NetworkEntries* entries = networkModule::load())
            side_ = entries->makePhoneSockets(limits_, figures_, hooks_, epoch_);
        if (!side_) return nullptr;
        side_->setParent(this);
        if (services_) side_->setServices(*services_);
        if (broadcast_) side_->publish(std::move(broadcast_), true, true);
        return side_;
    }

    void listen(int descriptor, quint64 order)
    {
        if (PhoneSocketSide* sockets = side(true)) return sockets->listen(descriptor, order);
        ::close(descriptor);
        figures_.carriedOut = order;
        //: Phones settings: the phone server cannot run without the network module; %1 says so
        const QString message = PhoneServer::tr("The phone server could not start. %1");
        if (hooks_.listenerFailed) hooks_.listenerFailed(message.arg(networkModule::missingMessage()));
    }

    void setServices(PhoneServices services)
    {
        if (side_) side_->setServices(std::move(services));
        else services_ = std::move(services);
    }

    void publish(std::shared_ptr<const PhoneBroadcast> broadcast, bool titleChanged, bool remoteChanged)
    {
        if (side_) side_->publish(std::move(broadcast), titleChanged, remoteChanged);
        else broadcast_ = std::move(broadcast);
    }

    // An order that only a running socket side has anything to do for; carried out at once without one.
    template <typename Order>
    void ifRunning(quint64 order, Order run)
    {
        if (side_) run(*side_);
        else if (order) figures_.carriedOut = order;
    }

private:
    const PhoneServerLimits limits_;
    PhoneSocketFigures& figures_;
    const PhoneSocketHooks hooks_;
    const std::chrono::steady_clock::time_point epoch_;
    PhoneSocketSide* side_ = nullptr;
    std::optional<PhoneServices> services_;
    std::shared_ptr<const PhoneBroadcast> broadcast_;
};

PhoneServer::PhoneServer(QtPreferences& preferences, OutputManager& output, PhoneServerLimits limits, QObject* parent)
    : QObject(parent), preferences_(preferences), output_(output), limits_(std::move(limits)),
      figures_(std::make_unique<PhoneSocketFigures>())
{
    enabled_ = preferences_.store().value(preference::phonesEnabled);
    remoteEnabled_ = preferences_.store().value(preference::remoteEnabled);
    remoteKey_ = loadRemoteKey();

    // The hooks run on the sockets' thread and only post to this one.
    PhoneSocketHooks hooks;
    hooks.countsChanged = [this] { QMetaObject::invokeMethod(this, [this] { countsReported(); }, Qt::QueuedConnection); };
    hooks.command = [this](RemoteCommand command, quint64 ticket, std::u16string key, CommandMark mark) {
        QMetaObject::invokeMethod(
            this, [this, command, ticket, key = std::move(key), mark] { remoteCommand(command, ticket, key, mark); },
            Qt::QueuedConnection);
    };
    hooks.listenerFailed = [this](QString error) {
        QMetaObject::invokeMethod(this, [this, error] { listenerFailed(error); }, Qt::QueuedConnection);
    };
    sockets_ = new PhoneSocketHost(limits_, *figures_, std::move(hooks), epoch_);
    sockets_->moveToThread(&socketThread_);
    // Deleted on its own thread as the thread ends, with every socket it holds.
    connect(&socketThread_, &QThread::finished, sockets_, &QObject::deleteLater);
    socketThread_.setObjectName(QStringLiteral("phone sockets"));
    socketThread_.start();
    publishServices();
    // Whoever owns the server, its thread ends with the event loop.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PhoneServer::endSocketThread);
}

PhoneServer::~PhoneServer() { endSocketThread(); }

void PhoneServer::endSocketThread()
{
    if (!sockets_) return;
    stop();
    // Queued behind every earlier order, so that each is carried out (a descriptor handed over
    // is closed) before the thread ends.
    post([] { QThread::currentThread()->quit(); });
    socketThread_.wait();
    sockets_ = nullptr;
}

template <typename Order>
void PhoneServer::post(Order order)
{
    if (sockets_) QMetaObject::invokeMethod(sockets_, std::move(order), Qt::QueuedConnection);
}

int PhoneServer::openConnections() const { return isListening() ? figures_->open.load() : 0; }

// ---- Life cycle

void PhoneServer::start()
{
    if (port_ || !sockets_) return; // listening, or the application is quitting
    setProblem(std::nullopt);
    int descriptor = -1;
    quint16 candidate = 0;
    for (int i = 0; i < limits_.portCount && descriptor < 0; ++i) {
        candidate = static_cast<quint16>(limits_.firstPort + i);
        // A whole house reconnecting at once queues up instead of retrying after a second.
        descriptor = listeningSocket(limits_.address, candidate, limits_.maxConnections);
    }
    if (descriptor < 0) {
        //: Phones settings: none of the ports 8080 to 8089 could be opened
        setProblem(tr("The phone server could not start: no free port."));
        return;
    }
    lastSent_.reset();
    lastRemoteState_.reset();
    lastOutputInEdit_ = preferences_.store().value(preference::outputInEdit);
    lastSeparatePlayhead_ = preferences_.store().value(preference::separatePlayhead);
    prefsObserver_ = connect(&preferences_, &QtPreferences::changed, this, &PhoneServer::preferencesChanged);
    ownerObserver_ = connect(&output_, &OutputManager::statusChanged, this, &PhoneServer::watchOwner);
    setPort(candidate);
    watchOwner();
    broadcastQueued_ = false;
    broadcast(); // the records are on the other side before the first phone can ask
    const quint64 order = ++orders_;
    post([sockets = sockets_, descriptor, order] { sockets->listen(descriptor, order); });
}

void PhoneServer::stop()
{
    disconnect(prefsObserver_);
    disconnect(ownerObserver_);
    for (const auto& c : ownerSignals_) disconnect(c);
    ownerSignals_.clear();
    watchedOwner_ = nullptr;
    const quint64 order = ++orders_;
    lastCountingOrder_ = order;
    post([sockets = sockets_, order] { sockets->ifRunning(order, [order](PhoneSocketSide& side) { side.stop(order); }); });
    setCounts(0, 0);
    setPort(std::nullopt);
}

void PhoneServer::setPhonesEnabled(bool enabled)
{
    switchService("phones.enabled", enabled_, &PhoneServer::enabledChanged, Streams::phone, enabled);
}

void PhoneServer::setRemoteEnabled(bool enabled)
{
    switchService("remote.enabled", remoteEnabled_, &PhoneServer::remoteEnabledChanged, Streams::remote, enabled);
}

void PhoneServer::switchService(const char* key, bool& field, void (PhoneServer::*changed)(), Streams streams, bool enabled)
{
    preferences_.set(QString::fromLatin1(key), enabled);
    if (field != enabled) {
        field = enabled;
        publishServices();
        emit(this->*changed)();
    }
    if (!enabled) closeStreams(streams);
    if (enabled_ || remoteEnabled_) start();
    else stop();
}

void PhoneServer::publishServices()
{
    post([sockets = sockets_, services = PhoneServices{enabled_, remoteEnabled_, remoteKey_.toStdU16String()}] {
        sockets->setServices(services);
    });
}

void PhoneServer::closeStreams(Streams streams)
{
    const quint64 order = ++orders_;
    lastCountingOrder_ = order;
    const auto which = streams == Streams::phone ? PhoneSocketSide::Stream::phone : PhoneSocketSide::Stream::remote;
    post([sockets = sockets_, which, order] {
        sockets->ifRunning(order, [which, order](PhoneSocketSide& side) { side.closeStreams(which, order); });
    });
    if (streams == Streams::phone) setCounts(0, remoteCount_);
    else setCounts(phoneCount_, 0);
}

void PhoneServer::listenerFailed(const QString& error)
{
    stop();
    setProblem(error);
}

void PhoneServer::countsReported()
{
    figures_->reportQueued = false;
    // Read in this order: the figures read after an order was carried out are never older than it.
    const quint64 carriedOut = figures_->carriedOut;
    const int phones = figures_->phones;
    const int remotes = figures_->remotes;
    // Figures from before this side's last order that closed streams are stale; the socket side
    // reports again once it has carried it out.
    if (carriedOut < lastCountingOrder_ || !isListening()) return;
    setCounts(phones, remotes);
}

void PhoneServer::setCounts(int phones, int remotes)
{
    if (phones != phoneCount_) {
        phoneCount_ = phones;
        emit phoneCountChanged();
    }
    if (remotes != remoteCount_) {
        remoteCount_ = remotes;
        emit remoteCountChanged();
    }
}

// ---- Events

PhoneTitle PhoneServer::currentTitle() const { return makePhoneTitle(output_.owner(), lastOutputInEdit_); }

RemoteState PhoneServer::currentRemoteState() const
{
    if (!isListening())
        return makeRemoteState(output_.owner(), preferences_.store().value(preference::separatePlayhead));
    return makeRemoteState(output_.owner(), lastSeparatePlayhead_);
}

void PhoneServer::preferencesChanged()
{
    const bool inEdit = preferences_.store().value(preference::outputInEdit);
    const bool separate = preferences_.store().value(preference::separatePlayhead);
    if (inEdit == lastOutputInEdit_ && separate == lastSeparatePlayhead_) return;
    lastOutputInEdit_ = inEdit;
    lastSeparatePlayhead_ = separate;
    scheduleBroadcast();
}

void PhoneServer::watchOwner()
{
    ShowController* owner = output_.owner();
    if (watchedOwner_ != owner || (!owner && ownerSignals_.empty())) {
        for (const auto& c : ownerSignals_) disconnect(c);
        ownerSignals_.clear();
        watchedOwner_ = owner;
        if (owner) {
            // The fields the phones' title and remote records are made of (see PhoneEvents); the
            // display's settings and geometry are not among them. The records are compared
            // afterwards, so a change the phones do not see sends nothing.
            for (auto signal : {&ShowController::liveIDChanged, &ShowController::blackoutChanged,
                                &ShowController::titlesChanged, &ShowController::projectedChanged,
                                &ShowController::languagesChanged, &ShowController::titlesLanguageChanged,
                                &ShowController::spokenForPhonesChanged, &ShowController::editingChanged,
                                &ShowController::playheadIDChanged})
                ownerSignals_.push_back(connect(owner, signal, this, &PhoneServer::scheduleBroadcast));
            ownerSignals_.push_back(connect(owner, &QObject::destroyed, this, &PhoneServer::scheduleBroadcast));
        }
    }
    scheduleBroadcast();
}

void PhoneServer::scheduleBroadcast()
{
    if (!isListening() || broadcastQueued_) return;
    broadcastQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        if (!broadcastQueued_) return;
        broadcastQueued_ = false;
        if (isListening()) broadcast();
    }, Qt::QueuedConnection);
}

void PhoneServer::broadcast()
{
    // The records are made and encoded once here, whatever the number of phones: the socket side
    // writes the same bytes to each of them.
    PhoneTitle title = currentTitle();
    RemoteState state = currentRemoteState();
    const bool titleChanged = !lastSent_ || *lastSent_ != title;
    const bool remoteChanged = !lastRemoteState_ || *lastRemoteState_ != state;
    if (!titleChanged && !remoteChanged) return;
    if (remoteChanged) ++revision_;
    auto next = std::make_shared<PhoneBroadcast>();
    next->titleEvent = bytes(titleEvent(title));
    next->remoteEvent = bytes(remoteStateEvent(state, revision_));
    next->remoteStateAnswer = bytes(plainResponse("200 OK", "application/json", remoteStateJSON(state, revision_)));
    lastSent_ = std::move(title);
    lastRemoteState_ = std::move(state);
    post([sockets = sockets_, broadcast = std::shared_ptr<const PhoneBroadcast>(std::move(next)), titleChanged,
          remoteChanged]() mutable { sockets->publish(std::move(broadcast), titleChanged, remoteChanged); });
}

void PhoneServer::remoteCommand(RemoteCommand command, quint64 ticket, const std::u16string& key, const CommandMark& mark)
{
    // A change still waiting for its broadcast has moved the state the command is checked against.
    broadcastNow();
    const CommandVerdict verdict = decide(command, key, mark);
    // The records the command changed go across before its answer, so a remote that asks for the
    // state once answered sees the show as it moved, and a marked command's answer carries it.
    broadcastNow();
    post([sockets = sockets_, ticket, verdict] {
        sockets->ifRunning(0, [ticket, verdict](PhoneSocketSide& side) { side.commandDecided(ticket, verdict); });
    });
}

CommandVerdict PhoneServer::decide(RemoteCommand command, const std::u16string& key, const CommandMark& mark)
{
    // The remote was switched off, the server stopped or the key replaced while the command
    // crossed: it is not run.
    if (!isListening() || !remoteEnabled_ || key != remoteKey_.toStdU16String()) return CommandVerdict::withdrawn;
    ShowController* owner = output_.owner();
    if (!owner || owner->editing()) return CommandVerdict::notInShow;
    // The page reckons this server's clock from the beats it heard; a tap further back than the
    // window (or ahead of it, as from a server that has since restarted) is not run, however
    // long the network held it.
    if (mark.issuedAt) {
        const qint64 window = limits_.commandWindow.count();
        const qint64 age = clock() - static_cast<qint64>(std::min<uint64_t>(*mark.issuedAt, INT64_MAX / 2));
        if (age > window || age < -window) return CommandVerdict::late;
    }
    // Issued against a state the remote no longer shows: running it would act on what its
    // operator did not see (a GO after the keyboard's own GO would skip a title).
    if (mark.revision && *mark.revision != revision_) return CommandVerdict::moved;
    postRemoteCommand(command);
    return CommandVerdict::ran;
}

void PhoneServer::broadcastNow()
{
    if (!broadcastQueued_) return;
    broadcastQueued_ = false;
    if (isListening()) broadcast();
}

qint64 PhoneServer::clock() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch_).count();
}

bool PhoneServer::postRemoteCommand(RemoteCommand command)
{
    ShowController* owner = output_.owner();
    if (!owner || owner->editing()) return false;
    emit owner->remoteCommand(command);
    return true;
}

// ---- Addresses, key, codes

std::optional<QString> PhoneServer::localAddress()
{
    const auto address = systemLANAddress();
    if (!address) return std::nullopt;
    return QString::fromStdU16String(*address);
}

std::optional<QString> PhoneServer::phoneURL() const
{
    if (!port_) return std::nullopt;
    const auto address = limits_.localAddress ? limits_.localAddress() : localAddress();
    if (!address) return std::nullopt;
    return QStringLiteral("http://%1:%2").arg(*address).arg(*port_);
}

std::optional<QString> PhoneServer::remoteURL() const
{
    if (!remoteEnabled_) return std::nullopt;
    const auto phone = phoneURL();
    if (!phone) return std::nullopt;
    return *phone + QStringLiteral("/remote?k=") + remoteKey_;
}

QString PhoneServer::makeRemoteKey()
{
    // Rejection sampling: values from the incomplete last round of 31 would favour the first
    // characters, so they are drawn again.
    constexpr quint32 limit = (0xFFFFFFFFu / keyAlphabetSize) * keyAlphabetSize;
    QString key;
    key.reserve(keyLength);
    QRandomGenerator* random = QRandomGenerator::system();
    while (key.size() < keyLength) {
        const quint32 value = random->generate();
        if (value >= limit) continue;
        key.append(QLatin1Char(keyAlphabet[value % keyAlphabetSize]));
    }
    return key;
}

QString PhoneServer::loadRemoteKey()
{
    if (auto stored = preferences_.store().string("remote.key"); stored && !stored->empty())
        return QString::fromStdU16String(*stored);
    // A first launch stores its new key once the event loop runs: the write waits for the disk,
    // which would hold the first window back, and until then the key is read only from here.
    QTimer::singleShot(0, this, [this] {
        if (auto stored = preferences_.store().string("remote.key"); !stored || stored->empty())
            preferences_.set(QStringLiteral("remote.key"), remoteKey_.toStdString());
    });
    return makeRemoteKey();
}

void PhoneServer::newRemoteKey()
{
    remoteKey_ = makeRemoteKey();
    preferences_.set(QStringLiteral("remote.key"), remoteKey_.toStdString());
    publishServices();
    emit remoteKeyChanged();
    closeStreams(Streams::remote);
}

std::optional<QImage> PhoneServer::qrCode(const QString& text, int width)
{
    if (width <= 0) return std::nullopt;
    // Asked for by the phones' settings, long after the module has loaded in the background.
    const NetworkEntries* network = networkModule::load();
    int size = 0;
    std::vector<unsigned char> dark;
    if (!network || !network->qrCode(text.toUtf8(), size, dark)) return std::nullopt;
    constexpr int quiet = 4; // the white border readers need around the symbol
    const int modules = size + 2 * quiet;
    QImage image(modules, modules, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (dark[size_t(y) * size_t(size) + size_t(x)]) image.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
    return image.scaled(width, width, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// ---- Observable fields

void PhoneServer::setPort(std::optional<quint16> port)
{
    if (port_ == port) return;
    port_ = port;
    emit portChanged();
}

void PhoneServer::setProblem(std::optional<QString> problem)
{
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    emit problemChanged();
}

} // namespace lumetra
