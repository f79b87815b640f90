#pragma once
// Whether the desktop composites windows: only then do the see-through parts of a window (its
// rounded corners) show what is behind it; without a compositor they show black. True where it
// cannot be told (not on X11).
namespace q9 {

bool desktopComposites();

} // namespace q9
