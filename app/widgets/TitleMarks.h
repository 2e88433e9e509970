#pragma once

// How the titles list marks a title: the fit dot of the Length column and its help text, the
// announcement colour and mark, the blank title's label, and the colours they share.

#include "app/document/Project.h"

#include <QColor>
#include <QString>

namespace lumetra {

enum class FitDot {
    blank,  // outlined circle in the secondary colour: no line, the output goes dark
    red,    // more lines than allowed, or wider than the line
    orange, // above 90 % of the line
    green,
};

FitDot fitDot(const Fit& fit);
// The numbers of a fit in words; also the dot's accessibility label.
QString fitHelpText(const Fit& fit);
// 100 x ratio to the nearest whole number, halves away from zero.
long long fitPercent(double ratio);

// The one colour of announcement text, everywhere in the application.
QColor announcementColor();
QColor systemRed();
QColor systemOrange();
QColor systemGreen();
QColor dotColor(FitDot dot, const QColor& secondary);

// Announcements are drawn in announcementColor() unless the background is emphasised (a selected
// row), where the primary colour reads better.
inline bool usesAnnouncementColor(bool isAnnouncement, bool increasedProminence)
{
    return isAnnouncement && !increasedProminence;
}

namespace marks {
QString announcement();          // "Announcement"
QString blankTitle();            // "Blank (blackout)"
QString blankTitleHelp();        // "Blank title: the output goes dark when it is live"
QString notTranslatedHelp();     // over the fallback text of an untranslated title
inline constexpr const char* announcementSymbol = "megaphone";
inline constexpr const char* blankSymbol = "moon.fill";
} // namespace marks

} // namespace lumetra
