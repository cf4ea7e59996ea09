#include "documents/background_removal_marker.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "documents/atomic_file.h"

namespace halvorn {

namespace {

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

bool BackgroundRemovalMarkerExists(const std::string& applicationFolder,
                                   const std::string& userDataFolder,
                                   const std::string& markerName) {
    if (markerName.empty())
        return false;
    return FileExists(applicationFolder + markerName) || FileExists(userDataFolder + markerName);
}

std::string WriteBackgroundRemovalMarker(const std::string& applicationFolder,
                                         const std::string& userDataFolder,
                                         const std::string& markerName, std::string_view text) {
    if (markerName.empty())
        return {};
    std::vector<std::uint8_t> bytes = {0xEF, 0xBB, 0xBF};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back('\n');
    for (const std::string* folder : {&applicationFolder, &userDataFolder}) {
        const std::string path = *folder + markerName;
        if (WriteFileAtomically(path, bytes))
            return path;
    }
    return {};
}

}  // namespace halvorn
