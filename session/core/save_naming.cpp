#include "session/core/save_naming.h"

namespace halvorn {

namespace {

const SaveFilter kBmp{40237, "*.bmp"};
const SaveFilter kJpeg{40238, "*.jpg;*.jpeg"};
const SaveFilter kPng{40239, "*.png"};
const SaveFilter kTiff{40240, "*.tiff;*.tif"};
const SaveFilter kGcode{41518, "*.gcode"};

const std::string& ExtensionSetting(ImageKind kind, const AppSettings& s) {
    switch (kind) {
        case ImageKind::Engraved:
            return s.engravedExtension;
        case ImageKind::Grayscale:
            return s.grayExtension;
        case ImageKind::Simulated:
            return s.simulatedExtension;
        case ImageKind::Original:
            break;
    }
    return s.originalExtension;
}

int FilterIndexFor(ImageKind kind, const std::string& ext) {
    if (kind == ImageKind::Engraved) {
        if (ext == "png")
            return 2;
        if (ext == "tiff" || ext == "tif")
            return 3;
        return 1;
    }
    if (ext == "jpg" || ext == "jpeg")
        return 2;
    if (ext == "png")
        return 3;
    if (ext == "tiff" || ext == "tif")
        return 4;
    return 1;
}

}  // namespace

std::string SaveSuffix(ImageKind kind) {
    switch (kind) {
        case ImageKind::Engraved:
            return " (ENGR)";
        case ImageKind::Grayscale:
            return " (GRAY)";
        case ImageKind::Simulated:
            return " (SIM)";
        case ImageKind::Original:
            break;
    }
    return " (ORIG)";
}

SaveProposal ProposeSave(ImageKind kind, const std::string& imagePath,
                         const AppSettings& settings) {
    SaveProposal p;
    const auto slash = imagePath.find_last_of('/');
    std::string fileName;
    if (slash == std::string::npos) {
        p.folder = settings.dataFolder;
        fileName = imagePath;
    } else {
        p.folder = imagePath.substr(0, slash + 1);
        fileName = imagePath.substr(slash + 1);
    }
    const auto dot = fileName.find_last_of('.');
    p.fileName = (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + SaveSuffix(kind);

    std::string ext = ExtensionSetting(kind, settings);
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    p.defaultExtension = ext;
    p.filters = kind == ImageKind::Engraved ? std::vector<SaveFilter>{kBmp, kPng, kTiff}
                                            : std::vector<SaveFilter>{kBmp, kJpeg, kPng, kTiff};
    p.filterIndex = FilterIndexFor(kind, ext);
    return p;
}

SaveProposal ProposeGcodeSave(const std::string& imagePath, const AppSettings& settings) {
    SaveProposal p = ProposeSave(ImageKind::Engraved, imagePath, settings);
    p.defaultExtension = "gcode";
    p.fileName += "." + p.defaultExtension;
    p.filters = {kGcode};
    p.filterIndex = 1;
    return p;
}

}  // namespace halvorn
