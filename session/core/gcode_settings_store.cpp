#include "session/core/gcode_settings_store.h"

#include <filesystem>
#include <mutex>
#include <set>

#include "gcode/gcode_settings_file.h"
#include "gcode/gcode_texts.h"

namespace halvorn {

namespace {

/// The damage the user has been told about in this run, each as the file it was found in (path,
/// size, time) and what was damaged. A file that changes is another file.
class ToldDamage {
  public:
    /// True the first time `key` is offered.
    bool FirstTime(const std::string& key) {
        const std::lock_guard lock(mutex_);
        return told_.insert(key).second;
    }

  private:
    std::mutex mutex_;
    std::set<std::string> told_;
};

ToldDamage& Told() {
    static ToldDamage told;
    return told;
}

std::string FileKey(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const auto size = fs::file_size(path, error);
    const auto time = fs::last_write_time(path, error);
    return path + '\n' + std::to_string(error ? 0 : size) + '\n' +
           std::to_string(error ? 0 : time.time_since_epoch().count());
}

std::optional<SessionMessage> WarningFor(const GcodeSettingsRead& read, const std::string& path,
                                         const std::string& make, const std::string& model) {
    if (!read.Warn())
        return std::nullopt;
    SessionMessage message;
    message.caption = gcode_texts::kSettingsCaption;
    message.warning = true;
    std::string key = FileKey(path);
    if (read.status == GcodeSettingsRead::Status::Damaged) {
        message.text = gcode_texts::kSettingsFileDamaged;
        message.detail = CutForMessage(path);
    } else {
        message.text = gcode_texts::kSettingDamaged;
        std::string fields;
        for (const std::string& field : read.damagedFields)
            fields += (fields.empty() ? "" : ", ") + field;
        message.detail = CutForMessage(fields + " (" + make + ", " + model + ")");
        key += '\n' + message.detail;
    }
    if (!Told().FirstTime(key))
        return std::nullopt;
    return message;
}

}  // namespace

std::string GcodeSettingsPath(const std::string& dataFolder) {
    return dataFolder + std::string(kGcodeSettingsFileName);
}

StoredGcodeSettings LoadGcodeSettings(const std::string& dataFolder, const std::string& make,
                                      const MachineModel& model) {
    StoredGcodeSettings stored;
    stored.defaults = DefaultGcodeSettings(model);
    const std::string path = GcodeSettingsPath(dataFolder);
    const GcodeSettingsRead read = ReadGcodeSettings(path, make, model.name, stored.defaults);
    stored.settings = read.settings;
    stored.warning = WarningFor(read, path, make, model.name);
    return stored;
}

SessionResult StoreGcodeSettings(const std::string& dataFolder, const std::string& make,
                                 const std::string& model, const GcodeSettings& settings) {
    const std::string path = GcodeSettingsPath(dataFolder);
    if (WriteGcodeSettings(path, make, model, settings))
        return SessionResult::Success();
    SessionResult failed =
        SessionResult::Error(gcode_texts::kSettingsSaveFailed, gcode_texts::kSettingsCaption, path);
    failed.message.warning = true;
    return failed;
}

}  // namespace halvorn
