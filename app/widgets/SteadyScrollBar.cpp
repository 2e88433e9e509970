#include "app/widgets/SteadyScrollBar.h"

#include <QStyle>

namespace lumetra {

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

SteadyScrollBar::Look SteadyScrollBar::look() const
{
    if (!option_) {
        option_.emplace();
        initStyleOption(&*option_);
    }
    option_->sliderPosition = sliderPosition();
    option_->sliderValue = value();
    const auto rect = [&](QStyle::SubControl part) {
        return style()->subControlRect(QStyle::CC_ScrollBar, &*option_, part, this);
    };
    return {rect(QStyle::SC_ScrollBarSlider), rect(QStyle::SC_ScrollBarSubPage), rect(QStyle::SC_ScrollBarAddPage),
            value() == minimum(), value() == maximum()};
}

void SteadyScrollBar::sliderChange(SliderChange change)
{
    if (change != SliderValueChange) option_.reset();
    // Orientation changes reach changeEvent/resizeEvent as well; only the numbers are skipped.
    if (change != SliderOrientationChange && painted_ && *painted_ == look()) return;
    QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    // Made afresh at each paint, so nothing set without telling the bar of a change lingers.
    option_.reset();
    painted_ = look();
}

void SteadyScrollBar::changeEvent(QEvent* event)
{
    painted_.reset();
    option_.reset();
    QScrollBar::changeEvent(event);
}

void SteadyScrollBar::resizeEvent(QResizeEvent* event)
{
    painted_.reset();
    option_.reset();
    QScrollBar::resizeEvent(event);
}

} // namespace lumetra
