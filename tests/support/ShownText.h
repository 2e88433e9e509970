#pragma once

// What a label, a tool tip or a menu item puts on the screen, decided the way Qt decides it: a
// text that Qt takes for rich text shows its markup rendered (a heading, a picture), not written.

#include <QLabel>
#include <QString>
#include <QTextDocument>

namespace lumetra::testing {

inline QString rendered(const QString& text, bool rich)
{
    if (!rich) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString shownText(const QLabel& label)
{
    const Qt::TextFormat format = label.textFormat();
    return rendered(label.text(), format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label.text())));
}

// Tool tips have no format of their own: Qt always guesses.
inline QString shownToolTip(const QString& toolTip) { return rendered(toolTip, Qt::mightBeRichText(toolTip)); }

// A menu item's or a button's title without its shortcut marks: "&&" shows "&", a lone "&" nothing.
inline QString shownMenuText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') shown += text[i];
        else if (i + 1 < text.size() && text[i + 1] == u'&') shown += text[++i];
    }
    return shown;
}

} // namespace lumetra::testing
