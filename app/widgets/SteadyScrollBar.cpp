#include "app/widgets/SteadyScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace lumetra {

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

SteadyScrollBar::Look SteadyScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const auto rect = [&](QStyle::SubControl part) {
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
    };
    return {rect(QStyle::SC_ScrollBarSlider), rect(QStyle::SC_ScrollBarSubPage), rect(QStyle::SC_ScrollBarAddPage),
            value() == minimum(), value() == maximum()};
}

void SteadyScrollBar::sliderChange(SliderChange change)
{
    // Orientation changes reach changeEvent/resizeEvent as well; only the numbers are skipped.
    if (change != SliderOrientationChange && painted_ && *painted_ == look()) return;
    QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    painted_ = look();
}

void SteadyScrollBar::changeEvent(QEvent* event)
{
    painted_.reset();
    QScrollBar::changeEvent(event);
}

void SteadyScrollBar::resizeEvent(QResizeEvent* event)
{
    painted_.reset();
    QScrollBar::resizeEvent(event);
}

} // namespace lumetra
