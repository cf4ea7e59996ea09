#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/bitmap_record.h"
#include "engine/file_pipeline.h"
#include "engine/grayscale.h"
#include "engine/imaging/imaging.h"
#include "engine/memory_pipeline.h"
#include "engine/surface_picture.h"
#include "engine/tone.h"
#include "session/core/session.h"
#include "session/core/session_text.h"

namespace halvorn {

void Session::RebuildBaseGray(int polarity) {
    if (originalPixels_.empty())
        return;
    const std::uint8_t flat = polarity == 1 ? 0 : 255;
    if (demand_.previews || demand_.original) {
        flattened_ = originalPixels_;
        for (std::size_t i = 0; i + 3 < flattened_.size(); i += 4) {
            if (flattened_[i + 3] < kOpaqueAlpha) {
                flattened_[i] = flattened_[i + 1] = flattened_[i + 2] = flat;
            }
            flattened_[i + 3] = 255;
        }
    } else {
        flattened_.clear();
    }
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    baseGray_.resize(count);
    grayPixels_.resize(count);
    MakeGrayscale(originalPixels_, width_, height_, polarity, baseGray_, histogram_);
}

void Session::RegeneratePreviews(const ParameterUpdate* update) {
    ++previewSerial_;  // images made from here on are not the ones a readout described
    try {
        RegeneratePreviewsOrThrow(update);
    } catch (const std::bad_alloc&) {
        DropDerivedImages();
    }
}

void Session::DropDerivedImages() {
    grayscaleReady_ = false;
    previews_ = MemoryPipelineOutput{};
}

void Session::RegeneratePreviewsOrThrow(const ParameterUpdate* update) {
    if (update && ApplyParameterUpdate(*update, working_.params)) {
        RebuildBaseGray(working_.params.polarity);
    }
    if (baseGray_.empty() || width_ == 0)
        return;
    Report(10);
    ApplyTone(baseGray_, working_.params, grayPixels_);
    grayscaleReady_ = true;
    Report(20);
    Report(50);
    if (demand_.previews)
        FinalProcessMemory();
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
    return ResolutionSource{width_, height_, working_.params.imageDpiX};
}

void Session::FinalProcessMemory() {
    if (!grayscaleReady_ || grayPixels_.empty())
        return;
    ++previewSerial_;
    PipelineSettings settings = PipelineSettingsFor(working_);
    const AdjustedPictureFile adjusted = PrepareAdjustedMaterialPicture(settings);
    ApplyGeneratedSurfaceAdjustment(settings);
    RunMemoryPipeline(settings, GrayResolutionSource(), grayPixels_, previews_,
                      [this](int percent) { Report(static_cast<int>(percent * 0.5)); });

    // Views showing an image that no longer exists fall back.
    for (ImageKind* shown : {&view_.leftImage, &view_.rightImage}) {
        if (*shown == ImageKind::Engraved && previews_.engraved.empty()) {
            *shown = ImageKind::Grayscale;
        }
        if (*shown == ImageKind::Simulated && previews_.simulated.empty()) {
            *shown = previews_.engraved.empty() ? ImageKind::Grayscale : ImageKind::Engraved;
        }
    }
}

void Session::SimulateEngravedFile() {
    ++previewSerial_;
    previews_ = MemoryPipelineOutput{};
    PipelineSettings settings = PipelineSettingsFor(working_);
    if (!settings.params.simulationEnabled)
        return;
    BitmapRecord engraved;
    engraved.path = TempFilePath();
    if (!engraved.LoadFile())
        return;
    const AdjustedPictureFile adjusted = PrepareAdjustedMaterialPicture(settings);
    ApplyGeneratedSurfaceAdjustment(settings);
    if (halvorn::SimulateEngravedFile(settings, engraved, previews_.simulated)) {
        previews_.width = engraved.Width();
        previews_.height = engraved.Height();
    }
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
    try {
        return FinalProcessOrThrow();
    } catch (const std::bad_alloc&) {
        // Nothing half made stays: neither the engraved file nor the previews.
        DiscardEngravedFile();
        DropDerivedImages();
        return SessionResult::Error(texts::kOutOfMemory, texts::kError);
    }
}

SessionResult Session::FinalProcessOrThrow() {
    if (grayscaleReady_ && !grayPixels_.empty()) {
        Report(0);
        // The file-backed run makes no simulation, so it needs no prepared surface; the
        // in-memory run below prepares its own.
        const FilePipelineResult run =
            RunFilePipeline(PipelineSettingsFor(working_), GrayResolutionSource(), grayPixels_,
                            [this](int percent) { Report(static_cast<int>(percent * 0.5)); });
        if (!run.Succeeded()) {
            return SessionResult::Error(texts::kFinalProcessFailed, texts::kError, run.failedPath);
        }
        if (demand_.previews)
            FinalProcessMemory();
        else if (demand_.simulated && run.outcome == FilePipelineOutcome::Engraved)
            SimulateEngravedFile();
    }
    Commit();
    // The estimate of the new engraved file is made with the run, not when it is first shown.
    gcodeEstimate_.reset();
    (void)JobEstimate();
    return SessionResult::Success();
}

bool Session::EngravedFileCurrent() const {
    std::error_code ec;
    return !Modified() && std::filesystem::is_regular_file(TempFilePath(), ec);
}

SessionResult Session::CheckCanSaveImages() const {
    if (!EngravedFileCurrent() || !HasImageOf(ImageKind::Simulated))
        return SessionResult::Warning(texts::kSaveRefused, texts::kProcessingRequired);
    return SessionResult::Success();
}

SaveProposal Session::ProposeSave(ImageKind kind) const {
    return halvorn::ProposeSave(kind, imagePath_, working_);
}

namespace {

/// A failed save: text 40241 with the path and, where one is known, the reason (the system's
/// words, or that the path is no regular file); an allocation that failed is out of memory.
SessionResult SaveFailure(const std::string& path, const ImagingResult& failure) {
    if (failure.error == ImagingError::OutOfMemory)
        return SessionResult::Error(texts::kOutOfMemory, texts::kError);
    SessionResult result = SessionResult::Error(texts::kSaveImageFailed, 0, path);
    if (failure.error == ImagingError::NotRegularFile) {
        result.message.detail +=
            SessionText(texts::kReasonLabel) + SessionText(texts::kNotRegularFile);
    } else if (!failure.systemReason.empty()) {
        result.message.detail +=
            SessionText(texts::kReasonLabel) + CutForMessage(failure.systemReason);
    }
    return result;
}

/// The engraved file's pixels, rows turned top-down: 1-bit as Mono1, 8-bit as Gray8.
bool LoadEngravedFile(const std::string& path, PixelBuffer& out) {
    BitmapRecord record;
    record.path = path;
    if (!record.LoadFile())
        return false;
    const int bpp = record.BitsPerPixel();
    if (bpp != 1 && bpp != 8)
        return false;
    out.width = record.Width();
    out.height = record.Height();
    out.layout = bpp == 1 ? PixelLayout::Mono1 : PixelLayout::Gray8;
    out.stride = record.stride;
    out.pixels.resize(static_cast<std::size_t>(record.stride) *
                      static_cast<std::size_t>(out.height));
    for (int i = 0; i < out.height; ++i) {
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(i) * record.stride,
                    record.Row(out.height - 1 - i), record.stride);
    }
    return true;
}

}  // namespace

SessionResult Session::SaveImage(ImageKind kind, const std::string& path, bool flipHorizontal,
                                 bool flipVertical) const {
    try {
        return SaveImageOrThrow(kind, path, flipHorizontal, flipVertical);
    } catch (const std::bad_alloc&) {
        return SessionResult::Error(texts::kOutOfMemory, texts::kError);
    }
}

SessionResult Session::SaveImageOrThrow(ImageKind kind, const std::string& path,
                                        bool flipHorizontal, bool flipVertical) const {
    SaveOptions options;
    options.dpiX = options.dpiY = working_.params.imageDpiX;
    options.flipHorizontal = flipHorizontal;
    options.flipVertical = flipVertical;
    options.engraved = kind == ImageKind::Engraved;

    ImagingResult written = ImagingResult::Failure(ImagingError::InvalidArgument, "no image");
    if (kind == ImageKind::Engraved) {
        PixelBuffer engraved;
        if (LoadEngravedFile(TempFilePath(), engraved))
            written = SaveImageFile(path, engraved.View(), options);
    } else if (const PixelView view = ImageView(kind); view.Valid()) {
        written = SaveImageFile(path, view, options);
    }
    if (!written)
        return SaveFailure(path, written);
    return SessionResult::Success();
}

}  // namespace halvorn
