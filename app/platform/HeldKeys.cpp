#include "app/platform/HeldKeys.h"

#include "app/platform/KeyRepeats.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <xcb/xcb.h>

namespace lumetra {
namespace {

// Both halves: the native filter sees the server's events in order, before Qt's keyboard handling
// queues them; the event filter meets the QKeyEvents when they reach a window, later.
//
// We do not ask the server for detectable auto-repeat on Qt's connection: with it a repeat is a
// press without a release, which cannot be told from a fresh press whose release went to another
// application's window; without it each repeat is a release and a press at one server time, which
// needs nothing remembered across focus changes.
class HeldKeysFilter : public QObject, public QAbstractNativeEventFilter {
public:
    explicit HeldKeysFilter(QCoreApplication* app) : QObject(app)
    {
        setObjectName(QStringLiteral("lumetraHeldKeys"));
        app->installNativeEventFilter(this);
        app->installEventFilter(this);
    }
    ~HeldKeysFilter() override
    {
        if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            const auto* key = static_cast<const xcb_key_press_event_t*>(message);
            repeats_.press(key->detail, key->time);
            break;
        }
        case XCB_KEY_RELEASE: {
            const auto* key = static_cast<const xcb_key_release_event_t*>(message);
            repeats_.release(key->detail, key->time);
            break;
        }
        case XCB_FOCUS_OUT: {
            // Into a child of the same window the keys still come here.
            const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
            if (focus->detail != XCB_NOTIFY_DETAIL_INFERIOR) repeats_.focusLost();
            break;
        }
        default: break;
        }
        return false;
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
        // A key event from the server reaches a window first; from there Qt hands it to the
        // shortcuts and the focus widget.
        if (!event->spontaneous() || !receiver->isWindowType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat() || !repeats_.isRepeat(key->nativeScanCode(), quint32(key->timestamp()))) return false;
        if (type == QEvent::ShortcutOverride) {
            // No shortcut is tried with the unmarked press: the marked one below tries them again.
            event->accept();
            return true;
        }
        // Sent, not spontaneous: Qt tries the shortcuts with it first, as it does for a press sent
        // by hand, now marked as the repeat it is.
        QKeyEvent repeat(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                         key->nativeModifiers(), key->text(), true, key->count(), key->device());
        repeat.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(receiver, &repeat);
        event->setAccepted(repeat.isAccepted());
        return true;
    }

private:
    KeyRepeats repeats_;
};

} // namespace

void installHeldKeys()
{
    auto* app = QCoreApplication::instance();
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    if (app->findChild<QObject*>(QStringLiteral("lumetraHeldKeys"), Qt::FindDirectChildrenOnly)) return;
    new HeldKeysFilter(app);
}

} // namespace lumetra
