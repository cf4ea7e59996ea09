// The session's raster G-code: the job estimate shown after "Final Process" and the export.
#include "gcode/gcode_job.h"
#include "session/core/session.h"

namespace halvorn {

void Session::SetGcodeSettings(const GcodeSettings& settings) {
    gcodeSettings_ = settings;
}

bool Session::ProposedGcodeFlip() const {
    return working_.params.mirrorEnabled != 0 && !working_.neverMirror;
}

std::optional<Session::GcodeEstimateKey> Session::GcodeKeyNow() const {
    if (!gcodeSettings_ || !EngravedFileCurrent())
        return std::nullopt;
    GcodeEstimateKey key;
    key.dpi = working_.params.imageDpiX;
    key.powerPercent = working_.params.powerPercent;
    key.speedPercent = working_.params.speedPercent;
    key.maxSpeed = working_.model.maxSpeed;
    key.flipHorizontal = ProposedGcodeFlip();
    key.settings = *gcodeSettings_;
    return key;
}

std::optional<GcodeResult> Session::JobEstimate() const {
    const std::optional<GcodeEstimateKey> key = GcodeKeyNow();
    if (!key)
        return std::nullopt;
    if (gcodeEstimate_ && gcodeEstimate_->key == *key)
        return gcodeEstimate_->result;
    GcodeResult result;
    EngravedFile engraved;
    if (engraved.Load(TempFilePath())) {
        const GcodeJob job =
            MakeGcodeJob(working_, key->settings, engraved.View(key->flipHorizontal, false),
                         imagePath_, std::string());
        result = EstimateGcode(job);
    } else {
        result.error = GcodeError::NoImage;
    }
    gcodeEstimate_ = GcodeEstimateMemo{*key, result};
    return result;
}

SessionResult Session::CheckCanExportGcode() const {
    if (!EngravedFileCurrent())
        return SessionResult::Warning(texts::kSaveRefused, texts::kProcessingRequired);
    return SessionResult::Success();
}

SaveProposal Session::ProposeGcodeSave() const {
    return halvorn::ProposeGcodeSave(imagePath_, working_);
}

SessionResult Session::ExportGcode(const std::string& path, const GcodeSettings& settings,
                                   bool flipHorizontal, bool flipVertical) const {
    EngravedFile engraved;
    GcodeResult result;
    if (engraved.Load(TempFilePath())) {
        const GcodeJob job =
            MakeGcodeJob(working_, settings, engraved.View(flipHorizontal, flipVertical),
                         imagePath_, LocalTimeText());
        result = WriteGcodeFile(job, path);
    } else {
        result.error = GcodeError::NoImage;
    }
    if (!result)
        return SessionResult::Error(result.MessageText(), texts::kError, result.detail);
    return SessionResult::Success();
}

}  // namespace halvorn
