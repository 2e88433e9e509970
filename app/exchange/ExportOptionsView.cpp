/*
 * Shows a format picker and a language picker that mirror an ExportChoice. A pick goes to the
 * choice, the choice signals the change, and render() then sets both pickers from it, so the
 * choice stays the one source of truth. Picker positions are indexes into allExportFormats() and
 * languages_, which must therefore keep the order in which the items were added.
 */
#include "app/exchange/ExportOptionsView.h"

#include "app/document/Languages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace lumetra {

// The choice is held by reference and must outlive the view. The language list is the view's own,
// while titlesLanguage is needed only here, to name the entries.
ExportOptionsView::ExportOptionsView(ExportChoice& choice, std::vector<ExportLanguage> languages,
                                     std::optional<std::u16string> titlesLanguage, QWidget* parent)
    : QWidget(parent), choice_(choice), languages_(std::move(languages))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(16);

    format_ = new QComboBox;
    for (ExportFormat format : allExportFormats()) format_->addItem(label(format));
    format_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    //: Picker label in the export panel
    auto* formatLabel = new QLabel(tr("Format"));
    formatLabel->setBuddy(format_);

    language_ = new QComboBox;
    for (const ExportLanguage& language : languages_)
        language_->addItem(languageEntry(language, titlesLanguage));
    language_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    //: Picker label in the export panel
    auto* languageLabel = new QLabel(tr("Language"));
    languageLabel->setBuddy(language_);

    row->addWidget(formatLabel, 0, Qt::AlignVCenter);
    row->addWidget(format_, 0, Qt::AlignVCenter);
    row->addWidget(languageLabel, 0, Qt::AlignVCenter);
    row->addWidget(language_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    connect(format_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Qt reports index -1 when nothing is selected; the bounds check keeps that from reaching
        // the list.
        if (index >= 0 && size_t(index) < allExportFormats().size()) choice_.setFormat(allExportFormats()[size_t(index)]);
    });
    connect(language_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && size_t(index) < languages_.size()) choice_.setLanguage(languages_[size_t(index)].language);
    });
    connect(&choice_, &ExportChoice::formatChanged, this, &ExportOptionsView::render);
    connect(&choice_, &ExportChoice::languageChanged, this, &ExportOptionsView::render);
    // Shows the starting values, since no signal has come yet.
    render();
}

QString ExportOptionsView::languageEntry(const ExportLanguage& language, const std::optional<std::u16string>& titlesLanguage)
{
    // An entry without a language stands for the titles' own text and is named after the titles'
    // language, if that is known.
    const auto name = languageName(language.language ? language.language : titlesLanguage);
    if (name) return QString::fromStdU16String(*name);
    //: Language picker entry when the titles' language has no name
    return tr("Language of the titles");
}

void ExportOptionsView::render()
{
    // The pickers follow the choice here; only the operator's picks write back to it.
    const QSignalBlocker formatBlocker(format_);
    // Without the blockers, setting one picker would write to the choice and start another
    // render() halfway through this one. The blocking ends with the function.
    const QSignalBlocker languageBlocker(language_);
    const auto& formats = allExportFormats();
    for (size_t i = 0; i < formats.size(); ++i) {
        if (formats[i] == choice_.format()) format_->setCurrentIndex(int(i));
    }
    // A language no entry stands for (one removed meanwhile) shows the titles' own text.
    int languageIndex = 0;
    for (size_t i = 0; i < languages_.size(); ++i) {
        // Two absent languages compare equal, so a choice of none finds the entry for the titles'
        // own text.
        if (languages_[i].language == choice_.language()) languageIndex = int(i);
    }
    language_->setCurrentIndex(languageIndex);
    // Only the picker is switched off; the chosen language is kept and applies again when the
    // format is no longer CSV.
    language_->setEnabled(choice_.format() != ExportFormat::csv);
}

} // namespace lumetra
