#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "documents/machine_record.h"
#include "documents/material_record.h"
#include "engine/process_parameters.h"

namespace halvorn {

/// The application's settings and current choices. The frame owns one for the whole run; every
/// session and dialog works on a copy. Texts are UTF-8; folder names end with "/".
struct AppSettings {
    std::string appVersion = "3.2.1.3";  ///< version text carried in the preferences
    std::string dataFolder;              ///< folder of prefs.bin, parent of the temp folder
    std::string noisePatternName = "FR1000.BMP";  ///< noise pattern below materialFolder
    std::string materialFolder = "MATERIAL/";     ///< picture folder below the application folder
    std::string tempFolder = "TEMP/";             ///< temporary folder below dataFolder
    std::string tempName;                         ///< the session's own engraved ".tmp" file
    std::string tempExtension = ".tmp";           ///< extension of temporary files
    std::string adjustedPicture;        ///< recoloured material picture in the temp folder, if any
    std::string grayTemp = "gray.tmp";  ///< temporary files of the file-backed pipeline
    std::string temp1 = "tmp1.tmp";
    std::string temp2 = "tmp2.tmp";
    std::string temp3 = "tmp3.tmp";
    std::string engravedExtension = "png";   ///< default file type of the engraved image
    std::string grayExtension = "png";       ///< ... of the grayscale image
    std::string simulatedExtension = "png";  ///< ... of the simulated image
    std::string originalExtension = "png";   ///< ... of the original image
    std::string units = "inches";            ///< "inches", "cm" or "mm"
    bool showDpiMismatch = true;             ///< warn when image and machine resolution differ
    bool neverMirror = false;                ///< never mirror the engraved image
    bool showSplit = true;                   ///< new sessions open with the split view
    bool showInteractive = false;            ///< new sessions open in interactive mode
    bool backgroundRemovalAvailable = true;  ///< false when the marker file exists
    std::string markerName = "backgroundremovalnotsupported.txt";
    std::vector<std::string> recentFiles;            ///< newest first, at most kMaxRecentFiles kept
    std::string machineName = "User Defined Laser";  ///< the current machine make
    MachineModel model;                              ///< the current model
    MaterialRecord material;                         ///< the current material
    ProcessParameters params;  ///< current parameters, taken from the material at start-up

    bool operator==(const AppSettings& other) const;
};

/// Length of the recent-files list kept by AddRecentFile.
inline constexpr std::size_t kMaxRecentFiles = 10;

/// File name of the preferences in the data folder.
inline constexpr std::string_view kPreferencesFileName = "prefs.bin";

/// dataFolder + "prefs.bin".
std::string PreferencesPath(const AppSettings& settings);

/// The temporary folder: dataFolder + tempFolder.
std::string TempFolderPath(const AppSettings& settings);

/// The material picture folder: applicationFolder + materialFolder.
std::string MaterialFolderPath(const std::string& applicationFolder, const AppSettings& settings);

/// The picture file `picture` of a material with these settings (FindMaterialPicture): the
/// user's own in dataFolder + materialFolder when it exists, else the application's.
std::string MaterialPicturePath(const std::string& applicationFolder, const AppSettings& settings,
                                const std::string& picture);

}  // namespace halvorn
