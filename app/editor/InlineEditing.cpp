#include "app/editor/InlineEditing.h"

#include "app/document/TitleEditing.h"
#include "app/editor/InlineTitleField.h"
#include "app/editor/SpellChecker.h"
#include "app/editor/TitleList.h"
#include "engine/Utilities.h"

#include <QApplication>
#include <QTableView>

#include <algorithm>

namespace lumetra {
namespace {

// Above and below the inline field in its cell.
constexpr int fieldPadding = 4;

QString qstr(const std::u16string& text) { return QString::fromStdU16String(text); }

// The context the list's fits were last measured with: the project's settings of the moment.
const MeasureContext& measureOf(const TitleFits* fits) { return *fits->measure(); }

// Where a title is, by the list's numbers, checked against the project: a long play is not
// searched title by title on every commit.
std::optional<int64_t> positionOf(const Project& project, const TitleFits* fits, const Uuid& id)
{
    const int64_t number = fits->number(id);
    if (number >= 1 && size_t(number) <= project.titles.size() && project.titles[size_t(number - 1)].id == id)
        return number - 1;
    return indexOf(project, id);
}

} // namespace

InlineEditing::InlineEditing(Host host, QObject* parent) : QObject(parent), host_(std::move(host)) {}

InlineTitleField* InlineEditing::field() const { return field_; }

void InlineEditing::setEditing(const std::optional<Uuid>& id, const QString& draft, bool cursorAtStart)
{
    draft_ = draft;
    cursorAtStart_ = cursorAtStart;
    if (id == editing_) return;
    std::vector<Uuid> touched;
    if (editing_) touched.push_back(*editing_);
    if (id) touched.push_back(*id);
    editing_ = id;
    editingLanguage_ = id ? host_.language() : std::nullopt;
    host_.rowsChanged(touched);
}

void InlineEditing::endEditing()
{
    if (!editing_) return;
    if (field_) field_->endEditing();
    else setEditing(std::nullopt); // its row is not shown: nothing was typed
}

void InlineEditing::beginEditing(const Uuid& id)
{
    const Project& project = host_.project.get();
    const auto position = positionOf(project, host_.fits, id);
    if (!position) return;
    const QString draft = qstr(editableText(project, *position, host_.language(), measureOf(host_.fits)));
    host_.select(id);
    setEditing(id, draft, false);
}

void InlineEditing::forgetGoneTitle()
{
    if (!editing_ || host_.fits->numbered(*editing_)) return;
    editing_.reset();
    editingLanguage_.reset();
    draft_.clear();
}

void InlineEditing::rowsWillChange(bool editedShown)
{
    if (field_ && (fieldId_ != editing_ || !editedShown)) removeField();
}

void InlineEditing::rowsDidChange(bool editedShown)
{
    if (editedShown && !field_) createField();
}

std::optional<int> InlineEditing::fieldHeight(const Uuid& id, int width) const
{
    if (!field_ || fieldId_ != id || editing_ != id) return std::nullopt;
    return field_->sizeThatFits(width).height() + 2 * fieldPadding;
}

void InlineEditing::createField()
{
    const int row = host_.model->rowOf(*editing_);
    if (row < 0) return;
    const Uuid id = *editing_;
    const std::optional<std::u16string> language = editingLanguage_;
    InlineTitleField::Callbacks callbacks;
    callbacks.onChange = [this, id](const QString& text) {
        draftChanged(text, id);
        if (const int r = host_.model->rowOf(id); r >= 0) host_.rowHeightChanged(r);
    };
    callbacks.onSplit = [this, id, language](const QString& text, int offset) {
        splitAtCursor(id, text, offset, language);
    };
    callbacks.onCommit = [this, id, language](const QString& text) { commitEdit(id, text, language); };
    callbacks.onCancel = [this, id] { cancelEdit(id); };
    auto* field = new InlineTitleField(draft_, cursorAtStart_, std::move(callbacks));
    if (SpellChecker* spelling = host_.spelling ? host_.spelling() : nullptr) {
        const Project& project = host_.project.get();
        field->setSpelling(*spelling, spellingLanguage(project, language),
                           host_.names ? host_.names() : namesOfThePlay(project));
    }
    field_ = field;
    fieldId_ = id;
    host_.table->setIndexWidget(host_.model->index(row, int(Column::title)), field);
    host_.rowHeightChanged(row);
}

void InlineEditing::removeField()
{
    InlineTitleField* field = field_;
    const std::optional<Uuid> id = std::exchange(fieldId_, std::nullopt);
    field_ = nullptr;
    if (!field) return;
    field->dismantle(this);
    QTableView* table = host_.table;
    if (table->window()->focusWidget() == field) table->setFocus(Qt::OtherFocusReason);
    const int row = id ? host_.model->rowOf(*id) : -1;
    const QModelIndex index = row >= 0 ? host_.model->index(row, int(Column::title)) : QModelIndex();
    if (index.isValid() && table->indexWidget(index) == field) {
        table->setIndexWidget(index, nullptr); // deleted on the next turn
    } else {
        field->deleteLater();
    }
    field->hide();
    if (row >= 0) host_.rowHeightChanged(row);
}

// Back to browsing: the keyboard goes to the table, unless the operator moved it to another
// control of the window, which ended the edit.
void InlineEditing::focusTable(const InlineTitleField* leaving)
{
    QTableView* table = host_.table;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != leaving && focus != table && focus->window() == table->window()) return;
    table->setFocus(Qt::OtherFocusReason);
}

void InlineEditing::write(Project project, const QString& undoName) { host_.project.set(std::move(project), undoName); }

void InlineEditing::draftChanged(const QString& text, const Uuid& id)
{
    TitleFits& fits = *host_.fits;
    if (const auto& measure = fits.measure())
        fits.setFit(id, Fit(linesFromText(text.toStdU16String(), *measure), *measure));
    else
        fits.removeFit(id);
    host_.fitsChanged(id);
}

void InlineEditing::commitEdit(const Uuid& id, const QString& text, const std::optional<std::u16string>& language)
{
    const Project& project = host_.project.get();
    // A late commit into a language removed meanwhile would leave a translation no language owns.
    const auto codes = project.languageCodes();
    const bool languageKept = !language || std::find(codes.begin(), codes.end(), *language) != codes.end();
    if (const auto position = positionOf(project, host_.fits, id); position && languageKept) {
        const std::u16string typed = text.toStdU16String();
        const std::u16string stored = editableText(project, *position, language, measureOf(host_.fits));
        if (typed != stored) {
            Project changed = project;
            setText(changed, typed, *position, language, measureOf(host_.fits), stored);
            write(std::move(changed), language
                                          //: Undo name: a translation typed in place
                                          ? tr("Edit Translation")
                                          //: Undo name: a title typed in place
                                          : tr("Edit Title"));
        }
    }
    // A late commit of a field that was left for another title changes no editing state.
    if (editing_ != id) return;
    const InlineTitleField* leaving = field_;
    setEditing(std::nullopt);
    focusTable(leaving);
}

void InlineEditing::cancelEdit(const Uuid& id)
{
    const Project& project = host_.project.get();
    TitleFits& fits = *host_.fits;
    if (const auto position = positionOf(project, host_.fits, id)) {
        // The stored text's fit replaces the draft's, as the recompute would make it.
        const TitleItem& title = project.titles[size_t(*position)];
        const PackedLines& lines = title.linesIn(host_.language());
        const auto& measure = fits.measure();
        if (measure && !(lines.empty() && title.hasText())) fits.setFit(id, Fit(lines, *measure));
        else fits.removeFit(id);
    }
    if (editing_ != id) {
        host_.fitsChanged(id);
        return;
    }
    const InlineTitleField* leaving = field_;
    setEditing(std::nullopt);
    host_.barsChanged();
    focusTable(leaving);
}

void InlineEditing::splitAtCursor(const Uuid& id, const QString& text, int64_t offset,
                                  const std::optional<std::u16string>& language)
{
    const std::u16string typed = text.toStdU16String();
    // Return where one side would be empty commits the edit.
    if (!splitTitleText(typed, offset)) {
        commitEdit(id, text, language);
        return;
    }
    const auto position = positionOf(host_.project.get(), host_.fits, id);
    if (!position) return;
    Project changed = host_.project.get();
    const std::optional<Uuid> second = splitTitleAtCursor(changed, *position, typed, offset, language, measureOf(host_.fits));
    if (!second) return;
    //: Undo name: a title cut in two at the caret
    write(std::move(changed), tr("Split Title"));
    const QString draft = qstr(editableText(host_.project.get(), *position + 1, language, measureOf(host_.fits)));
    host_.select(*second);
    setEditing(*second, draft, true);
}

} // namespace lumetra
