#pragma once

// The picture of the titles window and of the Titles Preview: the output surface fed from the
// output manager, following every change of the owner's show, the adjust mode, the geometry and
// the preferences as it happens.

#include <QWidget>

namespace lumetra {

class OutputManager;
class OutputSurface;

class OutputView : public QWidget {
    Q_OBJECT
public:
    enum class Kind {
        titles, // frameless, on top, never focused, covering the titles display
        preview // "Titles Preview": a normal window, the picture letterboxed to the display's shape
    };

    OutputView(OutputManager& manager, Kind kind);

    Kind kind() const { return kind_; }
    OutputSurface& surface() { return *surface_; }
    // Re-reads the picture from the manager; repaints only when it changed.
    void sync();
    // Hides the pointer over the titles window (never over the preview).
    void setPointerHidden(bool hidden);
    bool isPointerHidden() const { return pointerHidden_; }

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutSurface();

    OutputManager& manager_;
    Kind kind_;
    OutputSurface* surface_;
    bool pointerHidden_ = false;
};

} // namespace lumetra
