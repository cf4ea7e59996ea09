#include "engine/pipeline_settings.h"

#include <filesystem>

namespace halvorn {

std::string FindMaterialPicture(const std::string& appFolder, const std::string& dataFolder,
                                const std::string& materialFolder, const std::string& picture) {
    if (!picture.empty() && !dataFolder.empty()) {
        const std::string own = dataFolder + materialFolder + picture;
        std::error_code error;
        if (std::filesystem::is_regular_file(own, error))
            return own;
    }
    return appFolder + materialFolder + picture;
}

std::string PipelineSettings::MaterialPicturePath() const {
    return FindMaterialPicture(appFolder, dataFolder, materialFolder, materialPicture);
}

}  // namespace halvorn
