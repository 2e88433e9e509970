#pragma once

// During a live show no dialog takes the show keys. Whatever comes up over the show (a question
// about saving, an error, an alert of a window, an update offer, a panel), Space, B, L, Up and Down
// act on the show on the display, as the phone remote's commands do; Left and Right (which would
// move the dialog's focus to another answer) and the letters (which press a message box's button
// of that letter) do nothing there. A click, Return (its default answer) or Escape answer it. A
// field that takes text keeps its typing (a name in a Save panel).
//
// One filter over the whole application, so that every dialog follows the rule, also one nobody
// listed here.

#include <QObject>

#include <optional>

class QEvent;
class QKeyEvent;

namespace lumetra {

class OutputManager;

class DialogShowKeys : public QObject {
public:
    // What a key pressed in a dialog during a live show does there.
    enum class Use {
        dialog, // the dialog's own key
        show,   // acts on the show (once per press for GO, the blackout and Back to Live)
        none,   // taken from the dialog, doing nothing
    };
    static Use use(int key, Qt::KeyboardModifiers modifiers, bool takesText);

    // Filters the application's events from now on (once per output manager).
    static void install(OutputManager& manager);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    explicit DialogShowKeys(OutputManager& manager);
    OutputManager& manager_;
};

} // namespace lumetra
