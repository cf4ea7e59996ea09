#include <cmath>
#include <filesystem>

#include "engine/imaging/imaging.h"
#include "session/core/session.h"
#include "session/core/session_text.h"

namespace halvorn {

void Session::RebuildBaseGray(int polarity) {
    if (!HasImage())
        return;
    base_ = MakeBaseImages(base_.original, base_.width, base_.height, polarity, BaseDemandNow());
}

bool Session::ApplyUpdate(const ParameterUpdate& update) {
    return ApplyParameterUpdate(update, working_.params);
}

void Session::RegeneratePreviews(const ParameterUpdate* update) {
    if (update)
        ApplyUpdate(*update);
    RegenerateHere();
}

bool Session::RegenerateHere() {
    std::optional<PreviewRequest> request = PreparePreviews();
    if (!request)
        return true;
    PreviewOutcome outcome = MakePreviews(std::move(*request), ContextHere());
    const bool made = !outcome.outOfMemory;
    FinishPreviews(std::move(outcome));
    return made;
}

void Session::DropDerivedImages() {
    ++previewSerial_;
    previews_ = PreviewImages{};
    // Memory is short: nothing is kept for the next run either.
    retired_ = PreviewImages{};
    spare_ = SpareBuffers{};
    FallBackViews();
}

PreviewLevels Session::PreviewLevelsNow() const {
    PreviewLevels levels;
    if (demand_.displayForms)
        levels = {ShownLevels::FromHalf, ShownLevels::FromHalf, ShownLevels::FromHalf};
    return levels;
}

std::optional<PreviewRequest> Session::PreparePreviews() {
    if (!base_.HasBaseGray())
        return std::nullopt;
    PreviewRequest request;
    request.base = base_;
    request.polarity = working_.params.polarity;
    request.demand = BaseDemandNow();
    request.settings = PipelineSettingsFor(working_);
    request.current = previews_;
    request.pipeline = demand_.previews;
    request.levels = PreviewLevelsNow();
    KeepSpares({});  // what nobody shows any more joins the spares
    request.spare = std::move(spare_);
    spare_ = SpareBuffers{};
    return request;
}

void Session::KeepSpares(SpareBuffers spare) {
    const auto keep = [](auto& into, auto& from) {
        if (into.empty())
            into = std::move(from);
    };
    keep(spare.gray, spare_.gray);
    keep(spare.pipeline.engraved, spare_.pipeline.engraved);
    keep(spare.pipeline.simulated, spare_.pipeline.simulated);
    keep(spare.grayLevels, spare_.grayLevels);
    keep(spare.engravedLevels, spare_.engravedLevels);
    keep(spare.simulatedLevels, spare_.simulatedLevels);
    // A retired image that someone still holds (a view, a save) stays retired for now.
    TakeBuffers(retired_.gray, spare.gray, spare.grayLevels);
    TakeBuffers(retired_.engraved, spare.pipeline.engraved, spare.engravedLevels);
    TakeBuffers(retired_.simulated, spare.pipeline.simulated, spare.simulatedLevels);
    spare_ = std::move(spare);
}

void Session::DropPreviews(PreviewOutcome outcome) {
    retired_.engraved = std::move(outcome.previews.engraved);
    retired_.simulated = std::move(outcome.previews.simulated);
    if (outcome.previews.gray != previews_.gray)
        retired_.gray = std::move(outcome.previews.gray);
    KeepSpares(std::move(outcome.spare));
}

bool Session::PreviewsCurrent() const {
    if (!base_.HasBaseGray())
        return true;
    if (base_.polarity != working_.params.polarity || !previews_.gray ||
        previews_.tone != ToneKeyOf(base_.id, working_.params)) {
        return false;
    }
    return !demand_.previews || previews_.key == PreviewKeyNow();
}

void Session::ReleaseSpareBuffers() {
    spare_ = SpareBuffers{};
    retired_ = PreviewImages{};
}

void Session::FinishGray(const PreviewOutcome& partial) {
    if (partial.base)
        base_ = *partial.base;
    if (partial.previews.gray != previews_.gray) {
        ++previewSerial_;
        retired_.gray = previews_.gray;
        previews_.gray = partial.previews.gray;
        previews_.tone = partial.previews.tone;
    }
}

void Session::FinishPreviews(PreviewOutcome outcome) {
    if (outcome.outOfMemory) {
        // Nothing half made is shown or saved; the next regeneration tries again.
        if (outcome.base)
            base_ = std::move(*outcome.base);
        DropDerivedImages();
        return;
    }
    if (outcome.stopped) {
        KeepSpares(std::move(outcome.spare));
        return;
    }
    FinishGray(outcome);
    if (outcome.previews.key) {
        ++previewSerial_;
        retired_.engraved = std::move(previews_.engraved);
        retired_.simulated = std::move(previews_.simulated);
        previews_.engraved = std::move(outcome.previews.engraved);
        previews_.simulated = std::move(outcome.previews.simulated);
        previews_.key = std::move(outcome.previews.key);
        FallBackViews();
    }
    KeepSpares(std::move(outcome.spare));
}

void Session::FallBackViews() {
    // Views showing an image that no longer exists fall back.
    for (ImageKind* shown : {&view_.leftImage, &view_.rightImage}) {
        if (*shown == ImageKind::Engraved && !previews_.engraved)
            *shown = ImageKind::Grayscale;
        if (*shown == ImageKind::Simulated && !previews_.simulated)
            *shown = previews_.engraved ? ImageKind::Engraved : ImageKind::Grayscale;
    }
}

PreviewKey Session::PreviewKeyNow() const {
    const std::uint64_t baseId =
        base_.polarity == working_.params.polarity ? base_.id : std::uint64_t{0};
    return PreviewKeyOf(baseId, PipelineSettingsFor(working_));
}

PipelineSettings Session::PipelineSettingsFor(const AppSettings& s) const {
    PipelineSettings p;
    p.params = s.params;
    p.appFolder = appFolder_;
    p.dataFolder = s.dataFolder;
    p.tempFolder = s.tempFolder;
    p.materialFolder = s.materialFolder;
    p.noisePatternName = s.noisePatternName;
    p.adjustedPicture = s.adjustedPicture;
    p.materialPicture = s.material.image;
    p.materialColour = s.material.colour;
    p.materialImageType = s.material.imageType;
    p.grayTemp = s.grayTemp;
    p.temp1 = s.temp1;
    p.temp2 = s.temp2;
    p.temp3 = s.temp3;
    p.tempName = s.tempName;
    p.surfaceSeed = surfaceSeed_;
    return p;
}

ResolutionSource Session::GrayResolutionSource() const {
    // The grayscale image carries the working image resolution.
    return ResolutionSource{base_.width, base_.height, working_.params.imageDpiX};
}

ResolutionCheck Session::CheckResolution() const {
    ResolutionCheck c;
    c.imageDpi = static_cast<int>(std::lround(working_.params.imageDpiX));
    c.machineDpi = static_cast<int>(std::lround(working_.params.machineDpi));
    if (c.imageDpi > 0 && c.machineDpi > 0) {
        const int larger = std::max(c.imageDpi, c.machineDpi);
        const int smaller = std::min(c.imageDpi, c.machineDpi);
        c.mismatch = larger % smaller != 0;
    }
    return c;
}

void Session::DisableResolutionWarning() {
    working_.showDpiMismatch = false;
    committed_.showDpiMismatch = false;
}

void Session::ApplyPreferences(bool showDpiMismatch, bool neverMirror, const std::string& units) {
    for (AppSettings* s : {&working_, &committed_}) {
        s->showDpiMismatch = showDpiMismatch;
        s->neverMirror = neverMirror;
        s->units = units;
    }
}

SessionResult Session::FinalProcess() {
    const FinalProcessStart start = PrepareFinalProcess();
    return FinishFinalProcess(start, RunFinalProcess(start.request, ContextHere()));
}

FinalProcessStart Session::PrepareFinalProcess() {
    FinalProcessStart start;
    start.processed = working_;
    // The run writes the engraved file from now on: nothing is exported or estimated from it.
    engravedFileWriting_ = true;
    gcodeEstimate_.reset();
    if (std::optional<PreviewRequest> previews = PreparePreviews())
        start.request.previews = std::move(*previews);
    start.request.simulateFile = !demand_.previews && demand_.simulated;
    return start;
}

SessionResult Session::FinishFinalProcess(const FinalProcessStart& start, FinalOutcome outcome,
                                          bool keepPreviews) {
    engravedFileWriting_ = false;
    if (outcome.outOfMemory) {
        // Nothing half made stays: neither the engraved file (the run deleted it) nor the
        // previews.
        DiscardEngravedFile();
        DropDerivedImages();
        return SessionResult::Error(texts::kOutOfMemory, texts::kError);
    }
    if (outcome.stopped) {
        KeepSpares(std::move(outcome.previews.spare));
        return SessionResult::Silent();
    }
    if (outcome.ran && !outcome.run.Succeeded()) {
        KeepSpares(std::move(outcome.previews.spare));
        return SessionResult::Error(texts::kFinalProcessFailed, texts::kError,
                                    outcome.run.failedPath);
    }
    if (keepPreviews) {
        // The previews of this run, whatever the ones shown were: a readout describes these.
        ++previewSerial_;
        FinishPreviews(std::move(outcome.previews));
    } else {
        KeepSpares(std::move(outcome.previews.spare));
    }
    // What was processed is committed; the preferences as they are now.
    committed_ = working_;
    committed_.params = start.processed.params;
    committed_.material = start.processed.material;
    committed_.machineName = start.processed.machineName;
    committed_.model = start.processed.model;
    // The estimate of the new engraved file is made with the run, not when it is first shown.
    gcodeEstimate_.reset();
    (void)JobEstimate();
    return SessionResult::Success();
}

bool Session::EngravedFileCurrent() const {
    std::error_code ec;
    return !engravedFileReplaced_ && !engravedFileWriting_ && !Modified() &&
           std::filesystem::is_regular_file(TempFilePath(), ec);
}

SessionResult Session::CheckCanSaveImages() const {
    if (!EngravedFileCurrent() || !HasImageOf(ImageKind::Simulated))
        return SessionResult::Warning(texts::kSaveRefused, texts::kProcessingRequired);
    return SessionResult::Success();
}

SaveProposal Session::ProposeSave(ImageKind kind) const {
    return halvorn::ProposeSave(kind, imagePath_, working_);
}

SaveRequest Session::PrepareSaveImage(ImageKind kind, const std::string& path, bool flipHorizontal,
                                      bool flipVertical) const {
    SaveRequest request;
    request.kind = kind;
    request.path = path;
    request.options.dpiX = request.options.dpiY = working_.params.imageDpiX;
    request.options.flipHorizontal = flipHorizontal;
    request.options.flipVertical = flipVertical;
    request.options.engraved = kind == ImageKind::Engraved;
    if (kind == ImageKind::Engraved) {
        request.engravedFile = TempFilePath();
    } else if (const SharedShownImage shown = Shown(kind)) {
        request.image = shown->full;
    }
    return request;
}

SessionResult Session::SaveImage(ImageKind kind, const std::string& path, bool flipHorizontal,
                                 bool flipVertical) const {
    return SaveSessionImage(PrepareSaveImage(kind, path, flipHorizontal, flipVertical),
                            ContextHere());
}

}  // namespace halvorn
