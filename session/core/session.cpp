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

namespace {

const std::vector<std::uint8_t>& BytesOf(const SharedBytes& bytes) {
    static const std::vector<std::uint8_t> kNone;
    return bytes ? *bytes : kNone;
}

}  // namespace

SharedShownImage Session::Shown(ImageKind kind) const {
    switch (kind) {
        case ImageKind::Original:
            return base_.flattened;
        case ImageKind::Grayscale:
            return previews_.gray;
        case ImageKind::Engraved:
            return previews_.engraved;
        case ImageKind::Simulated:
            return previews_.simulated;
    }
    return nullptr;
}

bool Session::HasImageOf(ImageKind kind) const {
    return Shown(kind) != nullptr;
}

PixelView Session::ImageView(ImageKind kind) const {
    const SharedShownImage shown = Shown(kind);
    return shown ? shown->full.View() : PixelView{};
}

const std::vector<std::uint8_t>& Session::OriginalPixels() const {
    return BytesOf(base_.original);
}

const std::vector<std::uint8_t>& Session::BaseGray() const {
    return BytesOf(base_.baseGray);
}

const std::vector<std::uint8_t>& Session::GrayPixels() const {
    return previews_.gray ? BytesOf(previews_.gray->full.bytes) : BytesOf(nullptr);
}

std::optional<Histogram> Session::CorrectedHistogram() const {
    if (!base_.HasBaseGray() || !base_.HasImage())
        return std::nullopt;
    return AutoLevelsHistogram(base_.histogram, base_.transparent, working_.params.polarity);
}

void Session::Report(int percent) const {
    if (progress_)
        progress_(percent);
}

WorkContext Session::ContextHere() const {
    WorkContext context;
    context.progress = progress_;
    return context;
}

BaseDemand Session::BaseDemandNow() const {
    BaseDemand demand;
    demand.flattened = demand_.previews || demand_.original;
    demand.levels = demand_.displayForms ? ShownLevels::FromQuarter : ShownLevels::None;
    return demand;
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
    base_.flattened.reset();
    previews_ = PreviewImages{};
    retired_ = PreviewImages{};
}

void Session::DropPixels() {
    ++previewSerial_;
    // The material's defaults of the next open still see the last histogram made.
    const Histogram histogram = base_.histogram;
    base_ = BaseImages{};
    base_.histogram = histogram;
    previews_ = PreviewImages{};
    retired_ = PreviewImages{};
    photoWidth_ = photoHeight_ = 0;
    facts_ = ImageFacts{};
    imageVersion_ = 0;
}

void Session::TakeBase(BaseImages base) {
    base_ = std::move(base);
    NoteNewImageVersion();
}

void Session::DiscardEngravedFile() {
    gcodeEstimate_.reset();
    if (replaced_) {
        // Until the replacement is kept the file may still come back with its image.
        engravedFileReplaced_ = true;
        return;
    }
    if (working_.tempName.empty())
        return;
    std::error_code ec;
    std::filesystem::remove(TempFilePath(), ec);
}

void Session::BeginReplacement() {
    replaced_ = SessionImageState{working_,      committed_, imagePath_, photoWidth_, photoHeight_,
                                  imageVersion_, base_,      previews_,  facts_,      view_};
    engravedFileReplaced_ = false;
}

void Session::EndReplacement(bool keep) {
    if (!replaced_)
        return;
    SessionImageState before = std::move(*replaced_);
    replaced_.reset();
    const bool discard = std::exchange(engravedFileReplaced_, false);
    if (keep) {
        if (discard)
            DiscardEngravedFile();
        return;
    }
    ++previewSerial_;
    working_ = std::move(before.working);
    committed_ = std::move(before.committed);
    imagePath_ = std::move(before.imagePath);
    photoWidth_ = before.photoWidth;
    photoHeight_ = before.photoHeight;
    imageVersion_ = before.imageVersion;
    base_ = std::move(before.base);
    previews_ = std::move(before.previews);
    retired_ = PreviewImages{};
    spare_ = SpareBuffers{};
    facts_ = std::move(before.facts);
    view_ = before.view;
    gcodeEstimate_.reset();
}

template <class Steps>
SessionResult Session::ReplaceImage(Steps&& steps) {
    BeginReplacement();
    if (steps() && !RegenerateHere()) {
        EndReplacement(false);
        return SessionResult::Error(texts::kOutOfMemory, texts::kError);
    }
    EndReplacement(true);
    return SessionResult::Success();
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
    ApplyMaterialDefaults(working_.params, material, takeGamma, machine, base_.histogram);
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
}

SessionResult Session::OpenImage(const std::string& path, OpenMode mode,
                                 const OpenOptions& options) {
    const OpenRequest request = PrepareOpen(path, mode, options);
    OpenOutcome outcome = OpenPhotograph(request, ContextHere());
    // A photograph that could not be read, or not be held, changes nothing.
    if (!outcome.result)
        return outcome.result;
    return ReplaceImage([&] {
        bool regenerate = false;
        (void)FinishOpen(request, mode, options, std::move(outcome), regenerate);
        return regenerate;
    });
}

OpenRequest Session::PrepareOpen(const std::string& path, OpenMode mode,
                                 const OpenOptions& options) {
    OpenRequest request;
    request.path = path;
    // The resample size serves this one open, whatever comes of it.
    request.resampleWidth = std::exchange(resampleWidth_, 0);
    request.resampleHeight = std::exchange(resampleHeight_, 0);
    request.demand = BaseDemandNow();
    // The material's defaults may turn the polarity, and the base grey is made for the one
    // the open ends with.
    request.polarity = working_.params.polarity;
    if (mode == OpenMode::Fresh && options.materialDefaults) {
        const AppSettings before = working_;
        ApplyMaterialDefaultsToWorking(sessionPath_.empty());
        request.polarity = working_.params.polarity;
        working_ = before;
    }
    return request;
}

SessionResult Session::FinishOpen(const OpenRequest& request, OpenMode mode,
                                  const OpenOptions& options, OpenOutcome outcome,
                                  bool& regenerate) {
    regenerate = false;
    // Only a photograph that could be read replaces the session's.
    if (!outcome.result)
        return outcome.result;
    ReleaseImages();
    DiscardEngravedFile();
    imagePath_ = request.path;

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
        dpi = std::round(outcome.dpiX);
        if (dpi == 0.0)
            dpi = 96.0;
        // Both are shown; only the horizontal one is stored.
        shownDpiY = std::round(outcome.dpiY);
        if (shownDpiY == 0.0)
            shownDpiY = 96.0;
        for (AppSettings* s : {&working_, &committed_}) {
            s->params.imageDpiX = static_cast<float>(dpi);
            s->params.imageDpiY = static_cast<float>(dpi);
        }
    } else {
        dpi = working_.params.imageDpiX < 10.0f ? 96.0 : working_.params.imageDpiX;
        shownDpiY = dpi;
    }
    TakeBase(std::move(outcome.base));
    photoWidth_ = outcome.photoWidth;
    photoHeight_ = outcome.photoHeight;
    facts_ =
        ImageFacts{request.path, base_.width, base_.height, dpi, shownDpiY, outcome.bitsPerPixel};
    if (mode == OpenMode::Fresh) {
        if (options.autoLevels)
            RunAutoLevels();
        regenerate = true;
    }
    return SessionResult::Success();
}

SessionResult Session::PasteImage(const PixelView& bitmap) {
    SessionResult refused = SessionResult::Success();
    const std::optional<PasteRequest> request = PreparePaste(bitmap, nullptr, refused);
    if (!request)
        return refused;
    PasteOutcome outcome = TakePastedImage(*request, ContextHere());
    if (!outcome.result)
        return outcome.result;
    return ReplaceImage([&] { return FinishPaste(std::move(outcome)).ok; });
}

std::optional<PasteRequest> Session::PreparePaste(const PixelView& bitmap,
                                                  std::shared_ptr<const void> owner,
                                                  SessionResult& refused) {
    if (!bitmap.Valid()) {
        refused = SessionResult::Silent();
        return std::nullopt;
    }
    if (PixelBufferTooLarge(bitmap.width, bitmap.height)) {
        refused = SessionResult::Error(texts::kOutOfMemory, texts::kError);
        return std::nullopt;
    }
    PasteRequest request;
    request.view = bitmap;
    request.owner = std::move(owner);
    request.demand = BaseDemandNow();
    // The material's defaults come after the paste and may turn the polarity.
    const AppSettings before = working_;
    ApplyMaterialDefaultsToWorking(sessionPath_.empty());
    request.polarity = working_.params.polarity;
    working_ = before;
    return request;
}

SessionResult Session::FinishPaste(PasteOutcome outcome) {
    if (!outcome.result)
        return outcome.result;
    ReleaseImages();
    DiscardEngravedFile();
    imagePath_ = PastedImageName();
    for (AppSettings* s : {&working_, &committed_})
        s->params.imageDpiX = 96.0f;
    ApplyMaterialDefaultsToWorking(sessionPath_.empty());
    Commit();
    TakeBase(std::move(outcome.base));
    photoWidth_ = base_.width;
    photoHeight_ = base_.height;
    facts_ = ImageFacts{imagePath_, base_.width, base_.height, 96.0, 96.0, 24};
    RunAutoLevels();
    return SessionResult::Success();
}

SessionResult Session::Resample(int width, int height, double dpi) {
    SessionResult refused = SessionResult::Success();
    const std::optional<ResampleRequest> request = PrepareResample(width, height, refused);
    if (!request)
        return refused;
    ResampleOutcome outcome = ResampleImage(*request, ContextHere());
    if (outcome.stopped || !outcome.result)
        return outcome.stopped ? SessionResult::Silent() : outcome.result;
    return ReplaceImage([&] { return FinishResample(std::move(outcome), dpi).ok; });
}

std::optional<ResampleRequest> Session::PrepareResample(int width, int height,
                                                        SessionResult& refused) {
    refused = SessionResult::Success();
    if (!HasImage() || width <= 0 || height <= 0)
        return std::nullopt;
    if (PixelBufferTooLarge(width, height)) {
        refused = SessionResult::Error(texts::kOutOfMemory, texts::kError);
        return std::nullopt;
    }
    ResampleRequest request;
    request.base = base_;
    request.width = width;
    request.height = height;
    request.polarity = working_.params.polarity;
    request.demand = BaseDemandNow();
    return request;
}

SessionResult Session::FinishResample(ResampleOutcome outcome, double dpi) {
    if (outcome.stopped || !outcome.result)
        return outcome.stopped ? SessionResult::Silent() : outcome.result;
    // The image path and the photograph's own size stay.
    DiscardEngravedFile();
    ReleaseImages();
    TakeBase(std::move(outcome.base));
    working_.params.imageDpiX = static_cast<float>(dpi);
    working_.params.imageDpiY = static_cast<float>(dpi);
    facts_ = ImageFacts{imagePath_, base_.width, base_.height, dpi, dpi, 24};
    return SessionResult::Success();
}

void Session::SelectMaterial(const MaterialRecord& material) {
    TakeMaterial(material);
    // The regeneration makes the base images anew when the material turned the polarity;
    // memory that runs out leaves the session without previews.
    RegenerateHere();
}

void Session::TakeMaterial(const MaterialRecord& material) {
    working_.material = material;
    ApplyMaterialDefaultsToWorking(true);
    Commit();
}

void Session::SelectMachine(const std::string& make, const MachineModel& model) {
    working_.machineName = make;
    working_.model = model;
    working_.params.machineDpi = static_cast<float>(model.dpi);
    Commit();
}

}  // namespace halvorn
