#include "documents/app_settings.h"

#include <tuple>

#include "engine/pipeline_settings.h"

namespace halvorn {

bool AppSettings::operator==(const AppSettings& other) const {
    // The parameter record compares by its stored bytes: a NaN read from a file still equals
    // itself, and reserved bytes count.
    const auto tie = [](const AppSettings& s) {
        return std::tie(s.appVersion, s.dataFolder, s.noisePatternName, s.materialFolder,
                        s.tempFolder, s.tempName, s.tempExtension, s.adjustedPicture, s.grayTemp,
                        s.temp1, s.temp2, s.temp3, s.engravedExtension, s.grayExtension,
                        s.simulatedExtension, s.originalExtension, s.units, s.showDpiMismatch,
                        s.neverMirror, s.showSplit, s.showInteractive, s.backgroundRemovalAvailable,
                        s.markerName, s.recentFiles, s.machineName, s.model, s.material);
    };
    return tie(*this) == tie(other) && params.ToBytes() == other.params.ToBytes();
}

std::string PreferencesPath(const AppSettings& settings) {
    return settings.dataFolder + std::string(kPreferencesFileName);
}

std::string TempFolderPath(const AppSettings& settings) {
    return settings.dataFolder + settings.tempFolder;
}

std::string MaterialFolderPath(const std::string& applicationFolder, const AppSettings& settings) {
    return applicationFolder + settings.materialFolder;
}

std::string MaterialPicturePath(const std::string& applicationFolder, const AppSettings& settings,
                                const std::string& picture) {
    return FindMaterialPicture(applicationFolder, settings.dataFolder, settings.materialFolder,
                               picture);
}

}  // namespace halvorn
