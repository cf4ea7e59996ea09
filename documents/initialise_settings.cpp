#include "documents/initialise_settings.h"

#include <filesystem>
#include <string_view>

#include "documents/app_folders.h"
#include "documents/background_removal_marker.h"
#include "documents/localisation/built_in_text.h"
#include "documents/localisation/text_by_number.h"
#include "documents/machine_library.h"
#include "documents/material_library.h"
#include "documents/preferences_file.h"

namespace halvorn {

namespace {

constexpr std::string_view kFirstStartModel = "Custom";
constexpr std::string_view kAdjustedPictureSuffix = "_mat.bmp";

std::string StartupText(std::uint32_t number) {
    std::string text = TextByNumber(number);
    if (text.empty())
        text = BuiltInText(number);
    return text;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// Step 4: the current material and model refreshed from the user libraries.
void RefreshFromLibraries(AppSettings& settings, const std::string& materials,
                          const std::string& machines) {
    MaterialRecord material;
    if (FindMaterial(materials, settings.material.name, false, material))
        settings.material = material;

    MachineModel model;
    if (FindMachineModel(machines, settings.machineName, false, settings.model.name, model) ||
        FindMachineModel(machines, settings.machineName, true, settings.model.name, model)) {
        settings.model = model;
    }
}

/// Step 5a: the first-start machine. False when none was found.
bool ChooseFirstMachine(AppSettings& settings, const std::string& machines) {
    MachineModel model;
    if (FindMachineModel(machines, settings.machineName, true, std::string(kFirstStartModel),
                         model)) {
        settings.model = model;
        return true;
    }
    const std::vector<MachineRecord> makes = ListMachines(machines);
    if (makes.empty() || makes.front().models.empty())
        return false;
    settings.machineName = makes.front().name;
    settings.model = makes.front().models.front();
    return true;
}

/// Step 5b: the first-start material. False when none was found.
bool ChooseFirstMaterial(AppSettings& settings, const std::string& materials) {
    MaterialRecord material;
    if (FindMaterial(materials, settings.material.name, true, material)) {
        settings.material = material;
        return true;
    }
    const std::vector<MaterialRecord> defaults = ListMaterials(materials, MaterialFilter::Defaults);
    if (defaults.empty())
        return false;
    settings.material = defaults.front();
    return true;
}

}  // namespace

InitialiseResult InitialiseSettings(AppSettings& settings, const std::string& baseName,
                                    const SettingsFolders& folders) {
    InitialiseResult result;
    std::error_code ignored;
    std::filesystem::create_directories(folders.userDataFolder, ignored);
    settings.dataFolder = folders.userDataFolder;
    const std::vector<LibraryCopyFailure> copyFailures = EnsureUserLibraries(baseName, folders);

    const std::string materials =
        LibraryPath(folders.userDataFolder, baseName, kMaterialLibraryExtension);
    const std::string machines =
        LibraryPath(folders.userDataFolder, baseName, kMachineLibraryExtension);

    const std::string preferences = PreferencesPath(settings);
    result.preferencesRead = ReadPreferences(preferences, settings);
    std::error_code error;
    result.preferencesUnreadable =
        !result.preferencesRead &&
        std::filesystem::exists(std::filesystem::symlink_status(preferences, error));
    settings.dataFolder = folders.userDataFolder;
    if (result.preferencesRead) {
        RefreshFromLibraries(settings, materials, machines);
    } else {
        result.machineMissing = !ChooseFirstMachine(settings, machines);
        result.materialMissing = !ChooseFirstMaterial(settings, materials);
        if (result.materialMissing || result.machineMissing) {
            result.caption = StartupText(kMissingFilesCaption);
            // Nothing is missing when the shipped libraries are there but could not be
            // copied: the message says so, with the system's reason.
            if (!copyFailures.empty()) {
                result.message = StartupText(kLibrariesNotCopiedText);
                for (const LibraryCopyFailure& copy : copyFailures)
                    result.message += copy.target + ": " + copy.failure.Text() + "\n";
                return result;
            }
            result.message = StartupText(kMissingFilesText);
            if (result.materialMissing)
                result.message += baseName + std::string(kMaterialLibraryExtension) + "\n";
            if (result.machineMissing)
                result.message += baseName + std::string(kMachineLibraryExtension) + "\n";
            return result;
        }
    }

    MaterialParameters(settings.material, settings.params);
    settings.params.machineDpi = static_cast<float>(settings.model.dpi);
    settings.backgroundRemovalAvailable = !BackgroundRemovalMarkerExists(
        folders.applicationFolder, folders.userDataFolder, settings.markerName);
    CleanTempFolder(settings);
    result.ok = true;
    return result;
}

InitialiseResult InitialiseSettings(AppSettings& settings, const std::string& baseName) {
    return InitialiseSettings(settings, baseName, CurrentSettingsFolders());
}

void CleanTempFolder(const AppSettings& settings) {
    const std::filesystem::path folder = TempFolderPath(settings);
    if (!folder.is_absolute())
        return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<std::filesystem::path> doomed;
    // increment(error) rather than ++, which throws when reading the folder fails part way.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::directory_entry& entry = *it;
        std::error_code statusError;
        if (entry.is_directory(statusError) && !entry.is_symlink(statusError))
            continue;
        const std::string name = entry.path().filename().string();
        if ((!settings.tempExtension.empty() && EndsWith(name, settings.tempExtension)) ||
            EndsWith(name, kAdjustedPictureSuffix)) {
            doomed.push_back(entry.path());
        }
    }
    for (const auto& path : doomed)
        std::filesystem::remove(path, error);
}

}  // namespace halvorn
