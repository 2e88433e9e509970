#pragma once

// The menu of a row of the titles list, as a description: its items in order, with their titles,
// presence and enabling decided when the menu is built. The list turns it into a QMenu; tests read
// it without a screen.

#include "app/editor/TitleFits.h"
#include "app/editor/TitleOperations.h"
#include "app/translation/TranslationService.h"

#include <QString>

class QMenu;
class QWidget;

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace lumetra {

enum class RowMenuAction { divider, edit, suggestSplit, translate, insert, merge, remove };

struct RowMenuItem {
    RowMenuAction action = RowMenuAction::divider;
    QString title;
    bool enabled = true;
    bool destructive = false;
    bool forward = false; // insert below, merge with the next title
    std::optional<InsertKind> kind;
    std::optional<TranslationService> service;
    std::vector<RowMenuItem> submenu; // a submenu's items; the item itself then runs nothing

    bool operator==(const RowMenuItem&) const = default;
};

// The menu of the first of the clicked titles; no items when there is none or the project no
// longer has it. Suggest Split is offered on a title whose fit is too long, Translate while some
// service can translate into the edited language.
std::vector<RowMenuItem> rowMenuItems(const Project& project, const TitleFits& fits,
                                      const std::vector<TranslationService>& missingServices,
                                      const std::vector<Uuid>& ids);

// The menu as a widget: an action per item, a submenu per item with items, a separator per
// divider; choosing an enabled action calls `perform` with its item.
QMenu* makeRowMenu(const std::vector<RowMenuItem>& items, std::function<void(const RowMenuItem&)> perform,
                   QWidget* parent = nullptr);

} // namespace lumetra
