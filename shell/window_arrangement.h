#pragma once

#include <vector>

#include "session/window/dialogs/centre_dialog.h"

namespace halvorn {

/// Rectangles of `count` windows tiled in `area`: one above the other, each the full width
/// (`horizontal`), or side by side, each the full height. The last window takes what the
/// integer division leaves.
std::vector<ScreenRect> TileRectangles(int count, const ScreenRect& area, bool horizontal);

/// Rectangles of `count` cascaded windows in `area`, from the back to the front. Each window
/// is two thirds of the area's width and height (integer division), but never smaller than
/// kCascadeMinimumWidth x kCascadeMinimumHeight unless the area itself is; each one stands
/// `step` pixels (one title bar) right of and below the one behind it. When the next one would
/// leave the area, the cascade starts again at the area's top-left corner, so that every
/// window stays whole inside the area. A `step` below 1 puts every window at the corner.
std::vector<ScreenRect> CascadeRectangles(int count, const ScreenRect& area, int step);

inline constexpr int kCascadeMinimumWidth = 640;
inline constexpr int kCascadeMinimumHeight = 480;

}  // namespace halvorn
