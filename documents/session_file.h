#pragma once

#include <cstdint>
#include <string>

#include "documents/app_settings.h"
#include "documents/atomic_file.h"
#include "documents/machine_record.h"
#include "engine/process_parameters.h"

namespace halvorn {

// Session files (".hvs") keep one session window's work: the photograph's path and size, the
// material and machine, the parameters and the window layout. The document has the root
// HALVORN-SESSION (attribute VERSION) with the children IMAGE, MATERIAL, MACHINE, UI and
// PARAMS302. Older versions wrote binary session files; they are refused.

/// The layout of a session window. The defaults are those of a new session.
struct SessionLayout {
    std::int32_t leftView = 0;   ///< image kind shown in the left view
    std::int32_t rightView = 1;  ///< image kind shown in the right view
    bool splitWindow = true;
    bool lowerPanelVisible = true;
    bool interactiveMode = false;
    bool syncZoom = true;
    bool displayInfo = false;

    bool operator==(const SessionLayout&) const = default;
};

/// What a session file holds.
struct SessionFileContent {
    std::string imagePath;        ///< full path of the photograph; empty when the session has none
    std::int32_t imageWidth = 0;  ///< working image size, pixels
    std::int32_t imageHeight = 0;
    std::string materialName;
    std::string materialType;  ///< written, not read back
    std::string machineName;   ///< the make
    /// The model: name, power, maxSpeed, turnTime, spotSize and dpi are stored; lensSize and
    /// the lists are not.
    MachineModel model;
    ProcessParameters params;
    SessionLayout layout;
};

/// Writes a session file: the image path and size, the working settings' material (name,
/// type), machine make and model (power, maxSpeed, turnTime, spotSize as "%f", dpi), params
/// and the layout. True when written; on false an existing file is left as it was and
/// `failure` (when given) says why.
bool WriteSessionFile(const std::string& path, const std::string& imagePath,
                      std::int32_t imageWidth, std::int32_t imageHeight,
                      const AppSettings& workingSettings, const SessionLayout& layout,
                      WriteFailure* failure = nullptr);

/// Reads a session file into `content`, whose layout and params the caller presets with the
/// values to keep when the file lacks them. True when the document was loaded, whatever it
/// lacks; then:
/// - imageWidth, imageHeight and the model's power, maxSpeed, turnTime, spotSize, dpi start
///   at 0; lensSize and the lists are left as they were;
/// - IMAGE (first anywhere): WIDTH and HEIGHT as leading integers, imagePath from its text;
/// - MATERIAL: materialName from NAME (empty when missing); TYPE is not read;
/// - MACHINE: machineName from NAME and model.name from MODEL (empty when missing); each of
///   POWER, MAXSPEED, TURNTIME, SPOTSIZE taken when it reads as a real number; DPI taken when
///   it is a strict decimal integer;
/// - UI: LEFTVIEW, RIGHTVIEW as leading integers (0 when missing); splitWindow, interactiveMode
///   and displayInfo true only for "1"; lowerPanelVisible and syncZoom true for "1" or when
///   missing. Without UI the layout stays;
/// - params replaced only by a PARAMS302 that decodes to exactly 463 bytes.
/// False, with `content` unchanged, for a file that begins with one of the binary markers
/// "HVS3.10XX", "HVS3.02XX", "HVS3.01XX", "HV3.00   " (not parsed), and for a file that is
/// missing, unreadable or not well-formed.
bool ReadSessionFile(const std::string& path, SessionFileContent& content);

}  // namespace halvorn
