#pragma once

// The colours and fonts of title text in the window's lists: the titles list, the Structure pane
// and the Show screen's list draw their titles, captions and quieter text alike.

#include <QColor>
#include <QFont>

namespace lumetra {

// Secondary and tertiary text colours of a palette's text colour.
QColor secondaryColor(const QColor& primary);
QColor tertiaryColor(const QColor& primary);
// The Title 3 and caption sizes relative to the application's font.
QFont titleFont(const QFont& base);
QFont captionFont(const QFont& base);

} // namespace lumetra
