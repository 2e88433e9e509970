/*
 * Sets up an otherwise empty main window with a title and minimum size.
 */
#include "app/window/MainWindow.h"

namespace lumetra {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Lumetra"));
    setMinimumSize(760, 480);
}

} // namespace lumetra
