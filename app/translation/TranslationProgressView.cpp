#include "app/translation/TranslationProgressView.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace lumetra {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("TranslationProgressView", text); }

constexpr int barRange = 1000;

} // namespace

QString formatTimeLeft(double seconds)
{
    const qint64 whole = seconds > 0 ? qint64(std::floor(seconds)) : 0;
    const qint64 parts[3] = {whole / 3600, whole / 60 % 60, whole % 60};
    const QString units[3] = {
        //: Abbreviated hours in the time left of a translation
        tr("%1 hr"),
        //: Abbreviated minutes in the time left of a translation
        tr("%1 min"),
        //: Abbreviated seconds in the time left of a translation
        tr("%1 sec")};
    QStringList shown;
    for (int i = 0; i < 3 && shown.size() < 2; ++i) {
        if (parts[i] != 0) shown << units[i].arg(parts[i]);
        else if (!shown.isEmpty()) break; // the two units shown are adjacent
    }
    if (shown.isEmpty()) shown << units[2].arg(0);
    return shown.join(QStringLiteral(", "));
}

QString progressCountsLine(qint64 done, qint64 total, std::optional<double> remaining)
{
    //: Translation progress; %1 speeches of %2 are translated
    QString line = tr("%1 of %2 speeches").arg(done).arg(total);
    if (remaining)
        //: Translation progress: the estimated time left; %1 is a duration ("1 min, 5 sec")
        line += QStringLiteral("  ·  ") + tr("about %1 left").arg(formatTimeLeft(*remaining));
    return line;
}

QString stillCountsLine(qint64 done, qint64 total, double elapsed)
{
    //: Translation progress while the counts stand still; %1 is the time the job has run ("1 min, 5 sec")
    return progressCountsLine(done, total, std::nullopt) + QStringLiteral("  ·  ") + tr("working, %1").arg(formatTimeLeft(elapsed));
}

TranslationProgressView::TranslationProgressView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignCenter);
    title_ = new QLabel;
    title_->setTextFormat(Qt::PlainText);
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    bar_ = new QProgressBar;
    bar_->setRange(0, barRange);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(320);
    layout->addWidget(bar_, 0, Qt::AlignHCenter);
    counts_ = new QLabel;
    // Digits of one width, so the line does not jitter as the numbers change.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    counts_->setFont(digits);
    counts_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(counts_, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    //: Button that stops a running translation
    stop_ = new QPushButton(tr("Stop"));
    //: Help of the Stop button
    stop_->setToolTip(tr("Stop the translation: no language is added"));
    layout->addWidget(stop_, 0, Qt::AlignHCenter);
    // The job obeys only when its running batch ends, which can take minutes: the button shows at
    // once that it was taken.
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (!progress_) return;
        progress_->stop();
        showStop();
    });
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &TranslationProgressView::refresh);
}

void TranslationProgressView::setJob(const QString& title, TranslationProgress* progress)
{
    if (progress_ != progress) {
        if (progress_) disconnect(progress_, nullptr, this, nullptr);
        progress_ = progress;
        lastMove_ = jobShown_ = QDateTime::currentDateTimeUtc();
        if (progress) {
            const auto moved = [this] {
                lastMove_ = QDateTime::currentDateTimeUtc();
                refresh();
            };
            connect(progress, &TranslationProgress::doneChanged, this, moved);
            connect(progress, &TranslationProgress::totalChanged, this, moved);
        }
    }
    title_->setText(title);
    showStop();
    if (progress) timer_.start();
    else timer_.stop();
    refresh();
}

void TranslationProgressView::refresh() { refreshAt(QDateTime::currentDateTimeUtc()); }

void TranslationProgressView::refreshAt(const QDateTime& now)
{
    if (!progress_) {
        counts_->clear();
        bar_->setRange(0, barRange);
        bar_->setValue(0);
        return;
    }
    const qint64 done = progress_->done(), total = progress_->total();
    // A batch can take minutes, and the key or the first answer as long: counts that stand still
    // say the job works on, and for how long, rather than look stuck.
    const bool still = lastMove_.msecsTo(now) >= stillShownAfterMs && (total == 0 || done < total);
    const bool busy = still && done == 0;
    bar_->setRange(0, busy ? 0 : barRange);
    if (!busy) bar_->setValue(int(std::lround(progress_->fraction() * barRange)));
    const std::optional<double> remaining = progress_->remaining(now);
    if (still && !remaining) {
        counts_->setText(stillCountsLine(done, total, double(jobShown_.msecsTo(now)) / 1000.0));
    } else {
        counts_->setText(progressCountsLine(done, total, remaining));
    }
}

bool TranslationProgressView::barIsBusy() const { return bar_->maximum() == 0; }

void TranslationProgressView::showStop()
{
    const bool stopping = progress_ && progress_->stopped();
    stop_->setEnabled(progress_ && !stopping);
    stop_->setText(stopping ?
                       //: The Stop button once pressed, while the running batch ends
                       tr("Stopping…") :
                       //: Button that stops a running translation
                       tr("Stop"));
}

QString TranslationProgressView::title() const { return title_->text(); }
QString TranslationProgressView::countsLine() const { return counts_->text(); }
int TranslationProgressView::barValue() const { return bar_->value(); }

} // namespace lumetra
