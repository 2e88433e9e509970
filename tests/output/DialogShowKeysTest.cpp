/*
 * Checks how a key pressed while a dialog is open is routed: to the running show, to the dialog,
 * or nowhere.
 */
#include "app/output/DialogShowKeys.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using Use = DialogShowKeys::Use;

TEST(DialogShowKeys, ShowKeysGoToTheShowAndKeysThatWouldPickAnAnswerDoNothing)
{
    struct Case {
        int key;
        // Keypad and Shift leave a key in its plain group, as with keypad Up and Shift+O, whereas
        // Control and Alt hand it to the dialog.
        Qt::KeyboardModifiers modifiers;
        // Takes precedence over the key's usual use: Space turns from show to dialog, and Left
        // from none to dialog.
        bool takesText;
        Use use;
    };
    const Case cases[] = {
        {Qt::Key_Space, Qt::NoModifier, false, Use::show},
        {Qt::Key_B, Qt::NoModifier, false, Use::show},
        {Qt::Key_L, Qt::NoModifier, false, Use::show},
        {Qt::Key_Up, Qt::KeypadModifier, false, Use::show},
        {Qt::Key_Down, Qt::NoModifier, false, Use::show},
        {Qt::Key_Left, Qt::NoModifier, false, Use::none},
        {Qt::Key_Right, Qt::KeypadModifier, false, Use::none},
        // What answers a dialog, and keys with modifiers, stay the dialog's.
        {Qt::Key_Return, Qt::NoModifier, false, Use::dialog},
        {Qt::Key_Enter, Qt::KeypadModifier, false, Use::dialog},
        {Qt::Key_Escape, Qt::NoModifier, false, Use::dialog},
        {Qt::Key_Tab, Qt::NoModifier, false, Use::dialog},
        {Qt::Key_S, Qt::NoModifier, false, Use::none},
        {Qt::Key_O, Qt::ShiftModifier, false, Use::none},
        {Qt::Key_S, Qt::ControlModifier, false, Use::dialog},
        {Qt::Key_B, Qt::AltModifier, false, Use::dialog},
        {Qt::Key_Space, Qt::ControlModifier, false, Use::dialog},
        // A field that takes text keeps its typing.
        {Qt::Key_Space, Qt::NoModifier, true, Use::dialog},
        {Qt::Key_L, Qt::NoModifier, true, Use::dialog},
        {Qt::Key_Left, Qt::NoModifier, true, Use::dialog},
    };
    // The rows carry no names, so a failure prints the key's number and the text flag to help find
    // the row.
    for (const Case& c : cases)
        EXPECT_EQ(DialogShowKeys::use(c.key, c.modifiers, c.takesText), c.use) << c.key << " " << c.takesText;
}

} // namespace
} // namespace lumetra
