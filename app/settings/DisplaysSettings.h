#pragma once

// The "Displays" tab: the connected displays and what each is for, the choice of the titles display
// when more than one could show them, whether the display shows the selected title while editing,
// and the narrowest letter the device still draws sharply.

#include "app/output/Displays.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace lumetra {

class OutputManager;
class QtPreferences;

class DisplaysSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr double stepperMinimum = 0;
    static constexpr double stepperMaximum = 30;

    DisplaysSettings(QtPreferences& preferences, OutputManager& output, QWidget* parent = nullptr);

    // "1920 × 1080 px · titles": the size and what the display is for.
    QString displayDetail(const ConnectedDisplay& display) const;
    // Remembers a candidate display as the titles display and chooses again; an id that is no
    // longer a candidate changes nothing.
    void selectTitlesDisplay(const QString& id);
    // The stepper's move from a value: by one within 0 to 30, nothing beyond.
    static double stepped(double value, int direction);

    // Null while there are fewer than two candidates.
    QComboBox* titlesDisplayPicker() const { return picker_; }
    QCheckBox* inEditToggle() const { return inEdit_; }
    QLineEdit* letterWidthField() const { return letterField_; }
    QToolButton* stepUp() const { return stepUp_; }
    QToolButton* stepDown() const { return stepDown_; }
    QStringList displayRows() const;
    QStringList warningRows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildDisplays();
    void showLetterWidth();
    double letterWidth() const;
    void setLetterWidth(double value);

    QtPreferences& preferences_;
    OutputManager& output_;
    QVBoxLayout* displaysBox_ = nullptr;
    QVBoxLayout* pickerBox_ = nullptr;
    QVBoxLayout* warningsBox_ = nullptr;
    QComboBox* picker_ = nullptr;
    QCheckBox* inEdit_ = nullptr;
    QLineEdit* letterField_ = nullptr;
    QToolButton* stepUp_ = nullptr;
    QToolButton* stepDown_ = nullptr;
};

} // namespace lumetra
