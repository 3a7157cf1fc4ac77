// The text of the placeholder picture (shown for a file no loader reads), drawn with Qt: the
// imaging library draws the picture and calls back here for its lines.
#pragma once

namespace qtview {

// Installs the drawer into the imaging library. Call once during start-up. Text needs a
// running QGuiApplication; without one, lines measure 0 x 0 and nothing is drawn.
void InstallPlaceholderTextDrawer();

} // namespace qtview
