#pragma once

// The "Profiles" tab: the display devices and venues saved from a project's inspector, with their
// detail lines, and their deletion after a confirmation. Projects hold their own values, never a
// reference to a profile, so deleting one changes no project.

#include "engine/Display.h"

#include <QString>
#include <QWidget>

#include <optional>

class QMessageBox;
class QToolButton;
class QTreeWidget;

namespace lumetra {

class ProfileStore;

// One row: a symbol, the name and a detail line below it.
class ProfileListRow : public QWidget {
    Q_OBJECT
public:
    ProfileListRow(const QString& icon, const QString& name, const QString& detail, QWidget* parent = nullptr);
};

class ProfilesSettings : public QWidget {
    Q_OBJECT
public:
    explicit ProfilesSettings(ProfileStore& store, QWidget* parent = nullptr);
    ~ProfilesSettings() override;

    // "1920 × 1080 px · 2 lines · 6.5 m wide".
    static QString deviceDetail(const DisplayDevice& device);
    // "farthest seat 25 m · nearest 4 m", or "No distances".
    static QString venueDetail(const Venue& venue);
    // The name after the first ":" of a tag ("device:NAME", "venue:NAME"); "" without one.
    static QString profileTagName(const QString& tag);
    static QString deviceTag(const DisplayDevice& device);
    static QString venueTag(const Venue& venue);

    std::optional<QString> selection() const { return selection_; }
    void setSelection(std::optional<QString> tag);
    std::optional<QString> pendingDelete() const { return pendingDelete_; }
    // Asks to delete the selected profile; nothing without a selection.
    void requestDelete();
    // Asks to delete that row's profile (its context menu); the selection stays.
    void requestDelete(const QString& tag);
    // The confirmation's "Delete".
    void confirmDelete();
    // The confirmation went away without "Delete".
    void dismissDelete();

    // The open confirmation, while a deletion is pending.
    QMessageBox* confirmation() const { return confirmation_; }
    QTreeWidget* list() const { return list_; }
    QToolButton* deleteButton() const { return deleteButton_; }

private:
    void rebuild();
    void showConfirmation();

    ProfileStore& store_;
    int observer_ = 0;
    std::optional<QString> selection_;
    std::optional<QString> pendingDelete_;
    QTreeWidget* list_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QMessageBox* confirmation_ = nullptr;
};

} // namespace lumetra
