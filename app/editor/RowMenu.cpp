#include "app/editor/RowMenu.h"

#include "app/document/TitleEditing.h"
#include "app/editor/TitleFits.h"

#include <QCoreApplication>
#include <QMenu>

#include <memory>

namespace lumetra {
namespace {

QString tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("RowMenu", text, comment);
}

RowMenuItem item(RowMenuAction action, QString title, bool enabled = true)
{
    RowMenuItem item;
    item.action = action;
    item.title = std::move(title);
    item.enabled = enabled;
    return item;
}

RowMenuItem insertMenu(QString title, bool below)
{
    RowMenuItem menu = item(RowMenuAction::insert, std::move(title));
    const std::pair<InsertKind, QString> kinds[] = {
        //: Row menu > Insert Above/Below: a title of the same character
        {InsertKind::title, tr("Title")},
        //: Row menu > Insert Above/Below: a title without a character
        {InsertKind::announcement, tr("Announcement")},
        //: Row menu > Insert Above/Below: an empty title that darkens the display
        {InsertKind::blackout, tr("Blackout")},
    };
    for (const auto& [kind, name] : kinds) {
        RowMenuItem entry = item(RowMenuAction::insert, name);
        entry.kind = kind;
        entry.forward = below;
        menu.submenu.push_back(std::move(entry));
    }
    return menu;
}

} // namespace

std::vector<RowMenuItem> rowMenuItems(const Project& project, const TitleFits& fits,
                                      const std::vector<TranslationService>& missingServices,
                                      const std::vector<Uuid>& ids)
{
    if (ids.empty()) return {};
    const Uuid& id = ids.front();
    const auto position = indexOf(project, id);
    if (!position) return {};
    const int64_t p = *position;
    std::vector<RowMenuItem> items;
    //: Row menu: edit the title's text in place
    items.push_back(item(RowMenuAction::edit, tr("Edit")));
    if (const auto fit = fits.fit(id); fit && isTooLong(*fit))
        //: Row menu: cut a title that does not fit into titles that do
        items.push_back(item(RowMenuAction::suggestSplit, tr("Suggest Split")));
    if (!missingServices.empty()) {
        //: Row menu: submenu of the services that can translate the title
        RowMenuItem translate = item(RowMenuAction::translate, tr("Translate"));
        for (TranslationService service : missingServices) {
            const std::u16string_view name = serviceName(service);
            //: Row menu > Translate; %1 is the service ("DeepL")
            RowMenuItem entry = item(RowMenuAction::translate, tr("With %1").arg(QString::fromUtf16(name.data(), qsizetype(name.size()))));
            entry.service = service;
            translate.submenu.push_back(std::move(entry));
        }
        items.push_back(std::move(translate));
    }
    items.push_back({});
    //: Row menu: submenu
    items.push_back(insertMenu(tr("Insert Above"), false));
    //: Row menu: submenu
    items.push_back(insertMenu(tr("Insert Below"), true));
    items.push_back({});
    //: Row menu
    items.push_back(item(RowMenuAction::merge, tr("Merge with Previous"), p != 0));
    //: Row menu
    RowMenuItem mergeNext = item(RowMenuAction::merge, tr("Merge with Next"), p + 1 < int64_t(project.titles.size()));
    mergeNext.forward = true;
    items.push_back(std::move(mergeNext));
    items.push_back({});
    //: Row menu: delete the title
    RowMenuItem remove = item(RowMenuAction::remove, tr("Delete"));
    remove.destructive = true;
    items.push_back(std::move(remove));
    return items;
}

namespace {

void fillRowMenu(QMenu* menu, const std::vector<RowMenuItem>& items,
                 const std::shared_ptr<const std::function<void(const RowMenuItem&)>>& perform)
{
    for (const RowMenuItem& item : items) {
        if (item.action == RowMenuAction::divider) {
            menu->addSeparator();
        } else if (!item.submenu.empty()) {
            QMenu* sub = menu->addMenu(item.title);
            sub->setEnabled(item.enabled);
            fillRowMenu(sub, item.submenu, perform);
        } else {
            QAction* action = menu->addAction(item.title);
            action->setEnabled(item.enabled);
            // Qt menus have no destructive role; the item says so to assistive technology.
            if (item.destructive) action->setProperty("destructive", true);
            QObject::connect(action, &QAction::triggered, menu, [item, perform] { (*perform)(item); });
        }
    }
}

} // namespace

QMenu* makeRowMenu(const std::vector<RowMenuItem>& items, std::function<void(const RowMenuItem&)> perform,
                   QWidget* parent)
{
    auto* menu = new QMenu(parent);
    fillRowMenu(menu, items, std::make_shared<const std::function<void(const RowMenuItem&)>>(std::move(perform)));
    return menu;
}

} // namespace lumetra
