#pragma once

// The in-place editor of one title: a wrapping multi-line field that reports every change of its
// text and then ends exactly once, by a split at the caret (Return), a cancel (Esc) or a commit
// (the end of editing, or its removal). Offsets are UTF-16 code units of the text as typed.

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace lumetra {

class SpellChecker;
class SpellingHighlighter;

class InlineTitleField : public QPlainTextEdit {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString& text)> onChange;
        std::function<void(const QString& text, int offset)> onSplit;
        std::function<void(const QString& text)> onCommit;
        std::function<void()> onCancel;
    };

    // Takes the focus on the next turn of the event loop, with the caret before the first
    // character or after the last.
    InlineTitleField(const QString& text, bool cursorAtStart, Callbacks callbacks, QWidget* parent = nullptr);

    // The checker, language and character names of the spell checking that runs while the field
    // has the focus. Without it nothing is underlined.
    void setSpelling(SpellChecker& checker, std::optional<std::u16string> language, std::set<std::u16string> names);
    // The underlining of unknown words is on.
    bool isSpellChecking() const;

    // The owner's latest callbacks; what was typed stays in the field.
    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

    // The text as typed: no-break spaces kept, paragraph and line separators as "\n".
    QString text() const;
    bool isFinished() const { return finished_; }

    // Ends the edit as another control taking the focus would: commits at once, once.
    void endEditing();
    // The field is going away (hidden and deleted by its owner): unless it already ended, its text
    // is read now and committed on the next turn of the event loop, while `context` lives.
    void dismantle(QObject* context);

    // The width proposed (300 when left open) and the height the text needs at that width.
    QSize sizeThatFits(std::optional<int> width) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void focus();
    void setSpellChecking(bool on);

    Callbacks callbacks_;
    SpellingHighlighter* highlighter_ = nullptr;
    bool cursorAtStart_ = false;
    bool finished_ = false;
    bool dismantled_ = false;
};

} // namespace lumetra
