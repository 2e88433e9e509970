#include "app/editor/InlineTitleField.h"

#include "app/editor/SpellingHighlighter.h"
#include "app/widgets/TitleLook.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <climits>
#include <cmath>

namespace lumetra {

InlineTitleField::InlineTitleField(const QString& text, bool cursorAtStart, Callbacks callbacks, QWidget* parent)
    : QPlainTextEdit(parent), callbacks_(std::move(callbacks)), cursorAtStart_(cursorAtStart)
{
    setFont(titleFont(font()));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on, ending the edit, as in any other field.
    setTabChangesFocus(true);
    setPlainText(text);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (callbacks_.onChange) callbacks_.onChange(this->text());
        updateGeometry();
    });
    QTimer::singleShot(0, this, &InlineTitleField::focus);
}

QString InlineTitleField::text() const
{
    // QTextDocument::toPlainText would turn no-break spaces into spaces; the raw text keeps them.
    QString raw = document()->toRawText();
    for (QChar& c : raw) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xfdd0: // the document's frame marks
        case 0xfdd1:
            c = u'\n';
            break;
        default:
            break;
        }
    }
    return raw;
}

void InlineTitleField::setSpelling(SpellChecker& checker, std::optional<std::u16string> language,
                                   std::set<std::u16string> names)
{
    const bool on = isSpellChecking();
    delete highlighter_;
    highlighter_ = new SpellingHighlighter(checker, std::move(language), std::move(names), this);
    if (on) setSpellChecking(true);
}

bool InlineTitleField::isSpellChecking() const { return highlighter_ && highlighter_->document(); }

// The highlighter works on the document only while it is attached; leaving takes its underlines away.
void InlineTitleField::setSpellChecking(bool on)
{
    if (!highlighter_ || on == isSpellChecking()) return;
    highlighter_->setDocument(on ? document() : nullptr);
}

void InlineTitleField::focus()
{
    if (!isVisible()) return;
    setFocus(Qt::OtherFocusReason);
    // Positions of the document are UTF-16 units, a line break counting one, as in text().
    QTextCursor cursor = textCursor();
    cursor.setPosition(cursorAtStart_ ? 0 : int(text().size()));
    setTextCursor(cursor);
    setSpellChecking(true);
}

void InlineTitleField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (event->modifiers() & Qt::AltModifier) {
            textCursor().insertText(QStringLiteral("\n"));
            return;
        }
        if (finished_) return;
        finished_ = true;
        if (callbacks_.onSplit) callbacks_.onSplit(text(), textCursor().selectionStart());
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (finished_) return;
        finished_ = true;
        if (callbacks_.onCancel) callbacks_.onCancel();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void InlineTitleField::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A menu, a popup or another window borrows the focus: the edit goes on when it comes back.
    switch (event->reason()) {
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::MenuBarFocusReason:
        return;
    default:
        endEditing();
    }
}

void InlineTitleField::endEditing()
{
    // A field on its way out keeps its underlines: it is hidden and deleted before it is drawn
    // again, and taking them off would lay its text out once more.
    if (!dismantled_) setSpellChecking(false);
    if (finished_) return;
    finished_ = true;
    if (callbacks_.onCommit) callbacks_.onCommit(text());
}

void InlineTitleField::dismantle(QObject* context)
{
    dismantled_ = true;
    if (finished_) return;
    finished_ = true;
    QTimer::singleShot(0, context, [commit = callbacks_.onCommit, text = text()] {
        if (commit) commit(text);
    });
}

QSize InlineTitleField::sizeThatFits(std::optional<int> width) const
{
    const int w = width.value_or(300);
    const int frame = 2 * frameWidth();
    const int margin = 2 * int(std::ceil(document()->documentMargin()));
    const int textWidth = std::max(w - frame - margin, 1);
    const QFontMetrics metrics(font());
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, textWidth, INT_MAX / 2), Qt::AlignLeft | Qt::TextWordWrap, text());
    return {w, std::max(bounds.height(), metrics.height()) + frame + margin};
}

} // namespace lumetra
