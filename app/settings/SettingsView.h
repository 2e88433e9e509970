#pragma once

// The Settings window's content: a 640 x 600 frame of tabs whose pages the settings subsystem fills.

#include <QTabWidget>

namespace lumetra {

class SettingsView : public QTabWidget {
    Q_OBJECT
public:
    explicit SettingsView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {640, 600}; }
};

// The content of the "Keyboard Shortcuts" window: the three sections of the shortcuts table.
class ShortcutsView : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsView(QWidget* parent = nullptr);
};

} // namespace lumetra
