#pragma once

// The search field "Find Title" of a document window's toolbar, with its list of suggestions
// under it while it has the focus. It shows the window's search text and suggestions and reports
// what the operator types, chooses and submits; the window decides the rest.

#include "app/window/Find.h"

#include <QLineEdit>

#include <functional>

class QListWidget;

namespace lumetra {

class FindField : public QLineEdit {
    Q_OBJECT
public:
    struct Callbacks {
        // The operator typed, or chose a suggestion (its "#N" completion).
        std::function<void(const QString&)> textChanged;
        // The field took or lost the focus.
        std::function<void(bool)> presentedChanged;
        // Return with no suggestion chosen.
        std::function<void()> submit;
    };

    explicit FindField(Callbacks callbacks, QWidget* parent = nullptr);
    ~FindField() override;

    // The window's search text; shown without being reported back.
    void setSearchText(const QString& text);
    void setSuggestions(const FindSuggestions& suggestions);
    // Opens the field: focus, with its text selected.
    void present();

    // The suggestion list (a window of its own, shown under the field).
    QListWidget* suggestionList() const { return list_; }
    const FindSuggestions& suggestions() const { return suggestions_; }
    // Nothing more is reported (the window is going away; losing the focus then is no news).
    void clearCallbacks() { callbacks_ = {}; }
    // Puts the row's completion into the field, as a choice of the operator.
    void choose(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillList();
    void updateList();
    void moveCurrent(int delta);

    Callbacks callbacks_;
    FindSuggestions suggestions_;
    QListWidget* list_ = nullptr;
};

} // namespace lumetra
