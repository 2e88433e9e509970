#pragma once

// Texts from outside (file names, titles, a service's reply, an update's notes, a display's name)
// are shown as they are written. Qt guesses rich text from a leading tag: a file named
// "<h1>BIG <img src=…>.lumetra" would otherwise show as a heading with a picture loaded from disk.
// Labels take Qt::PlainText where they are made; what has no plain format of its own goes through
// here.

#include <QString>

class QFont;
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

// A name from outside (a file's name) set inside the app's own text, e.g. a window title: its
// characters in the order they are written, whatever the direction controls in it (U+202E would
// show "lumetra.txt" as "txt.artemul"), and isolated (FSI … PDI) so that neither it nor the text
// around it turns the other round. Control characters go; a tab or line break becomes a space.
QString isolatedName(const QString& name);
// The same as the title of a menu item, shortened in its middle to what a menu shows of a name
// (`font` is the menu's), so that a long name cannot make the menu wider than the screen.
QString menuName(const QString& name, const QFont& font);

} // namespace lumetra::plainText
