#pragma once

// The languages of the titles as the inspector shows them: a row per language with its pop-up of
// every language, where its titles came from and, for an added language, a remove button.

#include "app/document/Project.h"
#include "app/inspector/InspectorBlocks.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QToolButton;

namespace lumetra::inspector {

// "Translated by <service>", else the script's file name, else "Written by hand".
QString languageSourceLabel(const TitleLanguage& language);
// The name of a code in the interface language; the code itself when it has none.
QString languageDisplayName(const std::u16string& code);

// A pop-up of every language, titled with the current one's name ("–" for none); choosing an
// entry reports its code. There is no entry that clears the code.
class LanguagePopUp : public PopUp {
    Q_OBJECT
public:
    explicit LanguagePopUp(QWidget* parent = nullptr);
    void setCode(const std::optional<std::u16string>& code);
    const std::optional<std::u16string>& code() const { return code_; }

signals:
    void chosen(const std::u16string& code);

private:
    std::optional<std::u16string> code_;
};

// One language of the titles: pop-up, source, and a remove button when `remove` is given.
class TitleLanguageRow : public QWidget {
    Q_OBJECT
public:
    TitleLanguageRow(bool removable, QWidget* parent = nullptr);
    void set(const std::optional<std::u16string>& code, const QString& source);
    LanguagePopUp* popUp() const { return popUp_; }
    QToolButton* removeButton() const { return remove_; }
    QString source() const;

signals:
    void removeClicked();

private:
    LanguagePopUp* popUp_ = nullptr;
    MiddleElidedLabel* source_ = nullptr;
    QToolButton* remove_ = nullptr;
};

} // namespace lumetra::inspector
