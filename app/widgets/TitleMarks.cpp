#include "app/widgets/TitleMarks.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace lumetra {

FitDot fitDot(const Fit& fit)
{
    if (fit.lineCount == 0) return FitDot::blank;
    if (fit.lineCount > fit.maxLines || fit.ratio > 1.000000001) return FitDot::red;
    if (fit.ratio > 0.9) return FitDot::orange;
    return FitDot::green;
}

long long fitPercent(double ratio)
{
    const double percent = std::round(100 * ratio); // std::round takes halves away from zero
    if (!std::isfinite(percent)) return 0;
    return (long long)std::clamp(percent, -1e15, 1e15);
}

QString fitHelpText(const Fit& fit)
{
    const long long p = fitPercent(fit.ratio);
    const qlonglong n = fit.lineCount;
    const qlonglong m = fit.maxLines;
    if (n == 0) {
        //: Help text of the dot of a title without lines.
        return QCoreApplication::translate("LengthIndicator", "Blank title: the output goes dark (blackout).");
    }
    if (n > m) {
        //: %1 lines of %2 allowed; %3 is a percentage.
        return QCoreApplication::translate("LengthIndicator",
                                           "Too many lines: %1 of %2. Widest line: %3% of the available width.")
            .arg(n).arg(m).arg(p);
    }
    if (fit.ratio > 1.000000001) {
        //: %1 is a percentage; %2 lines of %3 allowed.
        return QCoreApplication::translate("LengthIndicator",
                                           "Too long. Widest line: %1% of the available width, %2 of %3 lines.")
            .arg(p).arg(n).arg(m);
    }
    //: %1 is a percentage; %2 lines of %3 allowed.
    return QCoreApplication::translate("LengthIndicator", "Widest line: %1% of the available width, %2 of %3 lines.")
        .arg(p).arg(n).arg(m);
}

QColor announcementColor()
{
    static const QColor yellow(255, 214, 10);
    return yellow;
}

QColor systemRed() { return QColor(255, 69, 58); }
QColor systemOrange() { return QColor(255, 159, 10); }
QColor systemGreen() { return QColor(48, 209, 88); }

QColor dotColor(FitDot dot, const QColor& secondary)
{
    switch (dot) {
    case FitDot::blank: return secondary;
    case FitDot::red: return systemRed();
    case FitDot::orange: return systemOrange();
    case FitDot::green: return systemGreen();
    }
    return secondary;
}

namespace marks {

QString announcement()
{
    //: The mark of a title that no character speaks.
    return QCoreApplication::translate("AnnouncementMark", "Announcement");
}

QString blankTitle()
{
    //: A title without text: the output goes dark while it is live.
    return QCoreApplication::translate("BlankTitleLabel", "Blank (blackout)");
}

QString blankTitleHelp()
{
    //: Help text of a blank title in the list.
    return QCoreApplication::translate("BlankTitleLabel", "Blank title: the output goes dark when it is live");
}

QString notTranslatedHelp()
{
    //: Over a title shown in another language because it has no text in the edited one.
    return QCoreApplication::translate("EditView", "Not translated yet: the title in another language");
}

} // namespace marks

} // namespace lumetra
