#pragma once

// Texts from outside (file names, titles, a service's reply, an update's notes, a display's name)
// are shown as they are written. Qt guesses rich text from a leading tag: a file named
// "<h1>BIG <img src=…>.lumetra" would otherwise show as a heading with a picture loaded from disk.
// Labels take Qt::PlainText where they are made; what has no plain format of its own goes through
// here.

#include <QString>

class QMessageBox;

namespace lumetra::plainText {

// Shows the box's text and informative text as written. Call once both are set: the informative
// label only exists from then on, and Qt does not give it the box's format.
void keep(QMessageBox& box);

// A tool tip that shows `text` as written: tool tips always guess, so one that would be read as
// rich text is handed over already escaped.
QString toolTip(const QString& text);

// The title of a menu item or a button that shows `text` as written: a lone "&" would mark the
// next letter as the shortcut and disappear.
QString menuText(const QString& text);

} // namespace lumetra::plainText
