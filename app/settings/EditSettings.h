#pragma once

// The "Edit" tab: whether the structure review colours the label of text that is not spoken, and
// in which colour. The picked colour is stored as "#RRGGBB" once it has settled for 0.25 s.

#include <QColor>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QColorDialog;
class QPushButton;

namespace lumetra {

class QtPreferences;

class EditSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr int storeDelayMs = 250;

    explicit EditSettings(QtPreferences& preferences, QWidget* parent = nullptr);

    QColor picked() const { return picked_; }
    // The colour picker's choice; stored once it stops changing.
    void setPicked(const QColor& colour);
    QCheckBox* coloredToggle() const { return colored_; }
    QPushButton* colourButton() const { return colourButton_; }

protected:
    // The picker shows the stored colour each time the tab comes on screen; a change younger than
    // the delay is dropped when it leaves.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void loadPickedColor();
    void storePickedColor();
    void updateControls();
    void openPicker();

    QtPreferences& preferences_;
    QColor picked_;
    QTimer store_;
    QCheckBox* colored_ = nullptr;
    QPushButton* colourButton_ = nullptr;
    QColorDialog* picker_ = nullptr;
};

} // namespace lumetra
