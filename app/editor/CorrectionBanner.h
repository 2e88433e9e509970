#pragma once

// The banner above the titles list while a correction mode is on: the mode's symbol, how many
// titles it lists, Update while the list may be out of date, and Done.

#include "app/editor/CorrectionMode.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;

namespace lumetra {

struct CorrectionBannerContent {
    QString symbol;
    QString text;
    bool showsUpdate = false;

    bool operator==(const CorrectionBannerContent&) const = default;
};

CorrectionBannerContent correctionBannerContent(CorrectionMode mode, int64_t listed, bool listStale);

class CorrectionBanner : public QWidget {
    Q_OBJECT
public:
    explicit CorrectionBanner(QWidget* parent = nullptr);

    void setContent(const CorrectionBannerContent& content);
    const CorrectionBannerContent& content() const { return content_; }
    QPushButton* updateButton() const { return update_; }
    QPushButton* doneButton() const { return done_; }
    QLabel* textLabel() const { return text_; }

signals:
    void updateClicked();
    void doneClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    CorrectionBannerContent content_;
    QLabel* symbol_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* done_ = nullptr;
};

} // namespace lumetra
