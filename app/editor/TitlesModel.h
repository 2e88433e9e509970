#pragma once

// The table model of the titles list: one row per shown title, four columns, and custom roles
// that carry what the delegate paints. Rows change by insertion and removal; content changes of
// rows are gathered into one dataChanged range on the next turn of the event loop.

#include "app/editor/TitleFits.h"
#include "app/widgets/TitleMarks.h"

#include <QAbstractTableModel>
#include <QString>

#include <optional>
#include <vector>

namespace lumetra {

enum class Column { number, character, title, length };
inline constexpr int columnCount = 4;

// The three forms of the Title cell when no edit is under way.
enum class TitleForm : uint8_t {
    text,     // lines in the shown language
    fallback, // text in another language, in italics: not translated yet
    blank,    // no text in any language
};

enum TitleRole {
    IdRole = Qt::UserRole + 1, // QString: the title's id
    AnnouncementRole,          // bool: no speaker, has text
    FormRole,                  // int: TitleForm
    FitDotRole,                // int: FitDot; invalid when the title has no fit
    EditingRole,               // bool: the title shows the inline field
};

// A row holds its title itself, shared and counted (a long play has a row for every title), and
// reads the id and speaker from it; it keeps only the lines it shows, which may be another
// language's. The fit is kept in its parts, narrowed, so that a row takes 40 bytes.
struct TitleRow {
    Counted<TitleItem> title;
    PackedLines lines; // the shown language's lines; the fallback lines for that form
    double fitRatio = 0;
    int32_t number = 0;
    int32_t fitLineCount = 0;
    int32_t fitMaxLines = 0;
    TitleForm form = TitleForm::text;
    bool hasFit = false;
    bool announcement = false;
    bool editing = false;

    const Uuid& id() const;
    // Empty for a blank title: a blackout shows no speaker, whoever spoke the text it once had.
    const SharedText& who() const;
    std::optional<Fit> fit() const;
    void setFit(const std::optional<Fit>& fit);
    // The lines joined with line breaks.
    QString text() const;
    QString speaker() const;

    // Rows are equal when they show the same: their titles' ids and speakers, not the same
    // record.
    friend bool operator==(const TitleRow& a, const TitleRow& b);
};

static_assert(sizeof(TitleRow) == 40);

// The row of the title at `position` in `titles`.
TitleRow makeTitleRow(const Titles& titles, size_t position, const std::optional<std::u16string>& language, const TitleFits& fits);

class TitlesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `numbers`, the fits the rows are made from, finds a title's row by its number; without it
    // rowOf() walks the rows.
    explicit TitlesModel(const TitleFits* numbers = nullptr, QObject* parent = nullptr);
    // Before the fits go (their owner is destroyed before its children).
    void forgetNumbers() { numbers_ = nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Takes the new rows: a run of rows that appeared or went is inserted or removed, rows whose
    // content changed are announced on the next turn. Never a reset.
    void setRows(std::vector<TitleRow> rows);
    // Replaces one row's content in place (the same title); announced on the next turn when it
    // changed.
    void setRow(int r, TitleRow row);
    // Replaces the `removed` rows from `first` on with `rows`: rows of the same title at either
    // end of the run keep their place and take the new content, the others are removed and
    // inserted; the rows after the run have `numberShift` added to their numbers. Only the rows
    // touched are read; the rest stay as they are.
    void replaceRows(int first, int removed, std::vector<TitleRow> rows, int64_t numberShift);
    const std::vector<TitleRow>& rows() const { return rows_; }
    const TitleRow& row(int r) const { return rows_[size_t(r)]; }
    // -1 when the title is not shown.
    int rowOf(const Uuid& id) const;

    // Sends the gathered dataChanged now (tests, and before any change of the rows' structure).
    void flushChanges();

private:
    void noteChanged(int first, int last);

    // The rows are in show order and carry their titles' numbers, so the numbers the fits keep
    // find a row without a second map of every id.
    const TitleFits* numbers_ = nullptr;
    std::vector<TitleRow> rows_;
    int pendingFirst_ = -1;
    int pendingLast_ = -1;
    bool flushQueued_ = false;
};

} // namespace lumetra

namespace lumetra {

// Widths of the fixed columns in points; the Title column takes the rest.
struct ColumnWidth {
    int minimum;
    int ideal;
    int maximum;
};
std::optional<ColumnWidth> columnWidth(Column column);

} // namespace lumetra
