#pragma once

// The bar under the titles list: the language picker, the counts of titles, Translate Missing,
// what a title may hold and the buttons that start a correction mode. It shows what
// statusBarItems() decides and reports the operator's choices through its callbacks.

#include "app/editor/StatusBarModel.h"

#include <QWidget>

#include <functional>
#include <map>

class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

namespace lumetra {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(std::optional<std::u16string>)> chooseLanguage;
        std::function<void(TranslationService)> translateMissing;
        std::function<void(std::optional<CorrectionMode>)> correct;
    };

    explicit StatusBar(Callbacks callbacks, QWidget* parent = nullptr);

    void setState(const StatusBarState& state, const std::optional<std::u16string>& language);
    const std::vector<StatusBarItem>& items() const { return items_; }

    // The widget of an item; hidden while the item is absent.
    QWidget* itemWidget(StatusBarItem::Kind kind) const;
    QComboBox* languagePicker() const { return picker_; }
    QMenu* translateMenu() const { return translateMenu_; }

private:
    QWidget* labelWithSymbol(QLabel*& text, QLabel*& symbol);
    void fillPicker(const std::vector<LanguageChoice>& choices, const std::optional<std::u16string>& language);
    void fillTranslateMenu(const std::vector<TranslationService>& services);

    Callbacks callbacks_;
    std::vector<StatusBarItem> items_;
    std::vector<LanguageChoice> choices_;
    std::vector<TranslationService> services_;
    std::map<StatusBarItem::Kind, QWidget*> widgets_;
    QComboBox* picker_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* untranslatedText_ = nullptr;
    QLabel* untranslatedSymbol_ = nullptr;
    QToolButton* translate_ = nullptr;
    QMenu* translateMenu_ = nullptr;
    QLabel* blankText_ = nullptr;
    QLabel* blankSymbol_ = nullptr;
    QLabel* measure_ = nullptr;
    QToolButton* doNotFit_ = nullptr;
    QToolButton* spelling_ = nullptr;
};

} // namespace lumetra
