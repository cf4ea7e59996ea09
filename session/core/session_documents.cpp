#include "documents/machine_library.h"
#include "documents/material_library.h"
#include "documents/parameter_file.h"
#include "documents/session_file.h"
#include "session/core/session.h"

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

}  // namespace

SessionResult Session::SaveSession(const std::string& path) {
    if (!WriteSessionFile(path, imagePath_, width_, height_, working_, LayoutOf(view_))) {
        return SessionResult::Error(texts::kSessionWriteFailed, texts::kError);
    }
    sessionPath_ = path;
    saved_ = SavedStateNow();
    return SessionResult::Success();
}

SessionSavedState Session::SavedStateNow() const {
    SessionSavedState s;
    s.imagePath = imagePath_;
    s.width = width_;
    s.height = height_;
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
    SessionFileContent content;
    content.params = working_.params;
    content.layout = SessionLayout{};  // left 0, right 1, split, lower panel, sync zoom
    if (!ReadSessionFile(path, content)) {
        SessionResult r = SessionResult::Error(texts::kSessionReadFailed, texts::kError);
        r.closeSession = true;
        return r;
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
    SessionResult result = SessionResult::Success();
    if (!content.imagePath.empty()) {
        result = OpenImage(content.imagePath, OpenMode::Session);
        if (result.closeSession)
            return result;
    }
    if (!content.imagePath.empty() && result.ok) {
        RegeneratePreviews();
    } else {
        // Without its photograph (none stored, gone, or unreadable: the message says which)
        // the session loads with its settings and no images.
        DropPixels();
        imagePath_.clear();
        resampleWidth_ = resampleHeight_ = 0;
        result.ok = true;
    }
    view_ = ViewOf(content.layout);
    saved_ = SavedStateNow();
    return result;
}

SessionResult Session::ImportParameters(const std::string& path) {
    ProcessParameters read;
    if (!ReadParameterFile(path, read)) {
        return SessionResult::Error(texts::kParameterReadFailed, texts::kError);
    }
    // The base gray is flattened for the polarity it was built with.
    const bool polarityChanged = read.polarity != working_.params.polarity;
    working_.params = read;
    Commit();
    if (polarityChanged)
        RebuildBaseGray(working_.params.polarity);
    RegeneratePreviews();
    return SessionResult::Success();
}

SessionResult Session::ExportParameters(const std::string& path) const {
    if (!WriteParameterFile(path, working_.params)) {
        return SessionResult::Error(texts::kParameterWriteFailed, texts::kError);
    }
    return SessionResult::Success();
}

void Session::CloneFrom(const Session& source) {
    const std::string ownTempName = working_.tempName;
    working_ = source.working_;
    committed_ = source.working_;
    working_.tempName = ownTempName;
    committed_.tempName = ownTempName;

    comments_ = source.comments_;
    view_ = source.view_;
    imagePath_ = source.imagePath_;
    ReleaseImages();
    if (!imagePath_.empty()) {
        TakePixels(source.originalPixels_, source.width_, source.height_);
        photoWidth_ = source.photoWidth_;
        photoHeight_ = source.photoHeight_;
        const double dpi = working_.params.imageDpiX;
        facts_ = ImageFacts{imagePath_, width_, height_, dpi, dpi, 24};
        RebuildBaseGray(working_.params.polarity);
        RegeneratePreviews();
    }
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
    m.width = width_;
    m.height = height_;
    m.photoWidth = photoWidth_;
    m.photoHeight = photoHeight_;
    return m;
}

void Session::ReturnTo(const SessionMoment& moment, std::vector<std::uint8_t>* pixels) {
    const bool otherImage = moment.imageVersion != imageVersion_;
    if (otherImage || !SameEngraving(ChoicesOf(committed_), moment.committed))
        DiscardEngravedFile();
    const int polarity = working_.params.polarity;
    SetChoices(working_, moment.working);
    SetChoices(committed_, moment.committed);
    comments_ = moment.comments;
    imagePath_ = moment.imagePath;
    if (otherImage) {
        ReleaseImages();
        DropPixels();
        if (moment.imageVersion != 0 && pixels) {
            originalPixels_ = std::move(*pixels);
            width_ = moment.width;
            height_ = moment.height;
            imageVersion_ = moment.imageVersion;
        }
    }
    photoWidth_ = moment.photoWidth;
    photoHeight_ = moment.photoHeight;
    facts_ = moment.facts;
    if (otherImage || polarity != working_.params.polarity)
        RebuildBaseGray(working_.params.polarity);
}

}  // namespace halvorn
