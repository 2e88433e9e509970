/*
 * Builds the inspector's row for one title language and the texts shown in it. A row hands a code
 * to its pop-up, which stores it, turns it into a title and reads it again to check the matching
 * entry when the menu is filled. Picking an entry only emits its code: the stored code stays as it
 * was until someone passes the new one back through set() or setCode().
 */
#include "app/inspector/LanguageRows.h"

#include "app/document/Languages.h"
#include "app/widgets/Symbols.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace lumetra::inspector {

QString languageSourceLabel(const TitleLanguage& language)
{
    if (language.translatedBy)
        return QCoreApplication::translate("Inspector", "Translated by %1")
            .arg(QString::fromStdU16String(*language.translatedBy));
    if (language.scriptName) return QString::fromStdU16String(*language.scriptName);
    //: Source of a language whose titles were typed
    return QCoreApplication::translate("Inspector", "Written by hand");
}

QString languageDisplayName(const std::u16string& code)
{
    return QString::fromStdU16String(languageName(code).value_or(code));
}

LanguagePopUp::LanguagePopUp(QWidget* parent) : PopUp(parent)
{
    setFiller([this](QMenu* menu) {
        QStringList names;
        // Stays empty when no code is set or the code is not in the list, and then no entry is
        // named as checked.
        std::optional<int> checked;
        const auto& languages = allLanguages();
        for (size_t i = 0; i < languages.size(); ++i) {
            names.push_back(QString::fromStdU16String(languages[i].name));
            if (code_ == languages[i].code) checked = int(i);
        }
        // The index is a position in names and is used on allLanguages() again, so names must keep
        // one entry per language in the same order; sorting or skipping here would report the
        // wrong code.
        addChoices(menu, names, checked, [this](int index) { emit chosen(allLanguages()[size_t(index)].code); });
    });
    setCode(std::nullopt);
}

void LanguagePopUp::setCode(const std::optional<std::u16string>& code)
{
    code_ = code;
    // A code without a name is stored all the same, but the title shows the dash, whereas
    // languageDisplayName falls back on the code.
    const auto name = code ? languageName(*code) : std::nullopt;
    setTitle(name ? QString::fromStdU16String(*name) : QStringLiteral("\u2013"));
}

TitleLanguageRow::TitleLanguageRow(bool removable, QWidget* parent) : QWidget(parent)
{
    setCardBackground(this);
    setMinimumHeight(24);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(8);
    // Made without a parent: adding it to the layout makes the row its owner.
    popUp_ = new LanguagePopUp;
    popUp_->setMinimumWidth(92);
    layout->addWidget(popUp_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addSpacing(4);
    source_ = new MiddleElidedLabel;
    layout->addWidget(source_, 1);
    // Without removable, remove_ stays null, and so does what removeButton() returns.
    if (removable) {
        remove_ = new QToolButton;
        remove_->setAutoRaise(true);
        remove_->setIcon(symbolIcon(QStringLiteral("minus.circle"), palette().color(QPalette::WindowText)));
        //: Tool tip of the button that removes an added language
        remove_->setToolTip(QCoreApplication::translate("Inspector", "Remove this language and its titles"));
        connect(remove_, &QToolButton::clicked, this, &TitleLanguageRow::removeClicked);
        layout->addWidget(remove_);
    }
}

void TitleLanguageRow::set(const std::optional<std::u16string>& code, const QString& source)
{
    popUp_->setCode(code);
    source_->setFullText(source);
}

QString TitleLanguageRow::source() const { return source_->fullText(); }

} // namespace lumetra::inspector
