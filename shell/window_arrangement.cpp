#include "shell/window_arrangement.h"

#include <algorithm>

namespace halvorn {

std::vector<ScreenRect> TileRectangles(int count, const ScreenRect& area, bool horizontal) {
    std::vector<ScreenRect> rects;
    if (count <= 0)
        return rects;
    const int total = horizontal ? area.height : area.width;
    const int step = total / count;
    for (int i = 0; i < count; ++i) {
        const int start = i * step;
        const int length = i == count - 1 ? total - start : step;
        if (horizontal)
            rects.push_back({area.left, area.top + start, area.width, length});
        else
            rects.push_back({area.left + start, area.top, length, area.height});
    }
    return rects;
}

std::vector<ScreenRect> CascadeRectangles(int count, const ScreenRect& area, int step) {
    std::vector<ScreenRect> rects;
    if (count <= 0)
        return rects;
    const int width = std::min(area.width, std::max(area.width * 2 / 3, kCascadeMinimumWidth));
    const int height = std::min(area.height, std::max(area.height * 2 / 3, kCascadeMinimumHeight));
    // How many windows fit on one diagonal: the first at the corner, then one per step for as
    // long as the right and the bottom edge stay inside.
    int perRun = 1;
    if (step > 0)
        perRun += std::max(0, std::min((area.width - width) / step, (area.height - height) / step));
    for (int i = 0; i < count; ++i) {
        const int offset = step > 0 ? (i % perRun) * step : 0;
        rects.push_back({area.left + offset, area.top + offset, width, height});
    }
    return rects;
}

}  // namespace halvorn
