#include "app/editor/InlineTitleField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace lumetra {
namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void sendKey(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(to, &event);
}

void loseFocus(QWidget* field, Qt::FocusReason reason)
{
    QFocusEvent event(QEvent::FocusOut, reason);
    QApplication::sendEvent(field, &event);
}

// A window holding fields, with a log of what each reported.
struct Host {
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    std::vector<std::string> log;

    InlineTitleField::Callbacks callbacks(const std::string& name)
    {
        return {[this, name](const QString& text) { log.push_back(name + " change " + text.toStdString()); },
                [this, name](const QString& text, int offset) {
                    log.push_back(name + " split " + text.toStdString() + " @" + std::to_string(offset));
                },
                [this, name](const QString& text) { log.push_back(name + " commit " + text.toStdString()); },
                [this, name] { log.push_back(name + " cancel"); }};
    }

    InlineTitleField* add(const QString& text, bool cursorAtStart, const std::string& name)
    {
        auto* field = new InlineTitleField(text, cursorAtStart, callbacks(name));
        layout->addWidget(field);
        window.show();
        field->show(); // before its focus, which comes on the next turn
        wait(10);
        return field;
    }
};

TEST(InlineTitleField, EndsExactlyOnce)
{
    Host host;
    // Esc, then the removal: one cancel, never a commit.
    InlineTitleField* a = host.add("Alas", false, "a");
    sendKey(a, Qt::Key_Escape);
    sendKey(a, Qt::Key_Return);
    a->dismantle(&host.window);
    a->endEditing();
    wait(10);
    EXPECT_EQ(host.log, std::vector<std::string>{"a cancel"});

    // Removal while editing: the typed text, committed once on the next turn, to the latest callbacks.
    host.log.clear();
    InlineTitleField* b = host.add("Poor", false, "b");
    b->insertPlainText(" Yorick");
    b->setCallbacks(host.callbacks("b2"));
    b->dismantle(&host.window);
    b->dismantle(&host.window);
    EXPECT_EQ(host.log, std::vector<std::string>{"b change Poor Yorick"}) << "nothing committed yet";
    wait(10);
    EXPECT_EQ(host.log, (std::vector<std::string>{"b change Poor Yorick", "b2 commit Poor Yorick"}));

    // Focus lent to a menu, a popup or another window keeps the edit; another control ends it at once.
    host.log.clear();
    InlineTitleField* c = host.add("I knew him", false, "c");
    loseFocus(c, Qt::PopupFocusReason);
    loseFocus(c, Qt::ActiveWindowFocusReason);
    loseFocus(c, Qt::MenuBarFocusReason);
    EXPECT_TRUE(host.log.empty());
    loseFocus(c, Qt::TabFocusReason);
    c->dismantle(&host.window);
    wait(10);
    EXPECT_EQ(host.log, std::vector<std::string>{"c commit I knew him"});
}

TEST(InlineTitleField, ReportsTheTextAsTypedAndTheCaretInUtf16Units)
{
    Host host;
    InlineTitleField* empty = host.add("", false, "e");
    EXPECT_EQ(empty->textCursor().position(), 0);

    const QString emoji = QString::fromUtf8("Hi \xF0\x9F\x98\x80");
    InlineTitleField* end = host.add(emoji, false, "end");
    EXPECT_EQ(end->textCursor().position(), 5) << "the emoji counts two units";
    InlineTitleField* start = host.add(emoji, true, "start");
    EXPECT_EQ(start->textCursor().position(), 0);

    // No-break spaces stay; Alt+Return puts a line break in place of the selection.
    const QString nbsp = QString::fromUtf8("M.\xC2\xA0Smith");
    InlineTitleField* field = host.add(nbsp, false, "f");
    EXPECT_EQ(field->text(), nbsp);
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    sendKey(field, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(field->text(), "M.\nSmith");
    field->insertPlainText(QString::fromUtf8("\xC2\xA0"));
    // Return with a selection splits at its start.
    cursor = field->textCursor();
    cursor.setPosition(5);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    host.log.clear();
    sendKey(field, Qt::Key_Return);
    EXPECT_EQ(host.log, std::vector<std::string>{"f split M.\n\xC2\xA0Smith @1"});

    EXPECT_EQ(field->sizeThatFits(std::nullopt).width(), 300);
    EXPECT_GT(field->sizeThatFits(100).height(), field->sizeThatFits(std::nullopt).height() - 1);
}

} // namespace
} // namespace lumetra
