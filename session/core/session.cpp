#include "session/core/session.h"

#include <cmath>
#include <filesystem>
#include <random>
#include <utility>

#include "documents/material_library.h"
#include "engine/auto_levels.h"
#include "engine/grayscale.h"
#include "engine/imaging/imaging.h"
#include "engine/material_defaults.h"
#include "session/core/session_text.h"

namespace halvorn {

namespace {

/// A new name of the form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" from 122 random bits.
std::string NewGuidText() {
    std::random_device device;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t v = device();
        for (std::size_t k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static const char* kHex = "0123456789ABCDEF";
    std::string text = "{";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text + "}";
}

/// An image over the size rule: the message, and the window that was to show it closes.
SessionResult OutOfMemoryOnOpen() {
    SessionResult r = SessionResult::Error(texts::kOutOfMemory, texts::kError);
    r.closeSession = true;
    return r;
}

/// Memory ran out within the size rule: the message; the session stays as it was.
SessionResult AllocationFailed() {
    return SessionResult::Error(texts::kOutOfMemory, texts::kError);
}

/// A photograph asked for where there is nothing: told apart from one that cannot be read.
SessionResult CheckPhotographIsThere(const std::string& path) {
    std::error_code error;
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found)
        return SessionResult::Error(texts::kNoSuchFile, texts::kError, path);
    return SessionResult::Success();
}

}  // namespace

Session::Session(const AppSettings& settings, std::string appFolder)
    : committed_(settings), working_(settings), appFolder_(std::move(appFolder)) {
    std::error_code ec;
    std::filesystem::create_directories(TempFolderPath(working_), ec);
    const std::string name = NewGuidText() + working_.tempExtension;
    working_.tempName = name;
    committed_.tempName = name;
    view_.splitWindow = settings.showSplit;
    view_.interactiveMode = settings.showInteractive;
    if (view_.interactiveMode)
        view_.lowerPanelVisible = true;
}

Session::~Session() {
    DiscardEngravedFile();
}

bool Session::Modified() const {
    return working_.machineName != committed_.machineName ||
           working_.model.name != committed_.model.name ||
           working_.material.type != committed_.material.type ||
           working_.material.name != committed_.material.name ||
           !SameProcessing(working_.params, committed_.params);
}

std::string Session::TempFilePath() const {
    return TempFolderPath(working_) + working_.tempName;
}

bool Session::HasImageOf(ImageKind kind) const {
    switch (kind) {
        case ImageKind::Original:
            return !flattened_.empty();
        case ImageKind::Grayscale:
            return grayscaleReady_ && !grayPixels_.empty();
        case ImageKind::Engraved:
            return !previews_.engraved.empty();
        case ImageKind::Simulated:
            return !previews_.simulated.empty();
    }
    return false;
}

PixelView Session::ImageView(ImageKind kind) const {
    PixelView view;
    if (!HasImageOf(kind))
        return view;
    view.width = width_;
    view.height = height_;
    switch (kind) {
        case ImageKind::Original:
            view.data = flattened_.data();
            view.stride = static_cast<std::ptrdiff_t>(width_) * 4;
            view.layout = PixelLayout::Bgra32;
            break;
        case ImageKind::Grayscale:
            view.data = grayPixels_.data();
            view.stride = width_;
            view.layout = PixelLayout::Gray8;
            break;
        case ImageKind::Engraved:
            view.data = previews_.engraved.data();
            view.stride = (width_ + 3) & ~3;
            view.layout = PixelLayout::Gray8;
            break;
        case ImageKind::Simulated:
            view.data = previews_.simulated.data();
            view.stride =
                static_cast<std::ptrdiff_t>(BmpStride(static_cast<std::uint32_t>(width_), 24));
            view.layout = PixelLayout::Bgr24;
            break;
    }
    return view;
}

std::optional<Histogram> Session::CorrectedHistogram() const {
    if (baseGray_.empty() || originalPixels_.empty())
        return std::nullopt;
    return AutoLevelsHistogram(histogram_, originalPixels_, working_.params.polarity);
}

void Session::Report(int percent) const {
    if (progress_)
        progress_(percent);
}

void Session::SetReadout(std::uint64_t serial, const QualityReadout& readout) {
    if (serial != previewSerial_)
        return;
    readoutSerial_ = serial;
    readout_ = readout;
}

std::optional<QualityReadout> Session::Readout() const {
    if (!readout_ || readoutSerial_ != previewSerial_)
        return std::nullopt;
    return readout_;
}

void Session::ReleaseImages() {
    ++previewSerial_;
    flattened_.clear();
    grayscaleReady_ = false;
    previews_ = MemoryPipelineOutput{};
}

void Session::DiscardEngravedFile() {
    gcodeEstimate_.reset();
    if (working_.tempName.empty())
        return;
    std::error_code ec;
    std::filesystem::remove(TempFilePath(), ec);
}

void Session::TakePixels(std::vector<std::uint8_t> pixels, int width, int height) {
    originalPixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    NoteNewImageVersion();
}

void Session::DropPixels() {
    originalPixels_.clear();
    baseGray_.clear();
    grayPixels_.clear();
    width_ = height_ = 0;
    photoWidth_ = photoHeight_ = 0;
    facts_ = ImageFacts{};
    imageVersion_ = 0;
}

void Session::SetResampleSize(int width, int height) {
    resampleWidth_ = width;
    resampleHeight_ = height;
}

void Session::ApplyMaterialDefaultsToWorking(bool takeGamma) {
    ProcessParameters stored;
    std::optional<ProcessParameters> material;
    if (MaterialParameters(working_.material, stored))
        material = stored;
    const MachineModel& m = working_.model;
    const MachineValues machine{m.spotSize, m.maxSpeed, m.power, m.turnTime};
    ApplyMaterialDefaults(working_.params, material, takeGamma, machine, histogram_);
}

void Session::RunAutoLevels() {
    const std::optional<Histogram> corrected = CorrectedHistogram();
    if (!corrected)
        return;
    const Levels levels = AutoLevels(*corrected, 0.01f, 0.99f);
    const int midtone = MidtoneAfterAutoLevels(levels.black, levels.white, working_.params.gamma);
    for (AppSettings* s : {&working_, &committed_}) {
        s->params.black = levels.black;
        s->params.white = levels.white;
        s->params.midtone = midtone;
    }
    RegeneratePreviewsOrThrow();
}

Session::Snapshot Session::TakeSnapshot() {
    Snapshot s;
    s.working = working_;
    s.committed = committed_;
    s.imagePath = imagePath_;
    s.width = width_;
    s.height = height_;
    s.photoWidth = photoWidth_;
    s.photoHeight = photoHeight_;
    s.imageVersion = imageVersion_;
    s.originalPixels = std::move(originalPixels_);
    s.flattened = std::move(flattened_);
    s.baseGray = std::move(baseGray_);
    s.grayPixels = std::move(grayPixels_);
    s.grayscaleReady = grayscaleReady_;
    s.histogram = histogram_;
    s.previews = std::move(previews_);
    s.facts = facts_;
    s.view = view_;
    originalPixels_.clear();
    flattened_.clear();
    baseGray_.clear();
    grayPixels_.clear();
    grayscaleReady_ = false;
    previews_ = MemoryPipelineOutput{};
    return s;
}

void Session::Restore(Snapshot&& s) {
    working_ = std::move(s.working);
    committed_ = std::move(s.committed);
    imagePath_ = std::move(s.imagePath);
    width_ = s.width;
    height_ = s.height;
    photoWidth_ = s.photoWidth;
    photoHeight_ = s.photoHeight;
    imageVersion_ = s.imageVersion;
    originalPixels_ = std::move(s.originalPixels);
    flattened_ = std::move(s.flattened);
    baseGray_ = std::move(s.baseGray);
    grayPixels_ = std::move(s.grayPixels);
    grayscaleReady_ = s.grayscaleReady;
    histogram_ = s.histogram;
    previews_ = std::move(s.previews);
    facts_ = std::move(s.facts);
    view_ = s.view;
}

template <class Steps>
SessionResult Session::ReplaceImage(Snapshot&& before, Steps&& steps) {
    try {
        steps();
    } catch (const std::bad_alloc&) {
        Restore(std::move(before));
        return AllocationFailed();
    }
    DiscardEngravedFile();
    return SessionResult::Success();
}

SessionResult Session::OpenImage(const std::string& path, OpenMode mode,
                                 const OpenOptions& options) {
    // A lack of memory while the photograph is decoded or prepared leaves the session as it
    // was: nothing of it changes before the photograph is decoded, and what it held is put
    // back when the images made from the new one cannot be had.
    try {
        return OpenImageOrThrow(path, mode, options);
    } catch (const std::bad_alloc&) {
        return AllocationFailed();
    }
}

SessionResult Session::OpenImageOrThrow(const std::string& path, OpenMode mode,
                                        const OpenOptions& options) {
    // The resample size serves this one open, whatever comes of it.
    const int resampleWidth = std::exchange(resampleWidth_, 0);
    const int resampleHeight = std::exchange(resampleHeight_, 0);
    if (SessionResult missing = CheckPhotographIsThere(path); !missing)
        return missing;

    ImageInfo info;
    const ImagingResult probed = ReadImageInfo(path, info);
    const int targetWidth = resampleWidth > 0 ? resampleWidth : info.width;
    const int targetHeight = resampleHeight > 0 ? resampleHeight : info.height;
    if (probed.error == ImagingError::TooLarge ||
        (probed.Ok() && PixelBufferTooLarge(targetWidth, targetHeight))) {
        return OutOfMemoryOnOpen();
    }
    DecodedImage decoded;
    const ImagingResult read =
        probed.Ok() ? DecodeImageFile(path, PixelLayout::Bgra32, decoded) : probed;
    if (read.error == ImagingError::TooLarge)
        return OutOfMemoryOnOpen();
    if (read.error == ImagingError::OutOfMemory)
        return AllocationFailed();
    if (!read.Ok())
        return SessionResult::Error(texts::kCannotReadImage, texts::kError, path);
    const int photoWidth = decoded.width;
    const int photoHeight = decoded.height;
    if (targetWidth != decoded.width || targetHeight != decoded.height) {
        PixelBuffer scaled;
        if (!ScalePixels(decoded.View(), targetWidth, targetHeight, scaled))
            return AllocationFailed();
        static_cast<PixelBuffer&>(decoded) = std::move(scaled);
    }

    // Only a photograph that could be read replaces the session's.
    return ReplaceImage(TakeSnapshot(), [&] {
        imagePath_ = path;
        TakePixels(std::move(decoded.pixels), decoded.width, decoded.height);
        photoWidth_ = photoWidth;
        photoHeight_ = photoHeight;

        double dpi = 96.0;
        double shownDpiY = 96.0;
        if (mode == OpenMode::Fresh) {
            const ProcessParameters before = working_.params;
            if (options.materialDefaults)
                ApplyMaterialDefaultsToWorking(sessionPath_.empty());
            if (!options.autoLevels) {
                working_.params.black = before.black;
                working_.params.white = before.white;
                working_.params.midtone = before.midtone;
            }
            Commit();
            RebuildBaseGray(working_.params.polarity);
            dpi = std::round(decoded.dpiX);
            if (dpi == 0.0)
                dpi = 96.0;
            // Both are shown; only the horizontal one is stored.
            shownDpiY = std::round(decoded.dpiY);
            if (shownDpiY == 0.0)
                shownDpiY = 96.0;
            for (AppSettings* s : {&working_, &committed_}) {
                s->params.imageDpiX = static_cast<float>(dpi);
                s->params.imageDpiY = static_cast<float>(dpi);
            }
        } else {
            RebuildBaseGray(working_.params.polarity);
            dpi = working_.params.imageDpiX < 10.0f ? 96.0 : working_.params.imageDpiX;
            shownDpiY = dpi;
        }
        facts_ = ImageFacts{path, width_, height_, dpi, shownDpiY, decoded.bitsPerPixel};

        if (mode == OpenMode::Fresh && options.autoLevels)
            RunAutoLevels();
        else if (mode == OpenMode::Fresh)
            RegeneratePreviewsOrThrow();
    });
}

SessionResult Session::PasteImage(const PixelView& bitmap) {
    if (!bitmap.Valid())
        return SessionResult::Silent();
    if (PixelBufferTooLarge(bitmap.width, bitmap.height))
        return AllocationFailed();
    PixelBuffer bgra;
    try {
        if (!ConvertPixels(bitmap, PixelLayout::Bgra32, bgra))
            return AllocationFailed();
    } catch (const std::bad_alloc&) {
        return AllocationFailed();
    }
    for (std::size_t i = 3; i < bgra.pixels.size(); i += 4)
        bgra.pixels[i] = 255;  // alpha ignored

    return ReplaceImage(TakeSnapshot(), [&] {
        TakePixels(std::move(bgra.pixels), bgra.width, bgra.height);
        photoWidth_ = width_;
        photoHeight_ = height_;
        imagePath_ = PastedImageName();
        for (AppSettings* s : {&working_, &committed_})
            s->params.imageDpiX = 96.0f;
        facts_ = ImageFacts{imagePath_, width_, height_, 96.0, 96.0, 24};
        ApplyMaterialDefaultsToWorking(sessionPath_.empty());
        Commit();
        RebuildBaseGray(working_.params.polarity);
        RunAutoLevels();
    });
}

SessionResult Session::Resample(int width, int height, double dpi) {
    if (originalPixels_.empty() || width <= 0 || height <= 0)
        return SessionResult::Success();
    if (PixelBufferTooLarge(width, height))
        return AllocationFailed();
    Report(10);
    PixelView source;
    source.data = originalPixels_.data();
    source.width = width_;
    source.height = height_;
    source.stride = static_cast<std::ptrdiff_t>(width_) * 4;
    source.layout = PixelLayout::Bgra32;
    Report(50);
    PixelBuffer scaled;
    try {
        if (!ScalePixels(source, width, height, scaled))
            return AllocationFailed();
    } catch (const std::bad_alloc&) {
        return AllocationFailed();
    }
    // The image path and the photograph's own size stay.
    const std::string path = imagePath_;
    const int photoWidth = photoWidth_;
    const int photoHeight = photoHeight_;
    return ReplaceImage(TakeSnapshot(), [&] {
        imagePath_ = path;
        Report(80);
        TakePixels(std::move(scaled.pixels), width, height);
        photoWidth_ = photoWidth;
        photoHeight_ = photoHeight;
        working_.params.imageDpiX = static_cast<float>(dpi);
        working_.params.imageDpiY = static_cast<float>(dpi);
        RebuildBaseGray(working_.params.polarity);
        facts_ = ImageFacts{imagePath_, width_, height_, dpi, dpi, 24};
        RegeneratePreviewsOrThrow();
    });
}

void Session::SelectMaterial(const MaterialRecord& material) {
    working_.material = material;
    ApplyMaterialDefaultsToWorking(true);
    Commit();
    try {
        RebuildBaseGray(working_.params.polarity);
        RegeneratePreviewsOrThrow();
    } catch (const std::bad_alloc&) {
        DropDerivedImages();
    }
}

void Session::SelectMachine(const std::string& make, const MachineModel& model) {
    working_.machineName = make;
    working_.model = model;
    working_.params.machineDpi = static_cast<float>(model.dpi);
    Commit();
}

}  // namespace halvorn
