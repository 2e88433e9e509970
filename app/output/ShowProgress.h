#pragma once

// The progress through the titles in the Show screen's control bar: "3 / 250", the live title's
// act and scene, and a bar.

#include "app/document/Project.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QProgressBar;

namespace lumetra {

// "3 / 250", or "– / 250" when nothing is live; both numbers in the locale's grouping.
QString progressPositionText(size_t count, std::optional<size_t> liveIndex);
// The live title's act and scene that are not empty, joined by " · "; empty without any.
QString progressPlaceText(const TitleItem& title);
// The bar's value and total: the live position from 1 (0 when nothing is live) out of the count,
// out of 1 when there are fewer than two titles.
std::pair<int, int> progressValue(size_t count, std::optional<size_t> liveIndex);

class ShowProgress : public QWidget {
    Q_OBJECT
public:
    explicit ShowProgress(QWidget* parent = nullptr);

    void set(const Titles& titles, std::optional<size_t> liveIndex);

    QString positionText() const;
    QString placeText() const;

private:
    QLabel* position_;
    QLabel* place_;
    QProgressBar* bar_;
};

} // namespace lumetra
