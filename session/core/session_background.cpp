#include "documents/background_removal_marker.h"
#include "session/core/background_removal.h"
#include "session/core/build_features.h"
#include "session/core/session.h"
#include "session/core/session_text.h"

namespace halvorn {

SessionResult Session::RemoveBackground(const std::string& modelPath,
                                        const std::string& runtimePath) {
    SessionResult refused = SessionResult::Success();
    const std::optional<BackgroundRequest> request =
        PrepareRemoveBackground(modelPath, runtimePath, refused);
    if (!request)
        return refused;
    bool regenerate = false;
    const SessionResult result =
        FinishRemoveBackground(RemoveImageBackground(*request, ContextHere()), regenerate);
    if (regenerate && !RegenerateHere())
        return SessionResult::Error(texts::kOutOfMemory, texts::kError);
    return result;
}

std::optional<BackgroundRequest> Session::PrepareRemoveBackground(const std::string& modelPath,
                                                                  const std::string& runtimePath,
                                                                  SessionResult& refused) {
    if (!HasImage()) {
        refused = SessionResult::Silent();
        return std::nullopt;
    }
    if (!kBackgroundRemovalBuilt || !working_.backgroundRemovalAvailable) {
        refused = SessionResult::Warning(texts::kMarkerText, texts::kUnsupportedCaption);
        return std::nullopt;
    }
    BackgroundRequest request;
    request.base = base_;
    request.files = {modelPath, runtimePath};
    request.polarity = working_.params.polarity;
    request.demand = BaseDemandNow();
    return request;
}

SessionResult Session::FinishRemoveBackground(BackgroundOutcome outcome, bool& regenerate) {
    regenerate = false;
    // The mask is applied last, to a copy: the photograph is as it was.
    if (outcome.outOfMemory)
        return SessionResult::Error(texts::kOutOfMemory, texts::kError);
    const BackgroundRemovalResult& removal = outcome.removal;
    if (removal.Removed()) {
        if (outcome.stopped)
            return SessionResult::Silent();
        // The engraved file shows the picture as it was.
        DiscardEngravedFile();
        TakeBase(std::move(outcome.base));
        regenerate = true;
        return SessionResult::Success();
    }

    SessionResult result = SessionResult::Silent();
    if (removal.status == BackgroundRemovalStatus::ModelMissing) {
        result = SessionResult::Error(texts::kModelUnreadable, texts::kError, removal.detail);
    } else if (removal.status == BackgroundRemovalStatus::ModelUnusable) {
        // No marker: a damaged model is no fault of this computer.
        result = SessionResult::Error(texts::kModelUnusable, texts::kError, outcome.model);
        result.message.detail += SessionText(texts::kModelDetails) +
                                 (removal.detailText != 0 ? SessionText(removal.detailText)
                                                          : CutForMessage(removal.detail));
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
