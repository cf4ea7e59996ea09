// The controller's G-code operations: the export and the machine's G-code settings.
#include "session/core/controller_work.h"
#include "session/core/gcode_settings_store.h"
#include "session/core/session_controller.h"

namespace halvorn {

std::optional<SessionMessage> SessionController::TakeGcodeSettings() {
    const AppSettings& working = session_.WorkingSettings();
    StoredGcodeSettings stored =
        LoadGcodeSettings(working.dataFolder, working.machineName, working.model);
    session_.SetGcodeSettings(stored.settings);
    return stored.warning;
}

void SessionController::ReloadGcodeSettings() {
    const std::optional<GcodeSettings> before = session_.GcodeSettingsInUse();
    if (!before)
        return;  // not read yet: Final Process reads them when it comes
    if (const std::optional<SessionMessage> warning = TakeGcodeSettings())
        prompts_.Tell(*warning);
    if (session_.GcodeSettingsInUse() == before)
        return;  // nothing to work out again
    SessionChanges changes;
    changes.estimate = true;
    observer_.SessionChanged(changes);
}

void SessionController::ExportGcode() {
    // The engraved file as the operations asked for before leave it (a final process that
    // runs writes it).
    Queue(StepKind::Instant, [this] {
        StartExportGcode();
        Finished();
    });
}

void SessionController::StartExportGcode() {
    if (const SessionResult allowed = session_.CheckCanExportGcode(); !allowed) {
        Tell(allowed);
        return;
    }
    const AppSettings& working = session_.WorkingSettings();
    const StoredGcodeSettings stored =
        LoadGcodeSettings(working.dataFolder, working.machineName, working.model);
    if (stored.warning)
        prompts_.Tell(*stored.warning);
    GcodeExportRequest request;
    request.make = working.machineName;
    request.model = working.model.name;
    request.settings = stored.settings;
    request.defaults = stored.defaults;
    request.flipHorizontal = session_.ProposedGcodeFlip();
    const std::optional<GcodeDialogValues> choice = prompts_.GcodeExportOptions(request);
    if (!choice)
        return;

    // Settings changed for this export are the machine's from now on, exported or not.
    if (choice->settings != stored.settings) {
        const SessionResult kept = StoreGcodeSettings(working.dataFolder, working.machineName,
                                                      working.model.name, choice->settings);
        Tell(kept);
        if (kept)
            observer_.GcodeSettingsStored();
    }
    SessionChanges changes;
    changes.estimate = session_.GcodeSettingsInUse() != choice->settings;
    session_.SetGcodeSettings(choice->settings);
    if (const std::optional<std::string> path =
            prompts_.GcodeSavePath(session_.ProposeGcodeSave())) {
        SessionResult result = SessionResult::Success();
        {
            ControllerWork work(observer_, WaitKind::Cursor);
            result = session_.ExportGcode(*path, choice->settings, choice->flipHorizontal,
                                          choice->flipVertical);
        }
        Tell(result);
    }
    if (changes.estimate)
        observer_.SessionChanged(changes);
}

}  // namespace halvorn
