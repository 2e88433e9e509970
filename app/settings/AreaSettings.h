#pragma once

// The "Projection Area" settings tab: the area, the corner pin or the edge masks of the geometry
// in force, one at a time, on a canvas that shows the titles display in miniature, with fields in
// display pixels and a reset per part. Every change goes through the output manager, which keeps
// it app-wide and in the project that drives the titles display; while the tab is shown the
// titles display shows a sample title with the guide of what is adjusted.

#include "app/output/AdjustMode.h"
#include "app/output/GeometryEditing.h"

#include <QWidget>

#include <array>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedLayout;

namespace lumetra {

class OutputManager;
class AreaCanvas;
class CornerCanvas;
class MaskCanvas;

class AreaSettings : public QWidget {
    Q_OBJECT
public:
    explicit AreaSettings(OutputManager& output, QWidget* parent = nullptr);
    ~AreaSettings() override;

    AdjustMode mode() const { return mode_; }
    void setMode(AdjustMode mode);

    // The parts, exposed for tests.
    QString sizeHeader() const;
    QString modeHelp() const;
    QString savingNote() const;
    QWidget* canvas() const { return canvas_; }
    QSpinBox* areaField(AreaField field) const { return areaFields_[size_t(field)]; }
    QSpinBox* maskField(MaskEdge edge) const { return maskFields_[size_t(edge)]; }
    QPushButton* resetAreaButton() const { return resetArea_; }
    QPushButton* resetCornersButton() const { return resetCorners_; }
    QPushButton* removeMasksButton() const { return removeMasks_; }

    // The three resets; each changes one part of the geometry.
    void resetArea();
    void resetCorners();
    void removeMasks();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    OutputGeometry geometry() const;
    void write(const OutputGeometry& geometry);
    Size2D pixels() const;
    void makeCanvas();
    void placeCanvas();
    void refresh(bool fields = false);

    OutputManager& output_;
    AdjustMode mode_ = AdjustMode::area;
    bool adjusting_ = false;
    bool refreshing_ = false;

    QLabel* header_ = nullptr;
    QButtonGroup* picker_ = nullptr;
    QWidget* canvasFrame_ = nullptr;
    QWidget* canvas_ = nullptr;
    QLabel* help_ = nullptr;
    QLabel* saving_ = nullptr;
    QStackedLayout* sections_ = nullptr;
    std::array<QSpinBox*, 4> areaFields_{};
    std::array<QSpinBox*, 4> maskFields_{};
    QPushButton* resetArea_ = nullptr;
    QPushButton* resetCorners_ = nullptr;
    QPushButton* removeMasks_ = nullptr;
};

} // namespace lumetra
