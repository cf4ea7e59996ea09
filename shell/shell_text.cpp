#include "shell/shell_text.h"

#include <algorithm>
#include <cctype>

namespace halvorn {

std::string ButtonCaption(std::string_view text) {
    std::string caption(text);
    if (caption.size() > 2) {
        const std::size_t dots = caption.find("...");
        if (dots != std::string::npos)
            caption.resize(dots);
    }
    const std::size_t space = caption.find(' ');
    if (space != std::string::npos)
        caption[space] = '\n';
    return caption;
}

// GCC 12 at -O3 reports a false -Wrestrict inside std::string when a short literal is copied
// into a string (an overlapping copy that cannot happen); the code here is plain and right.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string RecentFileLabel(int index, std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string label = index == 9 ? std::string("1&0 ") : "&" + std::to_string(index + 1) + " ";
    for (const char c : name) {
        label += c;
        if (c == '&')
            label += '&';  // an "&" of the name is shown, not taken as access key
    }
    return label;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool IsSessionFilePath(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension(name.substr(dot));
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".hvs";
}

ScreenRect FrameRectangle(const ScreenRect& workArea, int neededWidth) {
    const int width = std::max(static_cast<int>(static_cast<float>(workArea.width) * 0.75f),
                               std::min(neededWidth, workArea.width));
    const int height = static_cast<int>(static_cast<float>(workArea.height) * 0.9f);
    return {workArea.left + (workArea.width - width) / 2,
            workArea.top + (workArea.height - height) / 2, width, height};
}

}  // namespace halvorn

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

}  // namespace halvorn
