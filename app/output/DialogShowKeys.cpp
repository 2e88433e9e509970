/*
 * Watches the application's key events and, during a live show, decides whether a key aimed at a
 * dialog stays there, drives the show or is swallowed. use() chooses from the key, its modifiers
 * and whether the widget takes text; eventFilter() applies the choice and emits show commands
 * through the manager's current owner.
 */
#include "app/output/DialogShowKeys.h"

#include "app/output/OutputManager.h"
#include "app/output/ShowRules.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

namespace lumetra {
namespace {

const char* const filterName = "lumetraDialogShowKeys";

} // namespace

DialogShowKeys::Use DialogShowKeys::use(int key, Qt::KeyboardModifiers modifiers, bool takesText)
{
    if (takesText) return Use::dialog;
    // Asked before the letter test below, which would otherwise swallow a show key such as B.
    if (isShowKey(key, modifiers)) return Use::show;
    if ((modifiers & ~Qt::KeypadModifier) == Qt::NoModifier && (key == Qt::Key_Left || key == Qt::Key_Right))
        return Use::none;
    // A message box presses the button whose letter is typed.
    if ((modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier && key > Qt::Key_Space
        && key <= Qt::Key_AsciiTilde)
        return Use::none;
    return Use::dialog;
}

void DialogShowKeys::install(OutputManager& manager)
{
    // The filter is the manager's direct child under this name, so a second call finds it and adds
    // nothing.
    if (!qApp || manager.findChild<QObject*>(QLatin1String(filterName), Qt::FindDirectChildrenOnly)) return;
    qApp->installEventFilter(new DialogShowKeys(manager));
}

DialogShowKeys::DialogShowKeys(OutputManager& manager) : QObject(&manager), manager_(manager)
{
    setObjectName(QLatin1String(filterName));
}

bool DialogShowKeys::eventFilter(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    // Keys reach the dialog's focus widget (or the dialog) after its window.
    if (!receiver->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    if (!qobject_cast<QDialog*>(widget->window())) return false;
    ShowController* owner = manager_.owner();
    if (!owner || !manager_.isShowLive()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Use use = DialogShowKeys::use(key->key(), key->modifiers(), widget->testAttribute(Qt::WA_InputMethodEnabled));
    if (use == Use::dialog) return false;
    // Overridden, no shortcut of the dialog (a button's letter) sees the key: it comes as a press.
    event->accept();
    // Only the press sends a command; the ShortcutOverride before it and the release after it are
    // taken silently, so one keystroke does not act repeatedly.
    if (type == QEvent::KeyPress && use == Use::show) {
        if (const auto command = showKeyCommand(key->key(), key->modifiers(), key->isAutoRepeat()))
            emit owner->remoteCommand(*command);
    }
    return true;
}

} // namespace lumetra
