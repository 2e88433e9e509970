#pragma once

// The inspector's kit of widgets: the collapsible section card, the labelled row, the note, the
// number fields, the unit caption, the slider with its field, the borderless pop-up, the name
// field, the menu of saved profiles, the font rows and the advice line. Each shows the values it is
// given and reports what the operator does; the rules behind them live in InspectorValues.

#include "app/inspector/FontChoice.h"
#include "app/inspector/InspectorValues.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QSlider;
class QVBoxLayout;
class QHBoxLayout;

namespace lumetra::inspector {

// White at 5.5 % over the panel: the background of headers, rows and notes.
void setCardBackground(QWidget* widget);
// The secondary text colour.
void setSecondary(QWidget* widget);

// The header of a section: its whole rectangle is one button that flips the section.
class SectionHeader : public QAbstractButton {
    Q_OBJECT
public:
    explicit SectionHeader(const QString& title, QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    // "Hide" while expanded, "Show" while collapsed; drawn only while the pointer is over it.
    QString caption() const;
    bool isHovering() const { return hovering_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString title_;
    bool expanded_ = true;
    bool hovering_ = false;
};

// A card: the header and, while expanded, its rows, 1 point apart.
class InspectorSection : public QWidget {
    Q_OBJECT
public:
    InspectorSection(const QString& title, QWidget* parent = nullptr);
    SectionHeader* header() const { return header_; }
    bool isExpanded() const { return header_->isExpanded(); }
    // Shows or hides the rows; emits nothing.
    void setExpanded(bool expanded);
    void addRow(QWidget* row);
    QVBoxLayout* rows() const { return rows_; }

signals:
    // The operator flipped the section; the owner stores the state and calls setExpanded.
    void expandRequested(bool expanded);

private:
    SectionHeader* header_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

// A row label 92 points wide: shrinks to 85 % of its size, then is cut short.
class RowLabel : public QLabel {
    Q_OBJECT
public:
    explicit RowLabel(const QString& text, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    QString full_;
    QFont base_;
};

// Secondary text on one line, cut short in the middle so its beginning and end stay visible.
class MiddleElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    // As wide as the whole text, and content with far less: the middle gives way.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
};

// A label and its content, stretched to the width and aligned trailing.
class InspectorRow : public QWidget {
    Q_OBJECT
public:
    InspectorRow(const QString& label, QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }

private:
    QWidget* content_ = nullptr;
};

// Caption text in the secondary colour, wrapped over as many lines as it needs.
class InspectorNote : public QLabel {
    Q_OBJECT
public:
    explicit InspectorNote(const QString& text = {}, QWidget* parent = nullptr);
};

// A borderless number field. It shows what `setShownText` gives it unless the operator is typing;
// Return or leaving the field commits the typed text, after which the field shows the value again
// (text that did not parse is dropped).
class ValueField : public QLineEdit {
    Q_OBJECT
public:
    ValueField(int width, const QString& placeholder, QWidget* parent = nullptr);
    void setShownText(const QString& text);

signals:
    void committed(const QString& text);

private:
    QString shown_;
};

// The unit after a field, at least 16 points wide.
class UnitLabel : public QLabel {
    Q_OBJECT
public:
    explicit UnitLabel(const QString& text = {}, QWidget* parent = nullptr);
};

// A slider over a range with its number field and unit. Dragging writes the snapped value; the
// field writes what was typed, through its own rule.
class SliderValue : public QWidget {
    Q_OBJECT
public:
    struct Scale {
        double minimum = 0;
        double maximum = 1;
        double step = 1;
        int fraction = 0;
        QString unit;
        NumberRule rule = NumberRule::any;
    };
    explicit SliderValue(Scale scale, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return value_; }
    QSlider* slider() const { return slider_; }
    ValueField* field() const { return field_; }

signals:
    // A new value from the slider (snapped) or the field; `continuing` while the knob is dragged.
    void edited(double value, bool continuing);

private:
    int position(double value) const;
    Scale scale_;
    double value_ = 0;
    bool updating_ = false;
    QSlider* slider_ = nullptr;
    ValueField* field_ = nullptr;
};

// Adds a checkable choice list to a menu; `choose` gets the chosen index.
void addChoices(QMenu* menu, const QStringList& names, std::optional<int> checked, std::function<void(int)> choose);

// A borderless button showing a title whose menu opens on click; never cut short. The menu's
// entries are made from the latest inputs each time it opens, so an entry is never deleted while
// its own action runs.
class PopUp : public QToolButton {
    Q_OBJECT
public:
    explicit PopUp(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    // The menu as it opens now.
    QMenu* preparedMenu();
    // The entries are a checkable choice list; `choose` gets the chosen index.
    void setChoices(const QStringList& names, std::optional<int> checked, std::function<void(int)> choose);
    // The entries are whatever `fill` adds to the emptied menu.
    void setFiller(std::function<void(QMenu*)> fill);

private:
    QMenu* menu_ = nullptr;
    std::function<void(QMenu*)> fill_;
};

// A borderless name field, placeholder "Name"; every keystroke is reported.
class NameField : public QLineEdit {
    Q_OBJECT
public:
    explicit NameField(QWidget* parent = nullptr);
    // Shows the name unless the operator is typing it.
    void setName(const QString& name);
};

// The menu of saved profiles.
class ProfileMenu : public PopUp {
    Q_OBJECT
public:
    struct Model {
        QStringList names;
        QString current;
        bool isSaved = false;
        bool differsFromSaved = false;
    };
    explicit ProfileMenu(QWidget* parent = nullptr);
    void setModel(const Model& model, std::function<void(const QString&)> choose, std::function<void()> save);
};

// The Font and Style rows over a PostScript name; rebuilt only when the name changes.
class FontRows : public QWidget {
    Q_OBJECT
public:
    explicit FontRows(const FontCatalog& catalog, QWidget* parent = nullptr);
    void setPostScriptName(const std::u16string& name);
    PopUp* familyPopUp() const { return family_; }
    PopUp* stylePopUp() const { return style_; }

signals:
    void chosen(const std::u16string& postScriptName);

private:
    const FontCatalog& catalog_;
    std::optional<std::u16string> shown_;
    PopUp* family_ = nullptr;
    PopUp* style_ = nullptr;
};

// An icon (green check mark or orange warning) and a wrapped text.
class AdviceLine : public QWidget {
    Q_OBJECT
public:
    AdviceLine(bool ok, const QString& text, QWidget* parent = nullptr);
    void set(bool ok, const QString& text);
    bool isOk() const { return ok_; }
    QString text() const;

private:
    bool ok_ = false;
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
};

} // namespace lumetra::inspector
