#pragma once

// The left column of the structure review: the characters with their number of speeches, renamed
// (or merged into another) by editing a name in place, and the paragraphs the import flagged for
// checking, each of which brings its paragraph into view on the page.

#include "app/structure/StructureModelObject.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QTabBar;

namespace lumetra {

class StructureSidebar : public QWidget {
    Q_OBJECT
public:
    enum class Tab { characters, toCheck };
    struct Item {
        enum class Kind { check, character };
        Kind kind = Kind::character;
        int64_t id = 0;         // check
        std::u16string name;    // character
        bool operator==(const Item&) const = default;
        static Item check(int64_t id) { return {Kind::check, id, {}}; }
        static Item character(std::u16string name) { return {Kind::character, 0, std::move(name)}; }
    };

    StructureSidebar(StructureModelObject& model, QWidget* parent = nullptr);
    ~StructureSidebar() override;

    // The screen's select-and-reveal.
    std::function<void(int64_t)> reveal;

    // The chosen tab, else To Check while there is something to check, else Characters.
    Tab shownTab() const;
    void chooseTab(Tab tab);
    const std::optional<Item>& selected() const { return selected_; }
    // A change of the selection: a rename under way is committed first; a paragraph to check is
    // revealed.
    void select(const std::optional<Item>& item);

    // A click on a character's name: renames it when it was selected more than a moment before.
    void handleNameTap(const std::u16string& name);
    void startEditing(const std::u16string& name);
    // The Return key while the focus is in the sidebar; true when it was handled.
    bool returnPressed();
    void commitRename();
    void cancelRename();
    const std::optional<std::u16string>& editing() const { return editing_; }

    QTabBar* tabs() const { return tabs_; }
    QListWidget* list() const { return list_; }
    QLineEdit* nameField() const { return field_; }
    // Why the last name typed was refused; empty when it was not.
    QString note() const;
    bool showsEmptyState() const;
    // The context menu of a row, with "Rename" for a character.
    QMenu* contextMenu(int row);

    // The milliseconds since some fixed point; tests replace it.
    std::function<qint64()> clock;
    int renameDelayMs = 350;
    int selectGuardMs = 400;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void listSelectionChanged();
    void rowClicked(QListWidgetItem* item);
    void showEditor();
    void setNote(const QString& text);
    std::optional<Item> itemOf(const QListWidgetItem* row) const;
    QListWidgetItem* rowOf(const Item& item) const;

    StructureModelObject& model_;
    std::optional<Tab> chosenTab_;
    Tab lastShown_ = Tab::characters;
    std::optional<Item> selected_;
    qint64 selectedAt_ = -1'000'000'000;
    std::optional<std::u16string> editing_;
    bool applying_ = false;
    bool pressedOnSelected_ = false;
    QElapsedTimer elapsed_;

    QTabBar* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace lumetra
