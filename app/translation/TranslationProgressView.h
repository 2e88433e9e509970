#pragma once

// The progress of a running translation: the headline as the window passes it, a bar, the counts
// with the time left (refreshed every second) and Stop.

#include "app/translation/TranslationProgress.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lumetra {

// "1 hr, 5 min", "45 sec": at most two units, zero units left out, no fraction.
QString formatTimeLeft(double seconds);
// "12 of 40 speeches" and, with an estimate, " · about 1 min, 5 sec left".
QString progressCountsLine(qint64 done, qint64 total, std::optional<double> remaining);
// The counts line while nothing has moved for a while: "0 of 52 speeches · working, 1 min, 15 sec".
QString stillCountsLine(qint64 done, qint64 total, double elapsed);

// A job whose counts stand still this long shows that it is working.
inline constexpr qint64 stillShownAfterMs = 2000;

class TranslationProgressView : public QWidget {
    Q_OBJECT
public:
    explicit TranslationProgressView(QWidget* parent = nullptr);

    // Shows this job; none hides the counts and stops the refresh.
    void setJob(const QString& title, TranslationProgress* progress);

    QString title() const;
    QString countsLine() const;
    int barValue() const;
    // Whether the bar moves on its own (nothing done yet, and nothing moved for a while).
    bool barIsBusy() const;
    // Redraws as at `now`; the view's own timer does it every second.
    void refreshAt(const QDateTime& now);
    QPushButton* stopButton() const { return stop_; }

private:
    void refresh();
    // "Stop", or "Stopping…" and disabled once the job was asked to stop.
    void showStop();

    QLabel* title_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* counts_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPointer<TranslationProgress> progress_;
    QTimer timer_;
    QDateTime lastMove_; // when the counts last changed, or the job was shown
    QDateTime jobShown_;
};

} // namespace lumetra
