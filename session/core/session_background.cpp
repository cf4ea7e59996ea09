#include "documents/background_removal_marker.h"
#include "session/core/background_removal.h"
#include "session/core/build_features.h"
#include "session/core/session.h"
#include "session/core/session_text.h"

namespace halvorn {

SessionResult Session::RemoveBackground(const std::string& modelPath,
                                        const std::string& runtimePath) {
    if (!HasImage())
        return SessionResult::Silent();
    if (!kBackgroundRemovalBuilt || !working_.backgroundRemovalAvailable) {
        return SessionResult::Warning(texts::kMarkerText, texts::kUnsupportedCaption);
    }
    Report(10);
    const BackgroundRemovalResult removal =
        halvorn::RemoveBackground(originalPixels_, static_cast<std::uint32_t>(width_),
                                  static_cast<std::uint32_t>(height_), {modelPath, runtimePath});
    if (removal.Removed()) {
        NoteNewImageVersion();
        // The engraved file shows the picture as it was.
        DiscardEngravedFile();
        Report(60);
        RebuildBaseGray(working_.params.polarity);
        Report(80);
        RegeneratePreviews();
        return SessionResult::Success();
    }

    SessionResult result = SessionResult::Silent();
    if (removal.status == BackgroundRemovalStatus::ModelMissing) {
        result = SessionResult::Error(texts::kModelUnreadable, texts::kError, removal.detail);
    } else if (removal.status == BackgroundRemovalStatus::Unsupported) {
        WriteBackgroundRemovalMarker(appFolder_, working_.dataFolder, working_.markerName,
                                     SessionText(texts::kMarkerText));
        const std::string detail = removal.detailText != 0 ? SessionText(removal.detailText)
                                                           : CutForMessage(removal.detail);
        result.message = {texts::kUnsupportedText, texts::kUnsupportedCaption,
                          detail + SessionText(texts::kUnsupportedTrailer), true};
    }
    if (BackgroundRemovalMarkerExists(appFolder_, working_.dataFolder, working_.markerName))
        working_.backgroundRemovalAvailable = false;
    return result;
}

}  // namespace halvorn
