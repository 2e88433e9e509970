/*
 * Puts a script on an editable page beside the sidebar and keeps both in step with the owner, who
 * passes the script in through setInputs and gets edits back through the callbacks. Page and
 * sidebar share model_; its commit hook sends the edited text out. When that text returns as the
 * next input, syncWithScript recognises it and leaves the paragraphs alone. Selections from the
 * page, the sidebar and the arrow buttons meet in setSelection.
 */
#include "app/structure/StructureView.h"

#include "app/platform/QtPreferences.h"
#include "app/platform/PlainText.h"
#include "app/widgets/ColorHex.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumetra {
namespace {

QString qstring(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

StructureView::StructureView(Callbacks callbacks, QtPreferences& preferences, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), preferences_(preferences)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    sidebar_ = new StructureSidebar(model_);
    sidebar_->setMinimumWidth(190);
    sidebar_->setMaximumWidth(300);
    sidebar_->reveal = [this](int64_t id) { selectAndReveal(id); };
    splitter->addWidget(sidebar_);

    auto* column = new QWidget;
    column->setMinimumWidth(420);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    {
        auto* bar = new QWidget;
        bar->setObjectName(QStringLiteral("structureHeader"));
        bar->setAutoFillBackground(true);
        QPalette palette = bar->palette();
        QColor accent = palette.color(QPalette::Highlight);
        accent.setAlphaF(0.85f);
        palette.setColor(QPalette::Window, accent);
        palette.setColor(QPalette::WindowText, Qt::white);
        bar->setPalette(palette);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(8);
        header_ = new QLabel;
        header_->setTextFormat(Qt::PlainText);
        // Ignored, so that a long title does not widen the column; refreshChrome shortens the text
        // instead.
        header_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QFont font = header_->font();
        font.setWeight(QFont::Medium);
        header_->setFont(font);
        row->addWidget(header_, 1);
        //: Button of the structure review's header
        auto* done = new QPushButton(tr("Done"));
        done->setObjectName(QStringLiteral("structureDone"));
        //: Help text of the Done button
        done->setToolTip(tr("Back to the titles, made again from the script as corrected here"));
        connect(done, &QPushButton::clicked, this, [this] {
            if (callbacks_.done) callbacks_.done();
        });
        row->addWidget(done);
        columnLayout->addWidget(bar);
    }

    page_ = new ScriptPage;
    page_->setModel(&model_);
    page_->newCharacter = [this](const ParagraphIDs& ids) { askNewCharacter(ids); };
    connect(page_, &ScriptPage::selectionEdited, this, [this](const ParagraphIDs& ids) { setSelection(ids); });
    columnLayout->addWidget(page_, 1);
    columnLayout->addWidget(divider());

    {
        auto* bar = new QWidget;
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        picker_ = new QComboBox;
        picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        //: Accessible name of the script picker
        picker_->setAccessibleName(tr("Script"));
        //: Help text of the script picker
        picker_->setToolTip(tr("The script shown: the one the titles are cut from, another language's, or the spoken one"));
        // activated is emitted for a choice by the user and not for setCurrentIndex, so
        // refreshChrome cannot set it off. The index fits inputs_.choices because the names are
        // added in that order.
        connect(picker_, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && size_t(index) < inputs_.choices.size() && callbacks_.choose)
                callbacks_.choose(inputs_.choices[size_t(index)].id);
        });
        row->addWidget(picker_);
        auto* group = new QWidget;
        auto* groupLayout = new QHBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        groupLayout->setSpacing(0);
        previous_ = new QToolButton;
        previous_->setArrowType(Qt::UpArrow);
        //: Button: the previous paragraph to check
        previous_->setAccessibleName(tr("Previous to Check"));
        next_ = new QToolButton;
        next_->setArrowType(Qt::DownArrow);
        //: Button: the next paragraph to check
        next_->setAccessibleName(tr("Next to Check"));
        for (QToolButton* button : {previous_, next_}) {
            //: Help text of the Previous and Next to Check buttons
            button->setToolTip(tr("Go to the previous or next paragraph to check"));
            groupLayout->addWidget(button);
        }
        connect(previous_, &QToolButton::clicked, this, [this] { goToCheck(false); });
        connect(next_, &QToolButton::clicked, this, [this] { goToCheck(true); });
        row->addWidget(group);
        count_ = new QLabel;
        QFont digits = count_->font();
        digits.setStyleHint(QFont::Monospace);
        count_->setFont(digits);
        QPalette palette = count_->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        count_->setPalette(palette);
        row->addWidget(count_);
        row->addStretch();
        columnLayout->addWidget(bar);
    }
    splitter->addWidget(column);
    splitter->setStretchFactor(0, 0);
    // Extra width goes to the page, while the sidebar starts at about 230 and stays between 190
    // and 300.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 800});

    connect(&model_, &StructureModelObject::toCheckChanged, this, [this] { refreshChrome(); });
    connect(&preferences_, &QtPreferences::changed, this, [this](const QString& key) {
        if (key.startsWith(QStringLiteral("structure."))) readColour();
    });
    readColour();
    refreshChrome();
}

StructureView::~StructureView() = default;

void StructureView::readColour()
{
    const bool colored = preferences_.store().value(preference::notSpokenColored);
    const std::u16string hex = preferences_.store().value(preference::notSpokenColor);
    page_->setNotSpokenColor(colored ? std::optional<QColor>(colorFromHex(qstring(hex))) : std::nullopt);
}

// Both comparisons need the previous inputs_, so they come before it is overwritten, and
// syncWithScript comes after, since it reads the new script from there.
void StructureView::setInputs(const Inputs& inputs)
{
    const bool first = !shown_;
    const bool chosenChanged = !first && inputs.chosen != inputs_.chosen;
    const bool scriptChanged = first || inputs.script != inputs_.script;
    inputs_ = inputs;
    if (scriptChanged) syncWithScript();
    if (first) {
        shown_ = true;
        // Installed after the first script is read, so that loading it cannot go out as an edit.
        // The text and its revision are stored before the callback, because the owner may hand the
        // same text straight back through setInputs.
        model_.model().commit = [this](const std::u16string& text) {
            serialised_ = text;
            serialisedRevision_ = model_.model().revision();
            if (callbacks_.commit) callbacks_.commit(text);
        };
        if (inputs_.focus) selectAndReveal(*inputs_.focus);
    }
    // The ids belong to the script they were selected in. An empty set clears the page without
    // calling setFocus.
    if (chosenChanged) setSelection({});
    refreshChrome();
}

// Compares the script with what the model itself would write. Say an edit makes text T at revision
// 5 and commit stores both: when T comes back and the revision is still 5, the texts match and the
// paragraphs keep their ids. A script changed elsewhere fails the comparison and replaces the
// paragraphs.
void StructureView::syncWithScript()
{
    const StructureModel& model = model_.model();
    if (serialisedRevision_ != model.revision()) {
        serialised_ = reviewFountainText(model.paragraphs());
        serialisedRevision_ = model.revision();
    }
    if (serialised_ == inputs_.script) return;
    ++reads_;
    model_.model().setParagraphs(reviewParagraphs(PackedText::Utf16(inputs_.script)));
}

// The owner is told the first id of the selection; an empty selection leaves it with the focus it
// last got.
void StructureView::setSelection(const ParagraphIDs& ids)
{
    selection_ = ids;
    page_->setSelection(ids);
    if (!ids.empty() && callbacks_.setFocus) callbacks_.setFocus(*ids.begin());
}

// The token makes repeated requests differ: paragraph 7 revealed twice gives {7, 1} and then {7,
// 2}, so the page can tell the second from the first.
void StructureView::selectAndReveal(int64_t id)
{
    setSelection({id});
    reveal_ = ScriptPage::Reveal{id, reveal_ ? reveal_->token + 1 : 1};
    page_->setReveal(reveal_);
}

// Starts from the end of the selection that lies in the direction of travel: with 4 to 9 selected,
// forward starts from 9 and back from 4. Without a selection the model gets no start, and when it
// finds nothing the selection stays as it is.
void StructureView::goToCheck(bool forward)
{
    std::optional<int64_t> from;
    if (!selection_.empty()) from = forward ? *selection_.rbegin() : *selection_.begin();
    if (const auto id = model_.model().nextToCheck(from, forward)) selectAndReveal(*id);
}

QString StructureView::headerText() const
{
    //: Header of the structure review when the chosen script has no name
    QString name = tr("the script");
    for (const StructureChoice& choice : inputs_.choices) {
        if (choice.id == inputs_.chosen) name = choice.name;
    }
    //: Header of the structure review; %1 names the script
    return tr("Editing the structure of %1").arg(name);
}

void StructureView::refreshChrome()
{
    const QString header = headerText();
    header_->setToolTip(plainText::toolTip(header));
    // Before the first layout the label's width says little, so at least 200 pixels are assumed:
    // 120 counts as 200. The tooltip has the full text.
    header_->setText(header_->fontMetrics().elidedText(header, Qt::ElideMiddle, std::max(header_->width(), 200)));

    QStringList names;
    for (const StructureChoice& choice : inputs_.choices) names << choice.name;
    QStringList shown;
    for (int i = 0; i < picker_->count(); ++i) shown << picker_->itemText(i);
    // Refilled when the names differ, so that an ordinary edit of the script does not disturb the
    // picker.
    if (names != shown) {
        const QSignalBlocker blocker(picker_);
        picker_->clear();
        picker_->addItems(names);
    }
    // Refilling puts the picker on its first entry, so the chosen one is set afterwards. It is
    // found by id, which still works when two scripts have the same name.
    for (size_t i = 0; i < inputs_.choices.size(); ++i) {
        if (inputs_.choices[i].id == inputs_.chosen && picker_->currentIndex() != int(i)) {
            const QSignalBlocker blocker(picker_);
            picker_->setCurrentIndex(int(i));
        }
    }
    picker_->setVisible(inputs_.choices.size() >= 2);

    const size_t toCheck = model_.model().toCheck().size();
    previous_->setEnabled(toCheck > 0);
    next_->setEnabled(toCheck > 0);
    count_->setText(toCheck > 0 ?
                                //: Toolbar of the structure review; %1 is the number of paragraphs to check
                                tr("%1 to check").arg(qlonglong(toCheck))
                                //: Toolbar of the structure review when no paragraph is flagged
                                : tr("Nothing to check"));
}

// open() returns at once, so the paragraphs wait in newCharacterFor_ until the dialog is answered.
// The dialog is built on first use and kept, which is why the old name and note are cleared before
// it is shown.
void StructureView::askNewCharacter(const ParagraphIDs& ids)
{
    newCharacterFor_ = ids;
    if (!dialog_) {
        dialog_ = new QDialog(this);
        dialog_->setWindowModality(Qt::WindowModal);
        //: Title of the alert that names a new character
        dialog_->setWindowTitle(tr("New Character"));
        auto* layout = new QVBoxLayout(dialog_);
        auto* title = new QLabel(dialog_->windowTitle());
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        layout->addWidget(title);
        nameField_ = new QLineEdit;
        //: Placeholder of the new character's name
        nameField_->setPlaceholderText(tr("Name"));
        layout->addWidget(nameField_);
        nameNote_ = new QLabel;
        nameNote_->setWordWrap(true);
        nameNote_->setTextFormat(Qt::PlainText);
        nameNote_->hide();
        layout->addWidget(nameNote_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        // Ok is not connected to accept, which would close the dialog even when the name is
        // refused.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            if (commitNewCharacter(nameField_->text())) closeDialog();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { closeDialog(); });
        connect(dialog_, &QDialog::finished, this, [this] { newCharacterFor_.reset(); });
    }
    nameField_->clear();
    nameNote_->clear();
    nameNote_->hide();
    dialog_->open();
    nameField_->setFocus(Qt::OtherFocusReason);
}

// True means the dialog can close. That includes an empty name and a call with no paragraphs
// waiting, both of which change nothing.
bool StructureView::commitNewCharacter(const QString& typed)
{
    const std::u16string name = normalisedCharacterName(typed.toStdU16String());
    if (newCharacterFor_ && !name.empty()) {
        // A refusal keeps newCharacterFor_, so a corrected name still goes to the same paragraphs.
        if (!isReadableCharacterName(name)) {
            if (nameNote_) {
                //: Note in the New Character alert when a name cannot be a character's name; %1 is the name
                nameNote_->setText(tr("“%1” cannot be read back as a character’s name, so these speeches would become "
                                      "text that is not spoken. Use capital letters, digits, spaces and . & ' -, "
                                      "starting with a letter and not with LX or SOUND.")
                                       .arg(qstring(name)));
                nameNote_->show();
            }
            return false;
        }
        // Copied, so that the ids hold whatever the change sets off through commit while it is
        // applied.
        const ParagraphIDs ids = *newCharacterFor_;
        model_.model().applyChange(ParagraphRole::speech(name), ids);
    }
    newCharacterFor_.reset();
    return true;
}

// Runs after a successful Ok as well as after Cancel; Rejected fits both, as the result code is
// not read here and the change has been applied by then. A dialog already closed is left alone.
void StructureView::closeDialog()
{
    newCharacterFor_.reset();
    if (dialog_ && dialog_->isVisible()) dialog_->done(QDialog::Rejected);
}

} // namespace lumetra
