#pragma once

// The Settings window's Updates tab: the automatic-checks toggle, what a check sends, and Check Now
// (disabled while a show is live).

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace lumetra {

class DirectDistribution;
class OutputManager;

class UpdatesSettings : public QWidget {
    Q_OBJECT
public:
    UpdatesSettings(DirectDistribution& updates, OutputManager& output, QWidget* parent = nullptr);

    QCheckBox* automaticToggle() const { return automatic_; }
    QLabel* note() const { return note_; }
    QPushButton* checkNowButton() const { return checkNow_; }

    // The note under the toggle for an update server's host (empty: none).
    static QString noteText(const QString& host);

private:
    void refresh();

    DirectDistribution& updates_;
    OutputManager& output_;
    QCheckBox* automatic_;
    QLabel* note_;
    QPushButton* checkNow_;
};

} // namespace lumetra
