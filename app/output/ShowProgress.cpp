#include "app/output/ShowProgress.h"

#include "app/widgets/TitleMarks.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

namespace lumetra {

QString progressPositionText(size_t count, std::optional<size_t> liveIndex)
{
    const QLocale locale;
    const QString total = locale.toString(qulonglong(count));
    if (!liveIndex)
        //: Show progress when nothing is live; %1 is the number of titles
        return ShowProgress::tr("– / %1").arg(total);
    //: Show progress; %1 is the live title's number, %2 the number of titles
    return ShowProgress::tr("%1 / %2").arg(locale.toString(qulonglong(*liveIndex + 1)), total);
}

QString progressPlaceText(const TitleItem& title)
{
    QStringList parts;
    if (!title.act.empty()) parts << QString::fromStdU16String(title.act);
    if (!title.scene.empty()) parts << QString::fromStdU16String(title.scene);
    return parts.join(QStringLiteral(" · "));
}

std::pair<int, int> progressValue(size_t count, std::optional<size_t> liveIndex)
{
    const int value = liveIndex ? static_cast<int>(*liveIndex + 1) : 0;
    const int total = count < 2 ? 1 : static_cast<int>(count);
    return {std::min(value, total), total};
}

ShowProgress::ShowProgress(QWidget* parent) : QWidget(parent)
{
    //: Help text of the Show screen's progress
    setToolTip(tr("The title on the display, out of all the titles"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    position_ = new QLabel;
    place_ = new QLabel;
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(font().pointSizeF());
    position_->setFont(digits);
    QPalette secondary = place_->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    place_->setPalette(secondary);
    for (QLabel* label : {position_, place_}) label->setTextFormat(Qt::PlainText);
    row->addWidget(position_);
    row->addWidget(place_);
    row->addStretch();
    column->addLayout(row);
    bar_ = new QProgressBar;
    bar_->setFixedWidth(180);
    bar_->setTextVisible(false);
    bar_->setMaximumHeight(6);
    QPalette green = bar_->palette();
    green.setColor(QPalette::Highlight, systemGreen());
    bar_->setPalette(green);
    column->addWidget(bar_);
    set({}, std::nullopt);
}

void ShowProgress::set(const Titles& titles, std::optional<size_t> liveIndex)
{
    // Held at the size of its text: a label of a fixed size that changes its text is only
    // repainted, while one that may change size has the whole window laid out again on every GO.
    const QString position = progressPositionText(titles.size(), liveIndex);
    // Its digits are of one width: a text that differs from the last in its digits alone is as wide.
    const auto shape = [](QString text) {
        for (QChar& c : text)
            if (c.isDigit()) c = u'0';
        return text;
    };
    const bool resized = shape(position) != shape(position_->text());
    position_->setText(position);
    if (resized || position_->minimumSize() != position_->maximumSize()) position_->setFixedSize(position_->sizeHint());
    const QString place = liveIndex && *liveIndex < titles.size() ? progressPlaceText(titles[*liveIndex]) : QString();
    place_->setText(place);
    place_->setVisible(!place.isEmpty());
    const auto [value, total] = progressValue(titles.size(), liveIndex);
    bar_->setRange(0, total);
    bar_->setValue(value);
}

QString ShowProgress::positionText() const { return position_->text(); }
QString ShowProgress::placeText() const { return place_->text(); }

} // namespace lumetra
