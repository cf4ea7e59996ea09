#include "gcode/gcode_job.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "documents/xml_document.h"

namespace halvorn {

GcodeJob MakeGcodeJob(const AppSettings& working, const GcodeSettings& settings,
                      const EngravingView& image, const std::string& photoPath,
                      const std::string& madeAt) {
    GcodeJob job;
    job.image = image;
    job.dpiX = job.dpiY = working.params.imageDpiX;
    job.powerPercent = working.params.powerPercent;
    job.speedPercent = working.params.speedPercent;
    job.maxFeedMmPerMin = working.model.maxSpeed * kMmPerMinPerInchPerSecond;
    job.settings = settings;
    const std::string photo = std::filesystem::path(photoPath).filename().string();
    job.notes = {
        "Halvorn " + std::string(kDocumentVersion) + ", raster engraving",
        "Photo: " + (photo.empty() ? photoPath : photo),
        "Material: " + working.material.type + ", " + working.material.name,
        "Machine: " + working.machineName + ", " + working.model.name,
        "Made: " + madeAt,
    };
    return job;
}

std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, length);
}

std::string JobTimeText(double seconds) {
    const auto total = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    char text[48];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld h %02lld min", total / 3600, total / 60 % 60);
    else if (total >= 60)
        std::snprintf(text, sizeof text, "%lld min %02lld s", total / 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%lld s", total);
    return text;
}

}  // namespace halvorn
