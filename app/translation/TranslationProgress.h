#pragma once

// The advance of one translation job, shared by the window, the job and the progress view. Stop is
// a plain flag the job reads at its own checkpoints; it only ever goes from false to true.

#include <QDateTime>
#include <QObject>

#include <optional>

namespace lumetra {

class TranslationProgress : public QObject {
    Q_OBJECT
public:
    explicit TranslationProgress(QObject* parent = nullptr);

    qint64 done() const { return done_; }
    qint64 total() const { return total_; }
    QDateTime started() const { return started_; }
    bool stopped() const { return stopped_; }

    // Each notifies only when the value really changes.
    void setDone(qint64 done);
    void setTotal(qint64 total);
    void addDone(qint64 count) { setDone(done_ + count); }
    // Redraws nothing: the job sees it at its next checkpoint.
    void stop() { stopped_ = true; }

    // total, then done = 0, then started = now.
    void start(qint64 total);
    void start(qint64 total, const QDateTime& now);

    // done / total; 0 while total is 0.
    double fraction() const;
    // The time left in seconds, once 5 speeches are done more than 2 s after the start and until
    // the last one is.
    std::optional<double> remaining() const { return remaining(QDateTime::currentDateTimeUtc()); }
    std::optional<double> remaining(const QDateTime& now) const;

signals:
    void doneChanged(qint64 done);
    void totalChanged(qint64 total);

private:
    qint64 done_ = 0;
    qint64 total_ = 0;
    QDateTime started_ = QDateTime::currentDateTimeUtc();
    bool stopped_ = false;
};

} // namespace lumetra
