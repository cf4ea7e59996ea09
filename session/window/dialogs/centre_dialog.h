#pragma once

#include <optional>

class QWidget;

namespace halvorn {

/// A rectangle in screen pixels.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

/// Where a dialog of `width` x `height` goes: centred on `reference` (integer division), then
/// raised to at least the work area's left and top, then lowered so that its right and bottom
/// edges stay inside the work area. Without a work area the centred position stands.
ScreenPoint CentreDialogPosition(const ScreenRect& reference, int width, int height,
                                 const std::optional<ScreenRect>& workArea);

/// Moves `dialog` (without resizing it) centred on its parent window, else on the screen it
/// would open on, and kept inside the available geometry of the screen nearest the reference.
/// Call it when the dialog opens, after its size is known.
void CentreDialog(QWidget* dialog);

}  // namespace halvorn
