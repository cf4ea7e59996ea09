#include "gcode/engraving_view.h"

namespace halvorn {

bool EngravedFile::Load(const std::string& path) {
    BitmapRecord record;
    record.path = path;
    if (!record.LoadFile())
        return false;
    const int bpp = record.BitsPerPixel();
    if ((bpp != 1 && bpp != 8) || record.Width() <= 0 || record.Height() <= 0)
        return false;
    record_ = std::move(record);
    return true;
}

EngravingView EngravedFile::View(bool flipHorizontal, bool flipVertical) const {
    EngravingView view;
    if (!record_.HasPixels())
        return view;
    // Rows are stored bottom row first: the top row is the last stored one.
    view.width = record_.Width();
    view.height = record_.Height();
    view.bitsPerPixel = record_.BitsPerPixel();
    view.top = record_.Row(record_.Height() - 1);
    view.stride = -static_cast<std::ptrdiff_t>(record_.stride);
    view.flipHorizontal = flipHorizontal;
    view.flipVertical = flipVertical;
    return view;
}

}  // namespace halvorn
