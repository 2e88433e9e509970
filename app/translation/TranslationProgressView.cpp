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
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (progress_) progress_->stop();
    });
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &TranslationProgressView::refresh);
}

void TranslationProgressView::setJob(const QString& title, TranslationProgress* progress)
{
    if (progress_ != progress) {
        if (progress_) disconnect(progress_, nullptr, this, nullptr);
        progress_ = progress;
        if (progress) {
            connect(progress, &TranslationProgress::doneChanged, this, &TranslationProgressView::refresh);
            connect(progress, &TranslationProgress::totalChanged, this, &TranslationProgressView::refresh);
        }
    }
    title_->setText(title);
    if (progress) timer_.start();
    else timer_.stop();
    refresh();
}

void TranslationProgressView::refresh()
{
    if (!progress_) {
        counts_->clear();
        bar_->setValue(0);
        return;
    }
    bar_->setValue(int(std::lround(progress_->fraction() * barRange)));
    counts_->setText(progressCountsLine(progress_->done(), progress_->total(), progress_->remaining()));
}

QString TranslationProgressView::title() const { return title_->text(); }
QString TranslationProgressView::countsLine() const { return counts_->text(); }
int TranslationProgressView::barValue() const { return bar_->value(); }

} // namespace lumetra
