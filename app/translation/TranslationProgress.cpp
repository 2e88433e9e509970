/*
 * Keeps the counts of a translation job, signals their changes and estimates the time left from
 * the average pace since the start.
 */
#include "app/translation/TranslationProgress.h"

namespace lumetra {

TranslationProgress::TranslationProgress(QObject* parent) : QObject(parent) {}

void TranslationProgress::setDone(qint64 done)
{
    if (done == done_) return;
    done_ = done;
    emit doneChanged(done_);
}

void TranslationProgress::setTotal(qint64 total)
{
    if (total == total_) return;
    total_ = total;
    emit totalChanged(total_);
}

void TranslationProgress::start(qint64 total) { start(total, QDateTime::currentDateTimeUtc()); }

// Leaves stopped_ as it is, so a Stop from before the start still counts.
void TranslationProgress::start(qint64 total, const QDateTime& now)
{
    setTotal(total);
    setDone(0);
    started_ = now;
}

double TranslationProgress::fraction() const
{
    if (total_ == 0) return 0;
    return double(done_) / double(total_);
}

std::optional<double> TranslationProgress::remaining(const QDateTime& now) const
{
    const double elapsed = double(started_.msecsTo(now)) / 1000.0;
    // This also covers a total of 0, and keeps the division below from a zero done_.
    if (done_ < 5 || elapsed <= 2.0 || done_ >= total_) return std::nullopt;
    // 10 of 40 done after 20 s: 30 left at 2 s each gives 60 s.
    return double(total_ - done_) * (elapsed / double(done_));
}

} // namespace lumetra
