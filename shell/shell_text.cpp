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

namespace {

constexpr std::string_view kEnglishBaseName = "HV_ENU";

/// The part of `path` after its last "/" or "\\" (the whole path when it has none).
std::string_view FileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

/// `text` with every "&" doubled, so that a menu shows it instead of taking it as access key.
std::string Shown(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        shown += c;
        if (c == '&')
            shown += '&';
    }
    return shown;
}

// GCC 12 at -O3 reports a false -Wrestrict inside std::string when a short literal is copied
// into a string (an overlapping copy that cannot happen); the code here is plain and right.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
/// The access-key prefix of menu entry `index`: "&1 " to "&9 ", "1&0 ", then "&11 " and on.
std::string NumberPrefix(int index) {
    return index == 9 ? std::string("1&0 ") : "&" + std::to_string(index + 1) + " ";
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

/// The folders of `path` from the outermost, without its file name.
struct Folders {
    std::vector<std::string> names;
    bool absolute = false;
};

Folders FoldersOf(std::string_view path) {
    Folders folders;
    folders.absolute = !path.empty() && (path.front() == '/' || path.front() == '\\');
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string_view::npos)
        return folders;
    std::string_view rest = path.substr(0, slash);
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("/\\");
        const std::string_view part = rest.substr(0, end);
        if (!part.empty())
            folders.names.emplace_back(part);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return folders;
}

/// The last `count` folders joined with "/"; when there are fewer, all of them from the root.
std::string FolderHint(const Folders& folders, std::size_t count) {
    const std::size_t total = folders.names.size();
    const bool whole = count > total;
    std::string hint = whole && folders.absolute ? "/" : "";
    for (std::size_t i = whole ? 0 : total - count; i < total; ++i) {
        hint += folders.names[i];
        if (i + 1 < total)
            hint += '/';
    }
    return hint.empty() ? "." : hint;
}

}  // namespace

std::string RecentFileLabel(int index, std::string_view path) {
    return NumberPrefix(index) + Shown(FileNameOf(path));
}

std::vector<std::string> RecentFileLabels(const std::vector<std::string>& paths) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < paths.size(); ++i)
        labels.push_back(RecentFileLabel(static_cast<int>(i), paths[i]));
    std::vector<bool> done(paths.size(), false);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (done[i])
            continue;
        // The entries that share this one's name, and the fewest folders that part them.
        std::vector<std::size_t> group;
        for (std::size_t j = i; j < paths.size(); ++j)
            if (FileNameOf(paths[j]) == FileNameOf(paths[i]))
                group.push_back(j);
        if (group.size() < 2)
            continue;
        std::vector<Folders> folders;
        std::size_t deepest = 0;
        for (const std::size_t j : group) {
            folders.push_back(FoldersOf(paths[j]));
            deepest = std::max(deepest, folders.back().names.size());
        }
        std::vector<std::string> hints;
        for (std::size_t count = 1;; ++count) {
            hints.clear();
            for (const Folders& f : folders)
                hints.push_back(FolderHint(f, count));
            std::vector<std::string> sorted = hints;
            std::sort(sorted.begin(), sorted.end());
            if (count > deepest || std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
                break;
        }
        for (std::size_t k = 0; k < group.size(); ++k) {
            labels[group[k]] += " \u2013 " + Shown(hints[k]);
            done[group[k]] = true;
        }
    }
    return labels;
}

std::string SessionListName(std::string_view title, std::string_view photoPath) {
    std::string name(title);
    if (!photoPath.empty())
        name += " (" + std::string(FileNameOf(photoPath)) + ")";
    return name;
}

std::string WindowListLabel(int index, std::string_view title, std::string_view photoPath) {
    return NumberPrefix(index) + Shown(SessionListName(title, photoPath));
}

std::vector<std::string> GettingStartedPages(std::string_view appFolder,
                                             std::string_view baseName) {
    const std::string folder = std::string(appFolder) + "help/";
    const std::string page = "/getting-started.html";
    std::vector<std::string> pages;
    if (!baseName.empty() && baseName != kEnglishBaseName)
        pages.push_back(folder + std::string(baseName) + page);
    pages.push_back(folder + std::string(kEnglishBaseName) + page);
    return pages;
}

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
