#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/process_parameters.h"

namespace halvorn {

/// What the pipelines read of the session's settings. Folder names end with "/".
struct PipelineSettings {
    ProcessParameters params;
    std::string appFolder;                     ///< application folder (data files below it)
    std::string dataFolder;                    ///< per-user data folder
    std::string tempFolder = "TEMP/";          ///< below dataFolder
    std::string materialFolder = "MATERIAL/";  ///< below appFolder
    std::string noisePatternName = "FR1000.BMP";
    std::string adjustedPicture;  ///< recoloured material picture in the temp folder
    std::string materialPicture;  ///< the material's own picture file name
    std::string materialColour;   ///< "B:…,C:…,R:…,G:…,BL:…"
    int materialImageType = 0;    ///< 0 picture, 1 plain white, 2 plain black
    std::string grayTemp = "gray.tmp";
    std::string temp1 = "tmp1.tmp";
    std::string temp2 = "tmp2.tmp";
    std::string temp3 = "tmp3.tmp";
    std::string tempName;  ///< the session's engraved file name (".tmp")
    /// Seed of a generated material surface; empty: the current time in seconds.
    std::optional<std::uint32_t> surfaceSeed;

    std::string TempFolderPath() const { return dataFolder + tempFolder; }
    std::string NoisePatternPath() const { return appFolder + materialFolder + noisePatternName; }
    /// The material's own picture, found by FindMaterialPicture.
    std::string MaterialPicturePath() const;
    /// The recoloured copy when there is one, else the material's own picture.
    std::string MaterialImagePath() const {
        return adjustedPicture.empty() ? MaterialPicturePath() : TempFolderPath() + adjustedPicture;
    }
};

/// Where the picture file `picture` of a material is: the user's own picture of that name in
/// dataFolder + materialFolder (one made from a photographed test card) when that file exists,
/// else the application's in appFolder + materialFolder. Folders end with "/"; an empty
/// picture name or data folder gives the application's path. The one rule for the simulation,
/// the colour dialog, the material details and the command line.
std::string FindMaterialPicture(const std::string& appFolder, const std::string& dataFolder,
                                const std::string& materialFolder, const std::string& picture);

/// Receives cumulative percentages.
using ProgressCallback = std::function<void(int percent)>;

/// Size and horizontal resolution of the session's grayscale display bitmap.
struct ResolutionSource {
    int width = 0;
    int height = 0;
    float dpiX = 0.0f;  ///< 0 or less when it cannot be read: 96 is used
};

}  // namespace halvorn
