#pragma once

// A scroll bar drawn again only when it would look different. In a list of thousands of rows a
// scroll by a few rows, or a row growing by a few pixels, changes the slider's numbers but leaves
// the handle on the same pixels; repainting it then costs the scroll's frame for nothing.

#include <QRect>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <optional>

namespace lumetra {

class SteadyScrollBar final : public QScrollBar {
public:
    explicit SteadyScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // What the style draws from the slider's numbers: where the handle and the pages around it
    // are, and whether the value sits at either end (the arrows grey out there).
    struct Look {
        QRect slider, subPage, addPage;
        bool atMinimum = false, atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<Look> painted_;
    // The style's option, made once while the bar keeps its size, range and look: a scroll's steps
    // only move the position.
    mutable std::optional<QStyleOptionSlider> option_;
};

} // namespace lumetra
