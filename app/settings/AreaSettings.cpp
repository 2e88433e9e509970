#include "app/settings/AreaSettings.h"

#include "app/output/GeometryCanvases.h"
#include "app/output/OutputManager.h"
#include "app/settings/AreaCanvas.h"
#include "app/widgets/PreferenceControls.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace lumetra {
namespace {

constexpr int canvasFrameHeight = 260;
constexpr int fieldLimit = 10'000'000;

// A frame that tells when its size changes, so that the canvas keeps the display's shape in it.
class CanvasFrame : public QWidget {
public:
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (resized) resized();
    }
};

QLabel* sectionHeader(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame* section()
{
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

QSpinBox* pixelField()
{
    auto* field = new QSpinBox;
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setRange(-fieldLimit, fieldLimit);
    field->setGroupSeparatorShown(true);
    field->setKeyboardTracking(false); // taken over on Return or when the field loses focus
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(64);
    return field;
}

// A row of labelled fields, 16 points apart.
QHBoxLayout* fieldRow(const QStringList& labels, const std::array<QSpinBox*, 4>& fields)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    for (int i = 0; i < 4; ++i) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(4);
        auto* label = new QLabel(labels[i]);
        label->setBuddy(fields[size_t(i)]);
        fields[size_t(i)]->setAccessibleName(labels[i]);
        pair->addWidget(label);
        pair->addWidget(fields[size_t(i)]);
        row->addLayout(pair);
    }
    row->addStretch();
    return row;
}

QHBoxLayout* buttonRow(QPushButton* button)
{
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch();
    return row;
}

QString wholeNumber(double value) { return QString::number(qlonglong(std::llround(value))); }

} // namespace

AreaSettings::AreaSettings(OutputManager& output, QWidget* parent) : QWidget(parent), output_(output)
{
    auto* layout = new QVBoxLayout(this);

    auto* canvasSection = section();
    auto* canvasLayout = new QVBoxLayout(canvasSection);
    header_ = sectionHeader({});
    canvasLayout->addWidget(header_);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(0);
    auto* pickerBox = new QWidget;
    pickerBox->setLayout(pickerRow);
    //: The hidden label of the picker of what the projection settings adjust
    pickerBox->setAccessibleName(tr("Adjust"));
    picker_ = new QButtonGroup(this);
    picker_->setExclusive(true);
    for (AdjustMode mode : allAdjustModes) {
        auto* button = new QPushButton(adjustModeTitle(mode));
        button->setCheckable(true);
        button->setChecked(mode == mode_);
        picker_->addButton(button, int(mode));
        pickerRow->addWidget(button);
    }
    connect(picker_, &QButtonGroup::idClicked, this, [this](int id) { setMode(AdjustMode(id)); });
    auto* centredPicker = new QHBoxLayout;
    centredPicker->addStretch();
    centredPicker->addWidget(pickerBox);
    centredPicker->addStretch();
    canvasLayout->addLayout(centredPicker);

    auto* frame = new CanvasFrame;
    frame->setFixedHeight(canvasFrameHeight);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    frame->resized = [this] { placeCanvas(); };
    canvasFrame_ = frame;
    canvasLayout->addWidget(canvasFrame_);

    auto* footer = new QVBoxLayout;
    footer->setSpacing(4);
    help_ = captionLabel(QString(), this);
    saving_ = captionLabel(QString(), this);
    footer->addWidget(help_);
    footer->addWidget(saving_);
    canvasLayout->addLayout(footer);
    layout->addWidget(canvasSection);

    auto* modeSection = section();
    sections_ = new QStackedLayout(modeSection);

    for (auto& field : areaFields_) field = pixelField();
    for (auto& field : maskFields_) field = pixelField();

    auto* areaPage = new QWidget;
    auto* areaLayout = new QVBoxLayout(areaPage);
    //: Projection Area settings: header of the area's fields
    areaLayout->addWidget(sectionHeader(tr("Position and size in pixels")));
    areaLayout->addLayout(fieldRow({
                                       //: Projection Area settings: field of the area's left edge
                                       tr("X"),
                                       //: Projection Area settings: field of the area's top edge
                                       tr("Y"),
                                       //: Projection Area settings: field of the area's width
                                       tr("Width"),
                                       //: Projection Area settings: field of the area's height
                                       tr("Height"),
                                   },
                                   areaFields_));
    //: Projection Area settings: button that makes the area the whole display
    resetArea_ = new QPushButton(tr("Reset to Full Screen"));
    areaLayout->addLayout(buttonRow(resetArea_));
    areaLayout->addStretch();
    sections_->addWidget(areaPage);

    auto* cornersPage = new QWidget;
    auto* cornersLayout = new QVBoxLayout(cornersPage);
    //: Projection Area settings: button that puts the corner pin back on the display's corners
    resetCorners_ = new QPushButton(tr("Reset Corners"));
    cornersLayout->addLayout(buttonRow(resetCorners_));
    cornersLayout->addStretch();
    sections_->addWidget(cornersPage);

    auto* masksPage = new QWidget;
    auto* masksLayout = new QVBoxLayout(masksPage);
    //: Projection Area settings: header of the edge masks' fields
    masksLayout->addWidget(sectionHeader(tr("Masks in pixels")));
    masksLayout->addLayout(fieldRow({
                                        //: Projection Area settings: field of the top mask
                                        tr("Top"),
                                        //: Projection Area settings: field of the bottom mask
                                        tr("Bottom"),
                                        //: Projection Area settings: field of the left mask
                                        tr("Left"),
                                        //: Projection Area settings: field of the right mask
                                        tr("Right"),
                                    },
                                    maskFields_));
    //: Projection Area settings: button that sets every edge mask to nothing
    removeMasks_ = new QPushButton(tr("Remove Masks"));
    masksLayout->addLayout(buttonRow(removeMasks_));
    masksLayout->addStretch();
    sections_->addWidget(masksPage);
    layout->addWidget(modeSection);
    layout->addStretch();

    for (AreaField field : {AreaField::x, AreaField::y, AreaField::width, AreaField::height})
        connect(areaFields_[size_t(field)], &QSpinBox::valueChanged, this, [this, field](int value) {
            if (refreshing_) return;
            OutputGeometry g = geometry();
            g.area = areaWithField(g.area, field, value, pixels());
            write(g);
            refresh(true);
        });
    for (MaskEdge edge : allMaskEdges)
        connect(maskFields_[size_t(edge)], &QSpinBox::valueChanged, this, [this, edge](int value) {
            if (refreshing_) return;
            write(maskWithField(geometry(), edge, value, pixels()));
            refresh(true);
        });
    connect(resetArea_, &QPushButton::clicked, this, &AreaSettings::resetArea);
    connect(resetCorners_, &QPushButton::clicked, this, &AreaSettings::resetCorners);
    connect(removeMasks_, &QPushButton::clicked, this, &AreaSettings::removeMasks);

    // Whatever changes the geometry, the owner, the titles display or the sample shows here.
    connect(&output_, &OutputManager::pictureChanged, this, [this] { refresh(); });
    connect(&output_, &OutputManager::statusChanged, this, [this] { refresh(); });

    makeCanvas();
    refresh(true);
}

AreaSettings::~AreaSettings()
{
    if (adjusting_) output_.setAdjustMode(std::nullopt);
}

OutputGeometry AreaSettings::geometry() const { return output_.currentGeometry(); }

void AreaSettings::write(const OutputGeometry& geometry) { output_.setGeometry(geometry); }

Size2D AreaSettings::pixels() const
{
    const QSizeF size = output_.outputPixelSize();
    return {size.width(), size.height()};
}

void AreaSettings::setMode(AdjustMode mode)
{
    if (QAbstractButton* button = picker_->button(int(mode))) button->setChecked(true);
    if (mode == mode_) return;
    mode_ = mode;
    makeCanvas();
    if (adjusting_) output_.setAdjustMode(mode_);
    refresh(true);
}

void AreaSettings::makeCanvas()
{
    // Each mode's canvas is made afresh: the corner editor starts on the top-left corner again.
    delete canvas_;
    GeometryBinding binding{[this] { return geometry(); }, [this](const OutputGeometry& g) { write(g); }};
    switch (mode_) {
    case AdjustMode::area: canvas_ = new AreaCanvas(std::move(binding), canvasFrame_); break;
    case AdjustMode::corners: canvas_ = new CornerCanvas(std::move(binding), canvasFrame_); break;
    case AdjustMode::masks: canvas_ = new MaskCanvas(std::move(binding), canvasFrame_); break;
    }
    sections_->setCurrentIndex(int(mode_));
    placeCanvas();
    canvas_->show();
}

void AreaSettings::placeCanvas()
{
    if (!canvas_) return;
    // The display's shape, as large as the frame allows, centred.
    const Size2D p = pixels();
    const double aspect = p.width / p.height;
    double w = canvasFrame_->width(), h = w / aspect;
    if (h > canvasFrame_->height()) {
        h = canvasFrame_->height();
        w = h * aspect;
    }
    const int iw = int(std::lround(w)), ih = int(std::lround(h));
    canvas_->setGeometry((canvasFrame_->width() - iw) / 2, (canvasFrame_->height() - ih) / 2, iw, ih);
}

QString AreaSettings::sizeHeader() const
{
    const Size2D p = pixels();
    if (const auto& target = output_.target())
        //: Projection Area settings header; %1 the titles display's name, %2 × %3 its size in pixels
        return tr("“%1”, %2 × %3 px").arg(target->name, wholeNumber(p.width), wholeNumber(p.height));
    //: Projection Area settings header without a titles display; %1 × %2 the project device's size in pixels
    return tr("No titles display: %1 × %2 px (project device)").arg(wholeNumber(p.width), wholeNumber(p.height));
}

QString AreaSettings::modeHelp() const
{
    switch (mode_) {
    case AdjustMode::area:
        //: Projection Area settings: help of the area canvas
        return tr("Where the titles go. Drag the area to move it, drag a handle to resize it. Edges and centre snap. "
                  "Arrow keys move it by one pixel, with Shift by ten.");
    case AdjustMode::corners:
        //: Projection Area settings: help of the corner-pin canvas
        return tr("Drag the corners until the grid on the display matches the screen (corner pin). Click a corner, "
                  "then use the arrow keys to move it by one pixel, with Shift by ten; Tab selects the next corner.");
    case AdjustMode::masks:
        //: Projection Area settings: help of the edge-mask canvas
        return tr("Black bands from the edges of the display, for light that falls outside the screen. Drag the "
                  "handles on the edges.");
    }
    return {};
}

QString AreaSettings::savingNote() const
{
    if (output_.owner())
        //: Projection Area settings: where a change is kept while a project drives the titles display
        return tr("Saved in the project that drives the titles display, so that it works the same on another "
                  "computer.");
    //: Projection Area settings: where a change is kept without a project
    return tr("No project is open: these settings are the starting point for new projects.");
}

void AreaSettings::resetArea()
{
    OutputGeometry g = geometry();
    g.area = OutputGeometry{}.area;
    write(g);
}

void AreaSettings::resetCorners()
{
    OutputGeometry g = geometry();
    g.corners = OutputGeometry{}.corners;
    write(g);
}

void AreaSettings::removeMasks()
{
    OutputGeometry g = geometry();
    g.maskTop = g.maskBottom = g.maskLeft = g.maskRight = 0;
    write(g);
}

void AreaSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar is no new showing of the tab.
    if (event->spontaneous() || adjusting_) return;
    output_.start();
    adjusting_ = true;
    output_.setAdjustMode(mode_);
    refresh(true);
}

void AreaSettings::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !adjusting_) return;
    adjusting_ = false;
    output_.setAdjustMode(std::nullopt);
}

void AreaSettings::refresh(bool fields)
{
    refreshing_ = true;
    const Size2D p = pixels();
    const OutputGeometry g = geometry();
    header_->setText(sizeHeader());
    help_->setText(modeHelp());
    saving_->setText(savingNote());

    // A field being typed into keeps its text until it is taken over.
    const auto show = [&](QSpinBox* field, long long value) {
        if (fields || !field->hasFocus()) field->setValue(int(std::clamp<long long>(value, -fieldLimit, fieldLimit)));
    };
    const GeometryRect a = g.area.standardized();
    show(areaFields_[0], pixelValue(a.x, p.width));
    show(areaFields_[1], pixelValue(a.y, p.height));
    show(areaFields_[2], pixelValue(a.width, p.width));
    show(areaFields_[3], pixelValue(a.height, p.height));
    for (MaskEdge edge : allMaskEdges)
        show(maskFields_[size_t(edge)],
             pixelValue(lumetra::mask(g, edge), edge == MaskEdge::top || edge == MaskEdge::bottom ? p.height : p.width));
    resetCorners_->setEnabled(!isUnitSquare(g.corners));

    CanvasSample sample;
    sample.pixels = p;
    sample.lines = output_.adjustmentSample();
    if (const ShowController* owner = output_.owner()) sample.settings = owner->settings();
    if (auto* c = qobject_cast<AreaCanvas*>(canvas_)) c->setSample(sample);
    else if (auto* c = qobject_cast<CornerCanvas*>(canvas_)) c->setSample(sample);
    else if (auto* c = qobject_cast<MaskCanvas*>(canvas_)) c->setSample(sample);
    placeCanvas();
    refreshing_ = false;
}

} // namespace lumetra
