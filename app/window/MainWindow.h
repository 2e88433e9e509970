#pragma once

#include <QMainWindow>

namespace lumetra {

// The document window; an empty frame until the titles editor arrives.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace lumetra
