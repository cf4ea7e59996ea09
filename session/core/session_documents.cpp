#include "documents/machine_library.h"
#include "documents/material_library.h"
#include "documents/parameter_file.h"
#include "documents/session_file.h"
#include "session/core/session.h"
#include "session/core/session_text.h"

namespace halvorn {

namespace {

SessionLayout LayoutOf(const SessionViewState& v) {
    SessionLayout l;
    l.leftView = static_cast<std::int32_t>(v.leftImage);
    l.rightView = static_cast<std::int32_t>(v.rightImage);
    l.splitWindow = v.splitWindow;
    l.lowerPanelVisible = v.lowerPanelVisible;
    l.interactiveMode = v.interactiveMode;
    l.syncZoom = v.syncZoom;
    l.displayInfo = v.displayInfo;
    return l;
}

SessionViewState ViewOf(const SessionLayout& l) {
    SessionViewState v;
    v.leftImage = ImageKindFromIndex(l.leftView);
    v.rightImage = ImageKindFromIndex(l.rightView);
    v.splitWindow = l.splitWindow;
    v.lowerPanelVisible = l.lowerPanelVisible;
    v.interactiveMode = l.interactiveMode;
    v.syncZoom = l.syncZoom;
    v.displayInfo = l.displayInfo;
    return v;
}

/// A document that could not be written: `text`, then the reason when one is known.
SessionResult WriteFailed(int text, const WriteFailure& failure) {
    SessionResult result = SessionResult::Error(text, texts::kError);
    if (failure.notRegularFile) {
        result.message.detail =
            SessionText(texts::kReasonLabel) + SessionText(texts::kNotRegularFile);
    } else if (failure.systemError != 0) {
        result.message.detail = SessionText(texts::kReasonLabel) + failure.Text();
    }
    return result;
}

}  // namespace

SessionResult Session::SaveSession(const std::string& path) {
    WriteFailure failure;
    if (!WriteSessionFile(path, imagePath_, base_.width, base_.height, working_, LayoutOf(view_),
                          &failure)) {
        return WriteFailed(texts::kSessionWriteFailed, failure);
    }
    sessionPath_ = path;
    saved_ = SavedStateNow();
    return SessionResult::Success();
}

SessionSavedState Session::SavedStateNow() const {
    SessionSavedState s;
    s.imagePath = imagePath_;
    s.width = base_.width;
    s.height = base_.height;
    s.imageVersion = imageVersion_;
    s.material = working_.material;
    s.machineName = working_.machineName;
    s.model = working_.model;
    s.params = working_.params.ToBytes();
    s.comments = comments_;
    return s;
}

bool Session::HasUnsavedChanges() const {
    // Without a photograph and a file of its own a session holds nothing worth keeping.
    if (!saved_ || (sessionPath_.empty() && !HasImage()))
        return HasImage();
    return SavedStateNow() != *saved_;
}

SessionResult Session::LoadSession(const std::string& path, const std::string& userMachineLibrary,
                                   const std::string& userMaterialLibrary) {
    SessionResult failed = SessionResult::Success();
    const std::optional<OpenRequest> request =
        PrepareLoad(path, userMachineLibrary, userMaterialLibrary, failed);
    if (!failed)
        return failed;
    std::optional<OpenOutcome> opened;
    if (request)
        opened = OpenPhotograph(*request, ContextHere());
    const SessionResult result = FinishLoad(request, std::move(opened));
    if (result.closeSession)
        return result;
    if (HasImage())
        RegenerateHere();
    TakeLoadedLayout();
    return result;
}

std::optional<OpenRequest> Session::PrepareLoad(const std::string& path,
                                                const std::string& userMachineLibrary,
                                                const std::string& userMaterialLibrary,
                                                SessionResult& failed) {
    failed = SessionResult::Success();
    SessionFileContent content;
    content.params = working_.params;
    content.layout = SessionLayout{};  // left 0, right 1, split, lower panel, sync zoom
    if (!ReadSessionFile(path, content)) {
        failed = SessionResult::Error(texts::kSessionReadFailed, texts::kError);
        failed.closeSession = true;
        return std::nullopt;
    }
    resampleWidth_ = content.imageWidth;
    resampleHeight_ = content.imageHeight;
    sessionPath_ = path;

    FindMachineModel(userMachineLibrary, content.machineName, false, content.model.name,
                     working_.model);
    working_.machineName = content.machineName;
    MachineModel& model = working_.model;
    if (content.model.power > 0)
        model.power = content.model.power;
    if (content.model.maxSpeed > 0)
        model.maxSpeed = content.model.maxSpeed;
    if (content.model.turnTime > 0)
        model.turnTime = content.model.turnTime;
    if (content.model.spotSize > 0)
        model.spotSize = content.model.spotSize;
    if (content.model.dpi > 0)
        model.dpi = content.model.dpi;
    model.name = content.model.name;

    FindMaterial(userMaterialLibrary, content.materialName, false, working_.material);

    working_.params = content.params;
    Commit();
    ReleaseImages();
    loadedView_ = ViewOf(content.layout);
    if (content.imagePath.empty())
        return std::nullopt;
    return PrepareOpen(content.imagePath, OpenMode::Session, {});
}

SessionResult Session::FinishLoad(const std::optional<OpenRequest>& request,
                                  std::optional<OpenOutcome> outcome) {
    SessionResult result = SessionResult::Success();
    if (request && outcome) {
        bool regenerate = false;
        result = FinishOpen(*request, OpenMode::Session, {}, std::move(*outcome), regenerate);
        // Without memory for its photograph the window made for the session has nothing to
        // show.
        if (result.message.text == texts::kOutOfMemory)
            result.closeSession = true;
        if (result.closeSession)
            return result;
    }
    if (!request || !result.ok) {
        // Without its photograph (none stored, gone, or unreadable: the message says which)
        // the session loads with its settings and no images.
        DropPixels();
        imagePath_.clear();
        resampleWidth_ = resampleHeight_ = 0;
        result.ok = true;
    }
    return result;
}

void Session::TakeLoadedLayout() {
    if (loadedView_)
        view_ = *loadedView_;
    loadedView_.reset();
    saved_ = SavedStateNow();
}

SessionResult Session::ImportParameters(const std::string& path) {
    const SessionResult result = ReadParameters(path);
    // The regeneration makes the base images anew when the polarity changed.
    if (result && !RegenerateHere())
        return SessionResult::Error(texts::kOutOfMemory, texts::kError);
    return result;
}

SessionResult Session::ReadParameters(const std::string& path) {
    ProcessParameters read;
    if (!ReadParameterFile(path, read)) {
        return SessionResult::Error(texts::kParameterReadFailed, texts::kError);
    }
    working_.params = read;
    Commit();
    return SessionResult::Success();
}

SessionResult Session::ExportParameters(const std::string& path) const {
    WriteFailure failure;
    if (!WriteParameterFile(path, working_.params, &failure))
        return WriteFailed(texts::kParameterWriteFailed, failure);
    return SessionResult::Success();
}

void Session::CloneFrom(const Session& source) {
    TakeCopyOf(source);
    // A clone that cannot hold the previews stays without them.
    RegenerateHere();
}

void Session::TakeCopyOf(const Session& source) {
    const std::string ownTempName = working_.tempName;
    working_ = source.working_;
    committed_ = source.working_;
    working_.tempName = ownTempName;
    committed_.tempName = ownTempName;

    comments_ = source.comments_;
    view_ = source.view_;
    imagePath_ = source.imagePath_;
    ReleaseImages();
    DropPixels();
    if (imagePath_.empty() || !source.HasImage())
        return;
    // The photograph, its base images and the previews that still match are the source's own
    // buffers, which never change.
    try {
        BaseImages base = source.base_;
        if (!base.flattened)
            base = MakeBaseImages(base.original, base.width, base.height, base.polarity,
                                  BaseDemandNow());
        TakeBase(std::move(base));
    } catch (const std::bad_alloc&) {
        // A clone that cannot hold the photograph stays empty.
        DropPixels();
        return;
    }
    previews_ = source.previews_;
    photoWidth_ = source.photoWidth_;
    photoHeight_ = source.photoHeight_;
    const double dpi = working_.params.imageDpiX;
    facts_ = ImageFacts{imagePath_, base_.width, base_.height, dpi, dpi, 24};
}

namespace {

SessionChoices ChoicesOf(const AppSettings& s) {
    return {s.material, s.machineName, s.model, s.params};
}

void SetChoices(AppSettings& s, const SessionChoices& c) {
    s.material = c.material;
    s.machineName = c.machineName;
    s.model = c.model;
    s.params = c.params;
}

/// Whether an engraved file made under `a` also belongs to `b` (as Modified compares).
bool SameEngraving(const SessionChoices& a, const SessionChoices& b) {
    return a.machineName == b.machineName && a.model.name == b.model.name &&
           a.material.type == b.material.type && a.material.name == b.material.name &&
           SameProcessing(a.params, b.params);
}

}  // namespace

SessionMoment Session::Moment() const {
    SessionMoment m;
    m.working = ChoicesOf(working_);
    m.committed = ChoicesOf(committed_);
    m.comments = comments_;
    m.imagePath = imagePath_;
    m.facts = facts_;
    m.imageVersion = imageVersion_;
    m.width = base_.width;
    m.height = base_.height;
    m.photoWidth = photoWidth_;
    m.photoHeight = photoHeight_;
    return m;
}

void Session::ReturnTo(const SessionMoment& moment, std::vector<std::uint8_t>* pixels) {
    const bool otherImage = moment.imageVersion != imageVersion_;
    if (otherImage || !SameEngraving(ChoicesOf(committed_), moment.committed))
        DiscardEngravedFile();
    SetChoices(working_, moment.working);
    SetChoices(committed_, moment.committed);
    comments_ = moment.comments;
    imagePath_ = moment.imagePath;
    if (otherImage) {
        ReleaseImages();
        DropPixels();
        if (moment.imageVersion != 0 && pixels) {
            // The base images follow the image and the polarity.
            base_ = MakeBaseImages(ShareBytes(std::move(*pixels)), moment.width, moment.height,
                                   working_.params.polarity, BaseDemandNow());
            imageVersion_ = moment.imageVersion;
        }
    }
    photoWidth_ = moment.photoWidth;
    photoHeight_ = moment.photoHeight;
    facts_ = moment.facts;
    // A polarity that changed is taken by the regeneration that follows (the base images are
    // made anew for it there).
}

}  // namespace halvorn
