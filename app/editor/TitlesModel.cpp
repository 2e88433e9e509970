/*
 * Turns titles into table rows and tells views which rows changed. makeTitleRow() settles what a
 * row shows, and data() then answers the roles from that row. setRows() and replaceRows() match
 * old and new rows by title, so that kept rows hold their place and only the run between them is
 * removed and inserted. Content changes gather in one pending range of row positions, which a zero
 * timer sends; it has to go out before the structure changes, or its positions would mean other
 * rows. rowOf() relies on the rows ascending by number.
 */
#include "app/editor/TitlesModel.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <iterator>
#include <tuple>

namespace lumetra {
namespace {

// Breaks go before every line but the first, so three lines with an empty one in the middle give
// two breaks in a row, and no lines give an empty string.
QString joinedLines(const PackedLines& lines)
{
    QString text;
    text.reserve(qsizetype(lines.textSize() + lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += u'\n';
        const PackedLine line = lines[i];
        if (line.isLatin1())
            text += QLatin1StringView(line.latin1().data(), qsizetype(line.size()));
        else
            text += QStringView(line.utf16().data(), qsizetype(line.size()));
    }
    return text;
}

// Rows of one title; the same record needs no look at it.
bool sameTitle(const TitleRow& a, const TitleRow& b) { return a.title == b.title || a.id() == b.id(); }

} // namespace

// No text gives blank, lines in the shown language give text, anything else gives fallback. Number
// and fit are set before the blank return, so a blank row carries them too. A fallback row can end
// up without lines when fallbackLines() returns nothing.
TitleRow makeTitleRow(const Titles& titles, size_t position, const std::optional<std::u16string>& language, const TitleFits& fits)
{
    TitleRow row;
    row.title = titles.holder(position);
    const TitleItem& title = *row.title;
    row.number = int32_t(fits.number(title.id));
    row.setFit(fits.fit(title.id));
    const bool hasText = title.hasText();
    row.announcement = title.who.empty() && hasText;
    if (!hasText) {
        row.form = TitleForm::blank;
        return row;
    }
    const PackedLines& lines = title.linesIn(language);
    if (!lines.empty()) {
        row.form = TitleForm::text;
        row.lines = lines;
    } else {
        row.form = TitleForm::fallback;
        if (auto fallback = title.fallbackLines(language)) row.lines = std::move(fallback->lines);
    }
    return row;
}

const Uuid& TitleRow::id() const
{
    // Returned by reference, so the empty id of a row without a title has to outlive the call.
    static const Uuid none;
    return title ? title->id : none;
}

const SharedText& TitleRow::who() const
{
    static const SharedText none;
    // speaker() and operator== both ask who(), so a blank row's speaker is neither shown nor
    // compared.
    return title && form != TitleForm::blank ? title->who : none;
}

// setRow() drops a row that compares equal, so a new field that is painted has to join this tie,
// or its changes would never reach a view. The same record skips the comparison of id and speaker.
bool operator==(const TitleRow& a, const TitleRow& b)
{
    const auto shown = [](const TitleRow& r) {
        return std::tie(r.lines, r.fitRatio, r.number, r.fitLineCount, r.fitMaxLines, r.form, r.hasFit, r.announcement, r.editing);
    };
    return shown(a) == shown(b) && (a.title == b.title || (a.id() == b.id() && a.who() == b.who()));
}

std::optional<Fit> TitleRow::fit() const
{
    if (!hasFit) return std::nullopt;
    Fit fit;
    fit.ratio = fitRatio;
    fit.lineCount = fitLineCount;
    fit.maxLines = fitMaxLines;
    return fit;
}

void TitleRow::setFit(const std::optional<Fit>& fit)
{
    // Counts of lines are small; the narrowing keeps their order should one not be.
    const auto narrow = [](int64_t n) { return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)); };
    // Without a fit the parts are zeroed, so two such rows compare equal whatever fit they held
    // before.
    hasFit = fit.has_value();
    fitRatio = fit ? fit->ratio : 0;
    fitLineCount = fit ? narrow(fit->lineCount) : 0;
    fitMaxLines = fit ? narrow(fit->maxLines) : 0;
}

QString TitleRow::text() const { return joinedLines(lines); }

QString TitleRow::speaker() const
{
    const SharedText& name = who();
    return QString::fromUtf16(name.data(), qsizetype(name.size()));
}

TitlesModel::TitlesModel(const TitleFits* numbers, QObject* parent) : QAbstractTableModel(parent), numbers_(numbers) {}

int TitlesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// Inside the class the bare name finds this method, hence the qualified constant.
int TitlesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : lumetra::columnCount; }

// Id, announcement, form and editing answer alike in every column. The length cell has no display
// text: its dot comes from FitDotRole and its words from the tooltip and accessible text.
QVariant TitlesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const TitleRow& row = rows_[size_t(index.row())];
    const auto column = Column(index.column());
    switch (role) {
    case IdRole: return QString::fromStdU16String(row.id().string());
    case AnnouncementRole: return row.announcement;
    case FormRole: return int(row.form);
    case EditingRole: return row.editing;
    case FitDotRole:
        if (column == Column::length && row.hasFit) return int(fitDot(*row.fit()));
        return {};
    case Qt::DisplayRole:
        switch (column) {
        case Column::number: return QString::number(row.number);
        case Column::character: return row.announcement ? marks::announcement() : row.speaker();
        case Column::title: return row.form == TitleForm::blank ? marks::blankTitle() : row.text();
        case Column::length: return {};
        }
        return {};
    case Qt::ToolTipRole:
        if (column == Column::length && row.hasFit) return fitHelpText(*row.fit());
        if (column == Column::title && row.form == TitleForm::fallback) return marks::notTranslatedHelp();
        if (column == Column::title && row.form == TitleForm::blank) return marks::blankTitleHelp();
        if (column == Column::character && row.announcement) return marks::announcement();
        return {};
    case Qt::AccessibleTextRole:
        if (column == Column::length && row.hasFit) return fitHelpText(*row.fit());
        return {};
    default: return {};
    }
}

QVariant TitlesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (Column(section)) {
    //: Column of the titles' numbers.
    case Column::number: return QCoreApplication::translate("EditView", "#");
    //: Column of the speakers.
    case Column::character: return QCoreApplication::translate("EditView", "Character");
    //: Column of the titles' text.
    case Column::title: return QCoreApplication::translate("EditView", "Title");
    //: Column of the fit dots.
    case Column::length: return QCoreApplication::translate("EditView", "Length");
    }
    return {};
}

int TitlesModel::rowOf(const Uuid& id) const
{
    if (numbers_) {
        // Rows ascend by number (a filter leaves some out); a row is searched for by its title's
        // number and taken when it is that title's.
        const int64_t number = numbers_->number(id);
        // Finds the first row whose number is not below the wanted one. Among 2, 5, 9 a search for
        // 5 ends at row 1. A search for a hidden 6 ends at the row of 9, whose id differs, and
        // falls through to the walk.
        size_t low = 0, high = rows_.size();
        while (number > 0 && low < high) {
            const size_t middle = low + (high - low) / 2;
            if (rows_[middle].number < number) low = middle + 1;
            else high = middle;
        }
        if (number > 0 && low < rows_.size() && rows_[low].id() == id) return int(low);
    }
    // Not found by number: hidden by the filter, gone, or asked while the rows and the numbers
    // are not in step (in the midst of a change).
    for (size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].id() == id) return int(r);
    return -1;
}

// Old A B C D and new A X Y C D give prefix 1 and suffix 2: row 1 is removed, rows 1 and 2 are
// inserted, and A, C and D keep their place.
void TitlesModel::setRows(std::vector<TitleRow> rows)
{
    const size_t oldCount = rows_.size();
    const size_t newCount = rows.size();
    // The rows that kept their place at both ends; whatever lies between went or came.
    size_t prefix = 0;
    while (prefix < oldCount && prefix < newCount && sameTitle(rows_[prefix], rows[prefix])) ++prefix;
    // Bounded by what the prefix left, so no row counts in both: with 3 old rows and a prefix of
    // 2, the suffix is at most 1.
    size_t suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix
           && sameTitle(rows_[oldCount - 1 - suffix], rows[newCount - 1 - suffix]))
        ++suffix;

    const bool structural = prefix + suffix != oldCount || prefix + suffix != newCount;
    if (structural) flushChanges();

    // Content changes at both ends, compared before the structure changes.
    int changedFirst = -1, changedLast = -1;
    auto noteRow = [&](int r) {
        if (changedFirst < 0) changedFirst = r;
        changedLast = r;
    };
    for (size_t i = 0; i < prefix; ++i)
        if (!(rows_[i] == rows[i])) noteRow(int(i));
    // Rows at the end shift when the count changes, and they are announced after that; in the
    // prefix old and new positions are the same.
    std::vector<int> changedSuffix; // in new positions
    for (size_t k = 0; k < suffix; ++k)
        if (!(rows_[oldCount - 1 - k] == rows[newCount - 1 - k])) changedSuffix.push_back(int(newCount - 1 - k));

    if (oldCount == 0) {
        // The first rows are taken whole: a long play's list is never held twice.
        if (newCount > 0) {
            beginInsertRows({}, 0, int(newCount - 1));
            rows_ = std::move(rows);
            endInsertRows();
        }
        return;
    }
    if (oldCount - prefix - suffix > 0) {
        // Qt takes both ends as inclusive, and the vector may change only between the begin and
        // end calls.
        beginRemoveRows({}, int(prefix), int(oldCount - suffix - 1));
        rows_.erase(rows_.begin() + std::ptrdiff_t(prefix), rows_.begin() + std::ptrdiff_t(oldCount - suffix));
        endRemoveRows();
    }
    if (newCount - prefix - suffix > 0) {
        beginInsertRows({}, int(prefix), int(newCount - suffix - 1));
        // After the removal prefix and suffix touch, so the new run goes in at prefix. Its
        // elements are moved out of `rows`; the loops below read only the others.
        rows_.insert(rows_.begin() + std::ptrdiff_t(prefix), std::make_move_iterator(rows.begin() + std::ptrdiff_t(prefix)),
                     std::make_move_iterator(rows.begin() + std::ptrdiff_t(newCount - suffix)));
        endInsertRows();
    }
    if (structural) {
        // The rows at both ends take their new content; the ones between were moved in above.
        for (size_t i = 0; i < prefix; ++i) rows_[i] = std::move(rows[i]);
        for (size_t k = 0; k < suffix; ++k) rows_[newCount - 1 - k] = std::move(rows[newCount - 1 - k]);
    } else {
        // Every position still holds the same title, so the vector is replaced without a
        // structural signal.
        rows_ = std::move(rows);
    }

    if (changedFirst >= 0) noteChanged(changedFirst, changedLast);
    for (int r : changedSuffix) noteChanged(r, r);
}

// `r` has to be a valid row, as nothing checks it. Equal content announces nothing and keeps the
// old record.
void TitlesModel::setRow(int r, TitleRow row)
{
    TitleRow& current = rows_[size_t(r)];
    if (current == row) return;
    current = std::move(row);
    noteChanged(r, r);
}

// Replacing 3 rows at 10 by 4, with one match at each end, removes row 11, inserts 11 and 12, puts
// the tail at 13 and starts the shifted rows at 14. The shift does not touch the rows passed in,
// so they have to carry their final numbers.
void TitlesModel::replaceRows(int first, int removed, std::vector<TitleRow> rows, int64_t numberShift)
{
    const int inserted = int(rows.size());
    // Rows of the same title at both ends of the run stay where they are.
    int head = 0;
    while (head < removed && head < inserted && sameTitle(rows_[size_t(first + head)], rows[size_t(head)])) ++head;
    int tail = 0;
    while (tail < removed - head && tail < inserted - head
           && sameTitle(rows_[size_t(first + removed - 1 - tail)], rows[size_t(inserted - 1 - tail)]))
        ++tail;
    // The head does not move, so its changes can be noted before the flush; the tail's wait until
    // its rows have their new positions.
    for (int k = 0; k < head; ++k) setRow(first + k, std::move(rows[size_t(k)]));
    const int goneFirst = first + head;
    const int gone = removed - head - tail;
    const int come = inserted - head - tail;
    if (gone > 0 || come > 0) flushChanges();
    // The rows below take their new numbers first, so that rows and numbers agree (rowOf) at
    // every step a view is told of; their heights do not depend on them.
    if (numberShift != 0)
        for (size_t r = size_t(first + removed); r < rows_.size(); ++r) rows_[r].number = int32_t(rows_[r].number + numberShift);
    if (gone > 0) {
        beginRemoveRows({}, goneFirst, goneFirst + gone - 1);
        rows_.erase(rows_.begin() + goneFirst, rows_.begin() + goneFirst + gone);
        endRemoveRows();
    }
    if (come > 0) {
        beginInsertRows({}, goneFirst, goneFirst + come - 1);
        rows_.insert(rows_.begin() + goneFirst, std::make_move_iterator(rows.begin() + head),
                     std::make_move_iterator(rows.begin() + head + come));
        endInsertRows();
    }
    for (int k = 0; k < tail; ++k) setRow(goneFirst + come + k, std::move(rows[size_t(inserted - tail + k)]));
    const int after = first + inserted;
    // Below the run only the numbers changed, so that one column is sent at once; the pending
    // range would announce all columns.
    if (numberShift != 0 && after < int(rows_.size()))
        emit dataChanged(index(after, int(Column::number)), index(int(rows_.size()) - 1, int(Column::number)));
}

// Widens the one range: changes in rows 3 and 40 announce 3 to 40, unchanged rows between
// included. At most one timer is queued, and with `this` as its context it does not fire once the
// model is destroyed.
void TitlesModel::noteChanged(int first, int last)
{
    pendingFirst_ = pendingFirst_ < 0 ? first : std::min(pendingFirst_, first);
    pendingLast_ = std::max(pendingLast_, last);
    if (!flushQueued_) {
        flushQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            flushQueued_ = false;
            flushChanges();
        });
    }
}

void TitlesModel::flushChanges()
{
    if (pendingFirst_ < 0) return;
    const int first = pendingFirst_;
    const int last = std::min(pendingLast_, int(rows_.size()) - 1);
    // Emptied before the signal, so a change made by a receiver starts a range of its own. A timer
    // still queued after a direct flush finds nothing, or sends what came since.
    pendingFirst_ = pendingLast_ = -1;
    if (first <= last) emit dataChanged(index(first, 0), index(last, lumetra::columnCount - 1));
}

} // namespace lumetra

namespace lumetra {

// No value means the column has no fixed width. The last return serves a value outside the enum,
// which a cast from an int can give.
std::optional<ColumnWidth> columnWidth(Column column)
{
    switch (column) {
    case Column::number: return ColumnWidth{36, 48, 64};
    case Column::character: return ColumnWidth{80, 130, 200};
    case Column::title: return std::nullopt;
    case Column::length: return ColumnWidth{44, 52, 64};
    }
    return std::nullopt;
}

} // namespace lumetra
