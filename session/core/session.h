#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "engine/histogram.h"
#include "engine/imaging/imaging_types.h"
#include "engine/memory_pipeline.h"
#include "engine/pipeline_settings.h"
#include "engine/quality_readout.h"
#include "gcode/gcode_settings.h"
#include "gcode/gcode_writer.h"
#include "session/core/image_kind.h"
#include "session/core/parameter_update.h"
#include "session/core/save_naming.h"
#include "session/core/session_images.h"
#include "session/core/session_result.h"
#include "session/core/session_work.h"

namespace halvorn {

/// How a photograph is opened: fresh (the user opened it: material defaults, resolution from
/// the file, automatic levels) or for a session file (settings stay as loaded).
enum class OpenMode { Fresh, Session };

/// What a fresh open does besides decoding. The window always opens with the defaults.
struct OpenOptions {
    /// Apply the material's defaults (its record, the machine values, matched power and speed).
    bool materialDefaults = true;
    /// Set black and white from the histogram. Off: black, white and midtone stay as they were
    /// before the open, in both settings copies.
    bool autoLevels = true;
};

/// Layout state of the window that shows a session; stored in session files.
struct SessionViewState {
    ImageKind leftImage = ImageKind::Original;
    ImageKind rightImage = ImageKind::Grayscale;
    bool splitWindow = true;
    bool lowerPanelVisible = true;
    bool interactiveMode = false;
    bool syncZoom = true;
    bool displayInfo = false;

    bool operator==(const SessionViewState&) const = default;
};

/// Image and machine resolutions as the mismatch warning compares them.
struct ResolutionCheck {
    int imageDpi = 0;
    int machineDpi = 0;
    bool mismatch = false;  ///< both positive and the larger not a whole multiple of the smaller
};

/// What the information panel shows of the photograph.
struct ImageFacts {
    std::string path;
    int width = 0;
    int height = 0;
    double dpiX = 0.0;
    double dpiY = 0.0;
    int bitsPerPixel = 24;
};

/// What closing a session can lose: its photograph (which version of the working image), the
/// material, the machine, the parameters and the comments. The layout of the views does not
/// count.
struct SessionSavedState {
    std::string imagePath;
    int width = 0;
    int height = 0;
    std::uint64_t imageVersion = 0;
    MaterialRecord material;
    std::string machineName;
    MachineModel model;
    ParameterBytes params{};
    std::string comments;

    bool operator==(const SessionSavedState&) const = default;
};

/// What a person's changes set in one settings copy: the material, the machine and the
/// processing record.
struct SessionChoices {
    MaterialRecord material;
    std::string machineName;
    MachineModel model;
    ProcessParameters params;

    /// The same choices, the record compared byte for byte.
    bool operator==(const SessionChoices& other) const {
        return material == other.material && machineName == other.machineName &&
               model == other.model && params.ToBytes() == other.params.ToBytes();
    }
};

/// Everything of a session that a person's change can touch, but the pixels of its image,
/// which `imageVersion` names (0: no image). The layout of the views is not part of it.
struct SessionMoment {
    SessionChoices working;
    SessionChoices committed;
    std::string comments;
    std::string imagePath;
    ImageFacts facts;
    std::uint64_t imageVersion = 0;
    int width = 0;
    int height = 0;
    /// The photograph's own pixels, against which an enlargement is measured.
    int photoWidth = 0;
    int photoHeight = 0;

    bool operator==(const SessionMoment& other) const {
        return working == other.working && committed == other.committed &&
               comments == other.comments && imagePath == other.imagePath &&
               imageVersion == other.imageVersion && width == other.width &&
               height == other.height && photoWidth == other.photoWidth &&
               photoHeight == other.photoHeight;
    }
};

/// Which in-memory images a session makes. A window shows every image and keeps the full
/// sequence (the default); a batch run asks only for what it writes.
struct PreviewDemand {
    /// Off: RegeneratePreviews makes the grayscale only and FinalProcess runs no in-memory
    /// pipeline; the engraved image is then the engraved file alone.
    bool previews = true;
    /// With previews off: FinalProcess simulates the engraved file it has just written.
    bool simulated = true;
    /// With previews off: the original as shown (transparent areas flattened) is kept.
    bool original = true;
    /// The images are drawn (a window): their reduced levels are made with them.
    bool displayForms = false;
};

/// What the session's own copy of the settings was when "Final Process" began: what its result
/// is committed as, whatever changed while it ran.
struct FinalProcessStart {
    FinalRequest request;
    AppSettings processed;
};

/// What an operation that replaces the working image changes, as it found it: the settings,
/// the photograph and everything made from it. Its buffers are shared, so keeping it costs no
/// memory beyond what the session held.
struct SessionImageState {
    AppSettings working;
    AppSettings committed;
    std::string imagePath;
    int photoWidth = 0;
    int photoHeight = 0;
    std::uint64_t imageVersion = 0;
    BaseImages base;
    PreviewImages previews;
    ImageFacts facts;
    SessionViewState view;
};

/// One session: a photograph being prepared for engraving with its own working and committed
/// copies of the settings, its four images and its layout state. Plain C++ without widgets; a
/// window shows it and asks it for everything it draws.
///
/// Every member function runs on the thread the session belongs to. The heavy steps of the
/// long operations are also offered in three parts (see session_work.h): PrepareX takes what
/// the work needs (copies and shared buffers), the work runs anywhere without the session, and
/// FinishX takes its outcome in whole; the one-call operations are those three in a row. Images
/// handed out (ImageView, Shown) are never changed afterwards, only replaced.
class Session {
  public:
    /// Copies `settings` into both copies, creates the temporary folder and gives the session
    /// its own engraved file name ("{GUID}.tmp"). `appFolder` ends with "/".
    Session(const AppSettings& settings, std::string appFolder);
    /// Deletes the session's engraved file.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // --- State --------------------------------------------------------------------------
    const AppSettings& WorkingSettings() const { return working_; }
    const AppSettings& CommittedSettings() const { return committed_; }
    /// Every change the user makes goes into the working copy first.
    AppSettings& MutableWorkingSettings() { return working_; }
    /// committed := working.
    void Commit() { committed_ = working_; }
    /// True when the working settings differ from the committed ones in anything that
    /// changes processing (names of machine, model and material, then the record).
    bool Modified() const;

    const std::string& SessionPath() const { return sessionPath_; }
    const std::string& ImagePath() const { return imagePath_; }
    std::string& Comments() { return comments_; }
    const std::string& Comments() const { return comments_; }
    SessionViewState& View() { return view_; }
    const SessionViewState& View() const { return view_; }
    const std::string& AppFolder() const { return appFolder_; }

    int ImageWidth() const { return base_.width; }
    int ImageHeight() const { return base_.height; }
    /// The pixels of the photograph itself, as decoded or pasted, before any resample (a
    /// session file's or the user's); 0 without an image.
    int PhotoWidth() const { return photoWidth_; }
    int PhotoHeight() const { return photoHeight_; }
    bool HasImage() const { return base_.HasImage(); }
    /// Whether the image exists (after processing, the engraved and simulated previews).
    bool HasImageOf(ImageKind kind) const;
    /// The image as shown: the original flattened (transparent pixels white, or black for a
    /// negative engraving) in straight BGRA, the grayscale as 8-bit gray, the engraved preview
    /// as 8-bit gray (0/255 or the mix), the simulated preview as 24-bit BGR. An invalid
    /// view when the image does not exist. Valid until the next operation.
    PixelView ImageView(ImageKind kind) const;
    /// The image with its display forms (reduced levels when the demand asks for them), shared:
    /// it stays as it is for whoever holds it. Null when the image does not exist.
    SharedShownImage Shown(ImageKind kind) const;
    /// The working image: BGRA with the alpha as opened.
    const std::vector<std::uint8_t>& OriginalPixels() const;
    const std::vector<std::uint8_t>& BaseGray() const;
    const std::vector<std::uint8_t>& GrayPixels() const;
    const Histogram& BaseHistogram() const { return base_.histogram; }
    /// The working image and its base images, shared.
    const BaseImages& Base() const { return base_; }
    /// What the in-memory previews were last made from (empty before that).
    const std::optional<PreviewKey>& PreviewsMadeFrom() const { return previews_.key; }
    /// The key previews of the working settings would have now.
    PreviewKey PreviewKeyNow() const;
    /// The histogram with transparent pixels taken out, as automatic levels and the panel's
    /// histogram control use it; nothing without an image.
    std::optional<Histogram> CorrectedHistogram() const;
    const ImageFacts& Facts() const { return facts_; }
    /// The session's engraved file: dataFolder + tempFolder + tempName.
    std::string TempFilePath() const;

    /// The pipeline settings of the working copy, as the session's processing runs them (before
    /// a recoloured material picture is prepared).
    PipelineSettings ProcessingSettings() const { return PipelineSettingsFor(working_); }
    /// Receives the percentages of the long operations (may be empty).
    void SetProgressCallback(ProgressCallback callback) { progress_ = std::move(callback); }
    /// Seed of generated material surfaces; empty: the time in seconds.
    void SetSurfaceSeed(std::optional<std::uint32_t> seed) { surfaceSeed_ = seed; }
    void SetPreviewDemand(PreviewDemand demand) { demand_ = demand; }

    // --- Images ---------------------------------------------------------------------------
    /// Opens the photograph at `path`. A path with nothing there fails with 41211 (no such
    /// file); anything but a regular file, and a file that cannot be decoded, with 41210
    /// (cannot be read as an image), each with the path; a photograph over the size rule fails
    /// with 40785 and closeSession; memory that runs out while it is decoded or prepared fails
    /// with 40785 alone. A failed open leaves the session as it was (its photograph, images,
    /// parameters, image path and engraved file). `options` only change a fresh open.
    SessionResult OpenImage(const std::string& path, OpenMode mode,
                            const OpenOptions& options = {});
    /// The open's request; takes the resample size (the next open uses the photograph's own).
    OpenRequest PrepareOpen(const std::string& path, OpenMode mode, const OpenOptions& options);
    /// Takes the opened photograph in; a failed outcome changes nothing. True in `regenerate`
    /// when the previews are to be made next (a fresh open).
    SessionResult FinishOpen(const OpenRequest& request, OpenMode mode, const OpenOptions& options,
                             OpenOutcome outcome, bool& regenerate);
    /// An operation that replaces the working image begins (an open, a paste, a resample) and
    /// may still have to put the session back: when memory runs out in the previews that end
    /// it. The state as it is now is kept (its buffers shared), and the engraved file, which
    /// belongs to this image, is only deleted when the replacement is kept; nothing can be
    /// exported from it meanwhile.
    void BeginReplacement();
    /// Ends the replacement: kept, or (`keep` false) the session as it was when it began, its
    /// engraved file with it. Nothing when none began.
    void EndReplacement(bool keep);
    /// Takes a pasted bitmap (any layout; alpha is ignored) as the working image. 40785, with
    /// the session as it was, when the bitmap is over the size rule or memory runs out.
    SessionResult PasteImage(const PixelView& bitmap);
    /// None when the bitmap is invalid or too large (`refused` then says why).
    std::optional<PasteRequest> PreparePaste(const PixelView& bitmap,
                                             std::shared_ptr<const void> owner,
                                             SessionResult& refused);
    /// Previews follow when it succeeds.
    SessionResult FinishPaste(PasteOutcome outcome);
    /// Size to which the next open resamples the photograph (0: its own size).
    void SetResampleSize(int width, int height);
    /// Resamples the working image to width × height at `dpi` (working copy only). Opening,
    /// pasting and resampling discard the engraved file, so that "Save Images..." cannot
    /// export an engraving of another picture. 40785, with the session as it was, when the
    /// size is over the size rule or memory runs out.
    SessionResult Resample(int width, int height, double dpi);
    /// None when nothing is to be done or it cannot be held (`refused` says which).
    std::optional<ResampleRequest> PrepareResample(int width, int height, SessionResult& refused);
    /// Previews follow when it succeeds; a stopped outcome changes nothing.
    SessionResult FinishResample(ResampleOutcome outcome, double dpi);

    // --- Processing ----------------------------------------------------------------------
    /// Rebuilds the flattened original, the base gray and the histogram for `polarity`.
    /// Throws std::bad_alloc when memory runs out.
    void RebuildBaseGray(int polarity);
    /// Applies `update` (when given) to the working parameters, then rebuilds the grayscale
    /// and the in-memory engraved and simulated previews. When memory runs out the previews
    /// are dropped (the next regeneration or "Final Process" makes them again); the photograph
    /// and the settings stay.
    void RegeneratePreviews(const ParameterUpdate* update = nullptr);
    /// Writes a panel's update into the working parameters; true when the polarity changed
    /// (the next regeneration makes the base images anew for it).
    bool ApplyUpdate(const ParameterUpdate& update);
    /// The regeneration's request, or none without an image. Takes the spare buffers.
    std::optional<PreviewRequest> PreparePreviews();
    /// Takes the previews in (the base images too when they were made anew) and lets the views
    /// that showed an image that no longer exists fall back. A stopped outcome only gives its
    /// buffers back.
    void FinishPreviews(PreviewOutcome outcome);
    /// Only the adjusted grey (and base images) of an outcome, before its pipeline is done.
    void FinishGray(const PreviewOutcome& partial);
    /// An outcome whose previews are not to be shown (a newer change came): only its buffers
    /// are kept for the next run.
    void DropPreviews(PreviewOutcome outcome);
    /// The previews are those of the working settings (or there is nothing to make them of).
    bool PreviewsCurrent() const;
    /// Lets go of the buffers kept for the next regeneration.
    void ReleaseSpareBuffers();
    /// The resolution comparison made before "Final Process".
    ResolutionCheck CheckResolution() const;
    /// Turns the resolution warning off in both settings copies.
    void DisableResolutionWarning();
    /// The preferences changed in the frame: both settings copies take over the resolution
    /// warning switch, the never-mirror switch and the units lengths are shown in (none of
    /// them changes processing).
    void ApplyPreferences(bool showDpiMismatch, bool neverMirror, const std::string& units);
    /// "Final Process": the file-backed pipeline into the engraved file, then the previews,
    /// then working → committed. When the file-backed run fails, nothing is committed and the
    /// previous engraved file is gone; the result carries the failure. When memory runs out:
    /// 40785, nothing committed, no engraved file and no previews (the photograph stays).
    SessionResult FinalProcess();
    FinalProcessStart PrepareFinalProcess();
    /// Commits the settings as they were when the run began (their processing part; the
    /// preferences stay as they are now) and takes the previews, unless `keepPreviews` is false
    /// (newer ones are wanted). A stopped run commits nothing and leaves no engraved file.
    SessionResult FinishFinalProcess(const FinalProcessStart& start, FinalOutcome outcome,
                                     bool keepPreviews = true);

    // --- Quality readout -------------------------------------------------------------------
    /// Counts every change of the grayscale and the previews (a regeneration, a final process,
    /// a new or released image): a readout belongs to the images of one count.
    std::uint64_t PreviewSerial() const { return previewSerial_; }
    /// Keeps the quality readout made of the images of `serial`, when they are still the
    /// session's.
    void SetReadout(std::uint64_t serial, const QualityReadout& readout);
    /// The readout of the images as they are now, when one was made of them.
    std::optional<QualityReadout> Readout() const;

    // --- Background removal -----------------------------------------------------------------
    /// "Remove Simple Background": makes the background of the working image transparent
    /// with the model and runtime at these paths, then rebuilds the base gray, the histogram
    /// and the previews (see background_removal.h). Refused with 40485 while the working
    /// settings say the feature is off. A model that cannot be read fails with 40830 and its
    /// path; a runtime failure writes the marker file, turns the working availability off and
    /// fails with 40486 + detail + 40487 (caption 40488, warning). Other failures are silent.
    SessionResult RemoveBackground(const std::string& modelPath, const std::string& runtimePath);
    /// None without an image or while the feature is off (`refused` says which).
    std::optional<BackgroundRequest> PrepareRemoveBackground(const std::string& modelPath,
                                                             const std::string& runtimePath,
                                                             SessionResult& refused);
    /// True in `regenerate` when the background went and the previews are to be made next.
    SessionResult FinishRemoveBackground(BackgroundOutcome outcome, bool& regenerate);

    // --- Choices ---------------------------------------------------------------------------
    /// A material chosen by the user: its defaults (gamma included) are applied, committed,
    /// and the previews rebuilt.
    void SelectMaterial(const MaterialRecord& material);
    /// SelectMaterial without making the previews (they follow).
    void TakeMaterial(const MaterialRecord& material);
    /// A machine chosen by the user: machineDpi := the model's resolution, committed.
    void SelectMachine(const std::string& make, const MachineModel& model);

    // --- Saving images --------------------------------------------------------------------
    /// Refuses (40312, warning) while modified, without an engraved file or without a
    /// simulated image.
    SessionResult CheckCanSaveImages() const;
    SaveProposal ProposeSave(ImageKind kind) const;
    /// Writes one image with the working image resolution and the flips; the engraved image
    /// comes from the engraved file. Fails with 40241 + path + the reason where one is known
    /// (the system's words, or 41001 for a target that is no regular file), or with 40785
    /// when memory runs out.
    SessionResult SaveImage(ImageKind kind, const std::string& path, bool flipHorizontal,
                            bool flipVertical) const;
    SaveRequest PrepareSaveImage(ImageKind kind, const std::string& path, bool flipHorizontal,
                                 bool flipVertical) const;

    // --- G-code ------------------------------------------------------------------------------
    /// The G-code settings of the session's machine, which the job estimate uses from now on.
    /// A session that was never given any (the command line's) makes no estimate.
    void SetGcodeSettings(const GcodeSettings& settings);
    const std::optional<GcodeSettings>& GcodeSettingsInUse() const { return gcodeSettings_; }
    /// The horizontal flip "Export G-code..." proposes and the estimate assumes, as "Save
    /// Images..." proposes it: the record asks for mirroring and "never mirror" is off.
    bool ProposedGcodeFlip() const;
    /// The estimate of the program "Export G-code..." would write now: the engraved file with
    /// the working record, the machine, the G-code settings and the proposed flip. Made when
    /// "Final Process" ends and again whenever one of those changed since. Nothing without
    /// G-code settings, without an engraved file, or while processing is needed; a job that
    /// cannot be written gives its error.
    std::optional<GcodeResult> JobEstimate() const;
    /// "Export G-code..." follows the rule of "Save Images...": refused (40312, warning) while
    /// modified or without an engraved file. It needs no simulated image.
    SessionResult CheckCanExportGcode() const;
    /// "NAME (ENGR).gcode" in the photograph's folder (ProposeGcodeSave).
    SaveProposal ProposeGcodeSave() const;
    /// Writes the program of the engraved file with the working record, `settings` and the
    /// flips to `path`, which is replaced only when complete. Fails with the writer's message
    /// (41532 + path for a file that could not be written), caption 40343.
    SessionResult ExportGcode(const std::string& path, const GcodeSettings& settings,
                              bool flipHorizontal, bool flipVertical) const;

    // --- Documents ---------------------------------------------------------------------------
    SessionResult SaveSession(const std::string& path);
    /// Whether closing the session would lose work: its image, material, machine, parameters
    /// or comments changed since it was last saved, loaded or remembered (RememberSavedState);
    /// a session with an image that never was counts as changed, one without an image and
    /// without a session file never does.
    bool HasUnsavedChanges() const;
    /// Takes the state as it is now as the saved one: after a window's own changes that come
    /// with loading (such as its panel's reload), and for a photograph just opened.
    void RememberSavedState() { saved_ = SavedStateNow(); }
    /// Which version of the working image the session holds: a new number whenever the image
    /// is replaced or its pixels change; 0 without an image.
    std::uint64_t ImageVersion() const { return imageVersion_; }

    // --- History ----------------------------------------------------------------------------
    /// The session as it is now, for the history (its image by version).
    SessionMoment Moment() const;
    /// Puts the session back to `moment`. When the moment's image version is not the
    /// session's, `pixels` holds that version's pixels (BGRA, moment.width × moment.height;
    /// taken over) and the images made from it go; the base grey follows the image (and a
    /// polarity that changed, with the regeneration). The engraved file goes when it no longer
    /// belongs to the committed choices or the image. The previews are not regenerated: the
    /// caller does that as after any change.
    void ReturnTo(const SessionMoment& moment, std::vector<std::uint8_t>* pixels);
    /// Loads a session file into this session; 40771 with closeSession on failure. `user*`
    /// are the user libraries the stored machine and material are looked up in. A stored
    /// photograph that cannot be opened (gone, or not readable as an image) leaves the session
    /// loaded without images: success, with the open's message.
    SessionResult LoadSession(const std::string& path, const std::string& userMachineLibrary,
                              const std::string& userMaterialLibrary);
    SessionResult ImportParameters(const std::string& path);
    SessionResult ExportParameters(const std::string& path) const;
    /// Loading in three parts: the file and the libraries (none when the file cannot be read:
    /// `failed` says so), the open of its photograph, then FinishLoad.
    std::optional<OpenRequest> PrepareLoad(const std::string& path,
                                           const std::string& userMachineLibrary,
                                           const std::string& userMaterialLibrary,
                                           SessionResult& failed);
    /// Takes the loaded photograph (none: the session has no photograph); when it succeeds the
    /// previews follow, then TakeLoadedLayout.
    SessionResult FinishLoad(const std::optional<OpenRequest>& request,
                             std::optional<OpenOutcome> outcome);
    /// The layout the session file gives, and the state as loaded counts as saved.
    void TakeLoadedLayout();
    /// Reads a parameter file into both settings copies; previews follow when it succeeds.
    SessionResult ReadParameters(const std::string& path);
    /// Becomes a copy of `source` (settings, comments, layout, photograph), keeping its own
    /// engraved file name; the source's engraved file is not copied.
    void CloneFrom(const Session& source);
    /// CloneFrom without making the previews (they follow). The photograph and its base images
    /// are shared with the source, not copied; so are the previews while they match.
    void TakeCopyOf(const Session& source);

  private:
    /// Runs the one-call form of an operation that replaces the working image (`steps`, which
    /// end with its previews): within a replacement, so that memory running out in them puts
    /// the session back as it was, with 40785.
    template <class Steps>
    SessionResult ReplaceImage(Steps&& steps);
    SessionSavedState SavedStateNow() const;
    /// The engraved file exists and the working settings are those it was made with: what
    /// every export of the engraving needs ("process first").
    bool EngravedFileCurrent() const;
    /// The working image becomes `base` (made from new pixels): the one place it changes.
    void TakeBase(BaseImages base);
    /// No working image any more (nor its greys, facts and photograph's size).
    void DropPixels();
    void NoteNewImageVersion() { imageVersion_ = nextImageVersion_++; }
    /// The grayscale and the previews go (the base images stay).
    void ReleaseImages();
    /// The previews of the working settings, made here and now; false when memory ran out
    /// (the grayscale and the previews are gone then).
    bool RegenerateHere();
    /// After memory ran out half way: the grayscale and the previews are gone (the photograph
    /// and the base gray stay), so that nothing half made is shown or saved.
    void DropDerivedImages();
    /// Deletes the engraved file: it no longer belongs to the working image.
    void DiscardEngravedFile();
    void ApplyMaterialDefaultsToWorking(bool takeGamma);
    /// Black and white from the histogram; the previews are not made here.
    void RunAutoLevels();
    BaseDemand BaseDemandNow() const;
    PreviewLevels PreviewLevelsNow() const;
    /// The views that showed an image that no longer exists fall back.
    void FallBackViews();
    void KeepSpares(SpareBuffers spare);
    /// A request's outcome, run here and now (the one-call operations).
    WorkContext ContextHere() const;
    PipelineSettings PipelineSettingsFor(const AppSettings& settings) const;
    ResolutionSource GrayResolutionSource() const;
    void Report(int percent) const;

    AppSettings committed_;
    AppSettings working_;
    std::string appFolder_;
    std::string sessionPath_;
    std::string imagePath_;
    std::string comments_;
    SessionViewState view_;
    ProgressCallback progress_;
    std::optional<std::uint32_t> surfaceSeed_;
    PreviewDemand demand_;

    int photoWidth_ = 0;
    int photoHeight_ = 0;
    std::uint64_t imageVersion_ = 0;
    /// The number the next version of the working image gets.
    std::uint64_t nextImageVersion_ = 1;
    int resampleWidth_ = 0;
    int resampleHeight_ = 0;
    BaseImages base_;
    PreviewImages previews_;
    /// Earlier previews, kept until nobody shows them, whose buffers the next run writes over.
    PreviewImages retired_;
    SpareBuffers spare_;
    ImageFacts facts_;
    /// The layout a session file gives, until its photograph is open.
    std::optional<SessionViewState> loadedView_;
    /// The state an operation replaces while it may still be put back (BeginReplacement).
    std::optional<SessionImageState> replaced_;
    /// The engraved file belongs to the replaced image: deleted when the replacement is kept.
    bool engravedFileReplaced_ = false;
    /// A final process prepared and not yet finished writes the engraved file.
    bool engravedFileWriting_ = false;
    /// The state as last saved or loaded; nothing before either.
    std::optional<SessionSavedState> saved_;
    std::uint64_t previewSerial_ = 0;
    std::uint64_t readoutSerial_ = 0;
    std::optional<QualityReadout> readout_;

    /// What a job estimate depends on besides the engraved file.
    struct GcodeEstimateKey {
        double dpi = 0.0;
        float powerPercent = 0.0f;
        float speedPercent = 0.0f;
        float maxSpeed = 0.0f;
        bool flipHorizontal = false;
        GcodeSettings settings;

        bool operator==(const GcodeEstimateKey&) const = default;
    };
    struct GcodeEstimateMemo {
        GcodeEstimateKey key;
        GcodeResult result;
    };
    std::optional<GcodeEstimateKey> GcodeKeyNow() const;
    std::optional<GcodeSettings> gcodeSettings_;
    /// The estimate for the engraved file as it is; forgotten with the file.
    mutable std::optional<GcodeEstimateMemo> gcodeEstimate_;
};

}  // namespace halvorn
