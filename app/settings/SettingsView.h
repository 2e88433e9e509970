#pragma once

// The Settings window's content: eight tabs in a 640 x 600 frame, each handed the preferences and
// the shared models it edits. The tabs never create models of their own.

#include "app/services/WindowServices.h"

#include <QTabWidget>

namespace lumetra {

class ProfileStore;

class SettingsView : public QTabWidget {
    Q_OBJECT
public:
    enum class Tab { displays, area, profiles, edit, show, phones, translation, updates };

    SettingsView(const WindowServices& services, ProfileStore& profiles, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {640, 600}; }

    // The page of a tab, as its own class (DisplaysSettings, AreaSettings...).
    template <class Page>
    Page* page(Tab tab) const
    {
        return qobject_cast<Page*>(widget(int(tab)));
    }
};

} // namespace lumetra
