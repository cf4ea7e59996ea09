#include "engine/pipeline_settings.h"

#include <filesystem>

namespace halvorn {

std::string PipelineSettings::MaterialPicturePath() const {
    if (!materialPicture.empty() && !dataFolder.empty()) {
        const std::string own = dataFolder + materialFolder + materialPicture;
        std::error_code error;
        if (std::filesystem::is_regular_file(own, error))
            return own;
    }
    return appFolder + materialFolder + materialPicture;
}

}  // namespace halvorn
