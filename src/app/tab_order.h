// The keyboard's Tab order in reading order. Qt chains widgets in the order they were
// made, which follows the code rather than the screen; the window instead walks each
// section's layout, row by row and left to right, and chains the sections in their places.
#pragma once

#include <vector>

class QWidget;

namespace tidewell {

// The widgets inside `section` that Tab can reach, in reading order: a grid's items by row,
// then by column; a box's items in their order; nested layouts and holders where they sit.
// Hidden widgets are included, so a part shown later already has its place.
std::vector<QWidget*> focus_reading_order(QWidget* section);

// Makes Tab go from each widget to the next, in the order given.
void chain_tab_order(const std::vector<QWidget*>& widgets);

}  // namespace tidewell
