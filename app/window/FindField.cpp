#include "app/window/FindField.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>

namespace lumetra {
namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
    return label;
}

// One line that ends in "…" where the room ends, never in the middle of a letter or a word cut
// off; it asks for the room its whole text needs.
class OneLineLabel : public QLabel {
public:
    OneLineLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setText(full_);
    }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

// Number and name in the secondary style, then the text on one line.
QWidget* suggestionRow(const FindSuggestion& suggestion)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(8);
    QLabel* number = secondaryLabel(suggestion.number, row);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(number->font().pointSizeF());
    number->setFont(digits);
    layout->addWidget(number, 0, Qt::AlignBaseline);
    if (!suggestion.who.isEmpty()) layout->addWidget(secondaryLabel(suggestion.who, row), 0, Qt::AlignBaseline);
    layout->addWidget(new OneLineLabel(suggestion.text, row), 1, Qt::AlignBaseline);
    return row;
}

} // namespace

FindField::FindField(Callbacks callbacks, QWidget* parent) : QLineEdit(parent), callbacks_(std::move(callbacks))
{
    setObjectName(QStringLiteral("findTitle"));
    //: Prompt of the search field in the toolbar
    setPlaceholderText(tr("Find Title"));
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (callbacks_.textChanged) callbacks_.textChanged(text);
    });
    // The clear button changes the text without an edit.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() && callbacks_.textChanged) callbacks_.textChanged(text);
    });

    // A window of its own that never takes the focus: typing stays in the field.
    list_ = new QListWidget(this);
    list_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    list_->setAttribute(Qt::WA_ShowWithoutActivating);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
}

FindField::~FindField() = default;

void FindField::setSearchText(const QString& text)
{
    if (text == this->text()) return;
    const QSignalBlocker quiet(this);
    setText(text);
    updateList();
}

void FindField::setSuggestions(const FindSuggestions& suggestions)
{
    if (suggestions == suggestions_) return;
    suggestions_ = suggestions;
    fillList();
    updateList();
}

void FindField::present()
{
    if (!isEnabled()) return;
    if (!hasFocus()) setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void FindField::choose(int row)
{
    if (row < 0 || size_t(row) >= suggestions_.rows.size()) return;
    const QString completion = suggestions_.rows[size_t(row)].completion;
    list_->hide();
    setText(completion);
    if (callbacks_.textChanged) callbacks_.textChanged(completion);
}

void FindField::fillList()
{
    list_->clear();
    for (const FindSuggestion& suggestion : suggestions_.rows) {
        auto* item = new QListWidgetItem(list_);
        QWidget* row = suggestionRow(suggestion);
        // Only the height: a row is as wide as the list, which sizes itself to the rows' widths.
        item->setSizeHint(QSize(1, row->sizeHint().height()));
        list_->setItemWidget(item, row);
    }
    if (suggestions_.footer) {
        auto* footer = new QListWidgetItem(*suggestions_.footer, list_);
        footer->setFlags(Qt::NoItemFlags);
        footer->setForeground(list_->palette().color(QPalette::PlaceholderText));
    }
}

// Under the field while it has the focus and there is something to suggest.
void FindField::updateList()
{
    const bool shown = hasFocus() && isEnabled() && !text().isEmpty() && !suggestions_.rows.empty();
    if (!shown) {
        list_->hide();
        return;
    }
    constexpr int shownRows = 12;
    const int frame = 2 * list_->frameWidth();
    int height = frame;
    int contentWidth = 0;
    for (int i = 0; i < list_->count(); ++i) {
        if (i < shownRows) height += list_->sizeHintForRow(i);
        const QWidget* row = list_->itemWidget(list_->item(i));
        contentWidth = std::max(contentWidth, row ? row->sizeHint().width() : list_->sizeHintForColumn(0));
    }
    if (list_->count() > shownRows) contentWidth += list_->verticalScrollBar()->sizeHint().width();
    // As wide as the rows ask, at least the field's width, and inside the window: a row that
    // cannot have its whole text ends in "…" at the window's edge.
    constexpr int margin = 4;
    const QRect area(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    const int width = std::min(std::max(this->width(), contentWidth + frame), area.width() - 2 * margin);
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    at.setX(std::max(area.left() + margin, std::min(at.x(), area.right() + 1 - margin - width)));
    list_->setGeometry(QRect(at, QSize(width, height)));
    list_->show();
}

void FindField::moveCurrent(int delta)
{
    const int rows = int(suggestions_.rows.size());
    if (!list_->isVisible() || rows == 0) return;
    const int current = list_->currentRow();
    const int next = current < 0 ? (delta > 0 ? 0 : rows - 1) : std::clamp(current + delta, 0, rows - 1);
    list_->setCurrentRow(next);
}

void FindField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        moveCurrent(1);
        return;
    case Qt::Key_Up:
        moveCurrent(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (list_->isVisible() && list_->currentRow() >= 0) choose(list_->currentRow());
        else if (callbacks_.submit) callbacks_.submit();
        return;
    case Qt::Key_Escape:
        event->accept();
        if (list_->isVisible()) list_->hide();
        else clearFocus();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void FindField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (callbacks_.presentedChanged) callbacks_.presentedChanged(true);
    updateList();
}

void FindField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    list_->hide();
    if (callbacks_.presentedChanged) callbacks_.presentedChanged(false);
}

void FindField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) updateList();
}

} // namespace lumetra
