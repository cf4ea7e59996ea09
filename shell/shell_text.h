#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/window/dialogs/centre_dialog.h"

namespace halvorn {

/// A button-bar caption from a menu text: a text longer than two characters that holds "..."
/// is cut before the first "..."; then the first space, if any, becomes a line feed.
/// "Open Image..." gives "Open\nImage".
std::string ButtonCaption(std::string_view text);

/// The label of recent-files entry `index` (from 0) for `path`: the name after the path's last
/// "/" or "\" (the whole path when it has none, every "&" of it doubled so that it shows), after
/// "&" + (index + 1) + " " for every index but 9, which gives "1&0 ".
std::string RecentFileLabel(int index, std::string_view path);

/// Whether a file named on the command line, handed over or dropped opens as a session file:
/// its extension (from the last "." of its name) is ".hvs" in any letter case. Everything else
/// opens as a photograph.
bool IsSessionFilePath(std::string_view path);

/// The frame's first rectangle: 3/4 of the work area's width and 9/10 of its height (single
/// precision, truncated), centred on the work area with integer division.
ScreenRect FrameRectangle(const ScreenRect& workArea);

}  // namespace halvorn

namespace halvorn {

/// Rectangles of `count` windows tiled in `area`: one above the other, each the full width
/// (`horizontal`), or side by side, each the full height. The last window takes what the
/// integer division leaves.
std::vector<ScreenRect> TileRectangles(int count, const ScreenRect& area, bool horizontal);

}  // namespace halvorn
