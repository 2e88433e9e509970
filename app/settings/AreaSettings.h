#pragma once

// The "Projection Area" tab: the editors of the projection area, the corner pin and the edge masks
// over the shared output manager. An empty page until those editors are built.

#include <QWidget>

namespace lumetra {

class OutputManager;

class AreaSettings : public QWidget {
    Q_OBJECT
public:
    explicit AreaSettings(OutputManager& output, QWidget* parent = nullptr);

private:
    OutputManager& output_;
};

} // namespace lumetra
