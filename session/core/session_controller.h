#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "documents/machine_record.h"
#include "documents/material_record.h"
#include "session/core/background_removal.h"
#include "session/core/engraving_advice.h"
#include "session/core/parameter_update.h"
#include "session/core/session.h"
#include "session/core/session_draft.h"
#include "session/core/session_history.h"
#include "session/core/session_observer.h"
#include "session/core/session_prompts.h"
#include "session/core/session_worker.h"
#include "session/core/side_work.h"

namespace halvorn {

/// The operations of one session as its user starts them: opening, pasting, copying and
/// saving images, resizing, background removal, processing, the session and parameter files,
/// cloning and the question before closing. Each operation asks `prompts` for what it needs,
/// changes the session, tells the failures through `prompts` and reports what changed to
/// `observer`; none of them knows a widget. Each is one step from the user's point of view:
/// at most one report of changes, made once the session is consistent again.
///
/// Operations run one after another in the order they were asked for; their heavy work runs on
/// the worker (session_worker.h), which is given copies and shared buffers, never the session,
/// and whose outcomes the session takes in whole on its own thread. With a threaded worker a
/// call returns at once and the operation completes later; Idle() says when all have. Every
/// call, and every call to the observer and the prompts, happens on the session's thread.
///
/// A parameter change is written into the working record at once and supersedes a preview
/// regeneration that is running (it is stopped, and its result is never shown); the previews
/// always end as those of the last change. "Final Process", resizing, background removal and
/// image saves can be stopped (Stop) until their result is taken in; a stopped one changes
/// nothing.
class SessionController {
  public:
    /// All four must outlive the controller. The session's progress reports go to the
    /// observer from now on. Without `post` the work runs inline (each call completes before
    /// it returns); with it, on a thread of the controller's own, its completions posted.
    SessionController(Session& session, SessionPrompts& prompts, SessionClipboard& clipboard,
                      SessionObserver& observer, SessionWorker::Post post = {});
    ~SessionController();
    SessionController(const SessionController&) = delete;
    SessionController& operator=(const SessionController&) = delete;

    Session& GetSession() { return session_; }
    const Session& GetSession() const { return session_; }

    /// The name the session goes by before it has a session file ("HV Session 1").
    void SetUntitledName(std::string name) { untitledName_ = std::move(name); }
    /// Text 40769 "Session: " and the session file's name, or the untitled name.
    std::string Title() const;
    /// The folder a file dialog starts in: that of the session file, else of the photograph,
    /// else the data folder.
    std::string DocumentFolder() const;

    // --- Images ------------------------------------------------------------------------------
    /// "Open Image...": asks for a photograph (starting in the photograph's folder), then opens
    /// it as OpenImage does.
    void ChooseImage();
    /// Opens the photograph at `path` in fresh mode; a relative path is taken from the current
    /// folder and kept whole. Reported for the recent files when it opened; one that cannot be
    /// opened is told with its reason and leaves the session as it was (a path with nothing
    /// there is reported gone); an image too large to hold closes the session.
    void OpenImage(const std::string& path);
    /// "Paste Image from Clipboard": the clipboard's image as the working image; a warning
    /// (40316, 40315) when there is none, and the out-of-memory message (40785) when it is too
    /// large to hold. Either leaves the session as it was.
    void PasteImage();
    /// "Copy Image to Clipboard...": the left view's image, when it exists.
    void CopyImage() const;
    /// "Resize Image...": with an image, asks for the sizes and resamples when they changed.
    void ResizeImage();
    /// "Resize for Engraving...": with an image and a resolution to engrave at, asks for the
    /// sizes starting from the advice's resample (EngravingResizeStart) and resamples when they
    /// changed, as ResizeImage does.
    void ResizeForEngraving();
    /// The engraving advice on the working image as it stands (SessionAdvice).
    EngravingAdvice Advice() const;
    /// "Remove Simple Background" with the model and runtime beside the program; nothing
    /// without an image.
    void RemoveBackground();

    // --- Processing ----------------------------------------------------------------------------
    /// A change from the parameter panel: applied to the working record at once (one step of
    /// the history), previews regenerated. Supersedes a regeneration and every draft under way.
    void ApplyParameters(const ParameterUpdate& update);
    /// A slider or a marker is being dragged to `update`: once nothing else runs, a draft of
    /// the previews of `area` is made and shown (DraftShown), the latest asked for first; the
    /// working record does not change. ApplyParameters, at the end of the gesture, supersedes
    /// every draft.
    void PreviewDraft(const ParameterUpdate& update, const DraftArea& area);
    /// "Final Process", after the resolution warning when the resolutions do not go together
    /// and the warning is on. Its "Resize..." resizes for engraving instead of processing.
    void FinalProcess();
    /// A material chosen in the material dialog: its defaults applied and committed.
    void SelectMaterial(const MaterialRecord& material);
    /// A machine chosen in the machine dialog: the machine resolution follows the model,
    /// committed.
    void SelectMachine(const std::string& make, const MachineModel& model);
    /// The Comments button.
    void EditComments();

    // --- Files -----------------------------------------------------------------------------------
    /// "Save Images...": refused while processing is needed; asks for the image and the flips,
    /// then for the file.
    void SaveImages();
    /// "Export G-code...": refused while processing is needed, as "Save Images..." is; asks for
    /// the machine's G-code settings and the flips (changed settings are stored for the
    /// machine model at once), then for the file, and writes the program of the engraved file.
    void ExportGcode();
    /// Reads the G-code settings of the session's machine anew, for the job estimate (another
    /// dialog changed them); tells a damaged settings file once.
    void ReloadGcodeSettings();
    /// "Save Session" (`askName` false: the session file it has, asking only when it has none)
    /// and "Save Session As...". The initial name is the photograph's base name, else the
    /// title. False when nothing was saved.
    bool SaveSession(bool askName);
    /// Loads a session file; a failed load closes the session. What the load and the view's
    /// reload made of it counts as saved.
    void OpenSession(const std::string& path);
    /// Import and Export of a parameter file, starting in the document folder.
    void ImportParameters();
    void ExportParameters();
    /// Becomes a copy of `source` (settings, comments, layout, photograph).
    void CloneFrom(const Session& source);
    /// Before the session closes: with unsaved work asks whether to save it (Save saves as
    /// "Save Session" does), discard it or cancel. False: keep the session open.
    bool ConfirmClose();

    // --- Test cards, calibration and the quality readout ---------------------------------------
    /// "Make Test Card...": asks for the card's choices, makes the card with the working
    /// settings (screen, threshold, machine), asks for its file and writes it with its layout
    /// file beside it and, when asked, its G-code (every row at its power).
    void MakeTestCard();
    /// "Calibrate Material from Photo...": the calibration dialog, then the material saved as
    /// the user's own (asking before it replaces one of the user's, never over one that comes
    /// with the program); offers to use it in this session.
    void CalibrateMaterial();
    /// What the calibration dialog starts from: the working material, the libraries, the
    /// document folder.
    CalibrationStart CalibrationStartNow() const;
    /// Work beside the operations (the quality readout after Final Process) runs on threads of
    /// its own from now on, its completions handed back through `post`. Without it the
    /// readout is made inside Final Process.
    void RunSideWorkWith(SideWork::Post post);
    /// A readout of the session's images as they are now is being made.
    bool ReadoutPending() const;

    // --- History ---------------------------------------------------------------------------
    /// From now on every change a person makes is left as one step in `steps` (none: no
    /// history): a panel gesture, a material or machine chosen, a parameter file imported, a
    /// resize, a background removal, a paste, an opened photograph, the comments. What an
    /// operation's report sets off in the view (the panel's reload) belongs to its step; an
    /// operation that changes nothing leaves none. Must outlive the controller or be reset.
    void SetSteps(SessionSteps* steps);
    /// Puts the session back to `snapshot` (the state before or after a step) and regenerates
    /// the previews as the operations do, superseding a regeneration under way; the changes
    /// are reported at once, the new previews when they are made. While another operation
    /// runs (CanRestoreNow false) the restore waits for it. False, after telling the user,
    /// when the step's image could not be kept: the session is then unchanged (a restore that
    /// waited tells it and forgets the steps instead).
    bool Restore(const SessionSnapshot& snapshot);
    /// Nothing but a regeneration or a draft runs or waits: a restore is made at once.
    bool CanRestoreNow() const;
    /// Where "Remove Simple Background" finds the model and the runtime (by default the
    /// application folder's model and the runtime beside the program).
    void SetBackgroundRemovalFiles(BackgroundRemovalFiles files) { removalFiles_ = files; }

    // --- Work -------------------------------------------------------------------------------
    /// No operation runs or waits.
    bool Idle() const { return !running_ && queue_.empty() && !draftWanted_; }
    /// Stops the running operation when it can be stopped (Escape, the status bar's Cancel);
    /// false when there is none.
    bool Stop();
    bool CanStop() const { return running_ && running_->stoppable; }
    /// Lets go of the buffers kept for the next regeneration (when the session has been idle
    /// for a while), and gives the program's freed memory back to the system.
    void ReleaseSpareMemory();

  private:
    /// The folder of `file` when `file` is an absolute path in a folder that exists; else empty.
    static std::string ExistingFolderOf(const std::string& file);
    /// The kinds of steps, for supersession and stopping.
    enum class StepKind {
        Instant,
        Open,
        Resize,
        Background,
        FinalProcess,
        SaveImage,
        Regenerate,
        Draft,
        /// Deflating the image versions the session left, for the history.
        Keep
    };
    /// A step of the history being made: its name and the session when it began.
    struct OpenStep {
        int name = 0;
        SessionSnapshot before;
    };
    struct Running {
        // Declared here, defined where the class is complete: an optional of it is a member.
        Running();
        StepKind kind = StepKind::Instant;
        std::stop_source stop;
        bool stoppable = false;
        /// Making previews now (a regeneration, or the previews that end an operation), and of
        /// what.
        bool previews = false;
        PreviewKey key;
        /// A newer change came: the previews being made are not shown.
        bool superseded = false;
        std::optional<WaitKind> wait;
        /// The history's step this operation makes, when it is one.
        std::optional<OpenStep> step;
    };
    /// How the previews that end an operation came out.
    struct PreviewsMade {
        bool baseMade = false;  ///< the base images were made anew (a polarity change)
        bool outOfMemory = false;
    };

    /// The session was replaced as a whole: no earlier step applies.
    void ForgetSteps();
    /// The running operation is one step of the history, named `name` (0: after the
    /// parameters that changed), from the session as it is now to the session as it is when
    /// the operation is over.
    void BeginStep(int name);
    /// Leaves the step an operation made, when it changed the session.
    void EndStep(std::optional<OpenStep> step);
    /// The image versions the session left are deflated for the history, on the worker after
    /// the operations asked for before.
    void KeepLeftImages();
    /// A change is being made outside any operation's step: its own step.
    bool InStep() const { return depth_ > 0 || (running_ && running_->step); }
    /// Puts the session back at once (nothing else runs).
    bool RestoreNow(const SessionSnapshot& snapshot);
    /// Starts the quality readout of the images a final process made; true when it is there
    /// already (made inline).
    bool StartReadout();
    /// Tells the message of `result`, when it has one.
    void Tell(const SessionResult& result);
    /// Puts the views back to the original and the grayscale and reports a new working image.
    void ReportNewImage(bool fit);
    static SessionChanges NewImageChanges(bool fit);
    /// Shows a new photograph before its previews are made.
    void ShowNewImage();
    /// Gives the session the stored G-code settings of its machine; the warning about a damaged
    /// settings file, to tell after the operation's work.
    std::optional<SessionMessage> TakeGcodeSettings();
    /// Resamples to the sizes the resize dialog gave, when they changed.
    void ResampleTo(const std::optional<ResizeSizes>& sizes);

    // Steps (session_controller_work.cpp).
    /// Queues `start`, which runs when every operation asked for before is over; it must end
    /// with Finished() (directly or from a completion).
    void Queue(StepKind kind, std::function<void()> start);
    void Pump();
    /// The running step is over.
    void Finished();
    void Begin(WaitKind kind, bool stoppable);
    void End();
    void SetStoppable(bool stoppable);
    std::function<void(int)> ProgressSink();
    /// Runs heavy work for the running step.
    template <typename Result>
    void Work(std::function<Result(const SessionWorker::Piece&)> work,
              std::function<void(Result)> done) {
        worker_->Start<Result>(running_->stop, std::move(work), std::move(done), ProgressSink());
    }
    /// A view of the session shows the grayscale now.
    bool GrayOnView() const;
    /// Makes the previews of the working settings as the last part of the running step, then
    /// `then`; at once when they are current.
    void ThenPreviews(std::function<void(const PreviewsMade&)> then);
    /// A regeneration, after the steps before it; superseding one that runs.
    void RequestRegeneration();
    void StartRegeneration();
    void StartDraft();
    /// Drops the wanted draft and supersedes the one under way.
    void DropDrafts();

    // Operations' steps.
    void StartOpen(const std::string& path);
    void StartPaste(HeldPixels held);
    void StartResize(int width, int height, double dpi);
    void StartRemoveBackground();
    void StartFinalProcess();
    void StartSaveImages();
    void StartExportGcode();
    void MakeTestCardNow();
    void CalibrateMaterialNow();
    void StartLoad(const std::string& path);
    /// The end of an operation that replaced the working image: memory that ran out in its
    /// previews puts the session back and says so; true when the replacement is kept.
    bool EndReplacement(const PreviewsMade& made);

    Session& session_;
    SessionPrompts& prompts_;
    SessionClipboard& clipboard_;
    SessionObserver& observer_;
    std::string untitledName_;
    std::optional<BackgroundRemovalFiles> removalFiles_;
    SessionSteps* steps_ = nullptr;
    std::unique_ptr<SessionHistory> history_;
    /// Reports of changes being made outside an operation's step (a restore): what the view
    /// does in answer belongs to what is reported.
    int depth_ = 0;
    std::uint64_t readoutPending_ = 0;  ///< the preview serial whose readout is being made
    /// Gone before the worker, so that no readout completion outlives the controller.
    std::unique_ptr<SideWork> sideWork_;

    std::unique_ptr<SessionWorker> worker_;
    std::deque<std::pair<StepKind, std::function<void()>>> queue_;
    std::optional<Running> running_;
    bool pumping_ = false;
    bool regenerationQueued_ = false;
    int progress_ = 0;
    /// The draft asked for last and not yet begun: the record of the drag, its area and the
    /// base it was asked for (a draft of another picture is never made).
    struct DraftWish {
        ProcessParameters params;
        DraftArea area;
        std::uint64_t baseId = 0;
    };
    std::optional<DraftWish> draftWanted_;
    /// The reduced base grey of the last draft, for the next one of the drag.
    DraftBase draftBase_;
};

}  // namespace halvorn
