#pragma once

// The search field of a document window's toolbar: enabled in Edit mode, disabled (and left) in
// Show mode, 240 points wide when there is room and free to shrink when there is not.

class QWidget;
class QLineEdit;

namespace lumetra {

// The first line edit placed on a toolbar of the window; none without one.
QLineEdit* toolbarSearchField(QWidget* window);

// Does nothing for no window, a window without a toolbar or a toolbar without a search field.
void configureSearchToolbarItem(QWidget* window, bool enabled);

inline constexpr int searchFieldWidth = 240;

} // namespace lumetra
