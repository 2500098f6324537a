// What a screen reader says of a combo box. On Linux Qt's own combo box tells the desktop
// its current choice as its name ("20m", "DATA-U") and leaves what the box is to a label
// relation; the window's boxes carry names of their own ("Target band"), so the desktop
// hears that name, with the choice as the value and the open list as the box's child.
#pragma once

namespace tidewell {

// Once per process, before the first combo box is read; later calls do nothing.
void install_combo_box_names();

}  // namespace tidewell
