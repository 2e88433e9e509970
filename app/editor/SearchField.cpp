#include "app/editor/SearchField.h"

#include <QAction>
#include <QLineEdit>
#include <QToolBar>

namespace lumetra {
namespace {

QAction* searchAction(QToolBar* toolbar, QLineEdit** field)
{
    for (QAction* action : toolbar->actions()) {
        if (auto* edit = qobject_cast<QLineEdit*>(toolbar->widgetForAction(action))) {
            *field = edit;
            return action;
        }
    }
    return nullptr;
}

} // namespace

QLineEdit* toolbarSearchField(QWidget* window)
{
    if (!window) return nullptr;
    for (QToolBar* toolbar : window->findChildren<QToolBar*>()) {
        QLineEdit* field = nullptr;
        if (searchAction(toolbar, &field)) return field;
    }
    return nullptr;
}

void configureSearchToolbarItem(QWidget* window, bool enabled)
{
    if (!window) return;
    for (QToolBar* toolbar : window->findChildren<QToolBar*>()) {
        QLineEdit* field = nullptr;
        QAction* action = searchAction(toolbar, &field);
        if (!action) continue;
        action->setEnabled(enabled);
        field->setEnabled(enabled);
        // Leaving Show mode must not drop the operator back into a search: only end it.
        if (!enabled && field->hasFocus()) field->clearFocus();
        // Its preferred width when the toolbar has room; it may shrink to almost nothing.
        field->setMaximumWidth(searchFieldWidth);
        field->setMinimumWidth(1);
        QSizePolicy policy = field->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
        field->setSizePolicy(policy);
        return;
    }
}

} // namespace lumetra
