#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "documents/machine_record.h"
#include "documents/material_record.h"
#include "session/core/background_removal.h"
#include "session/core/engraving_advice.h"
#include "session/core/parameter_update.h"
#include "session/core/session.h"
#include "session/core/session_history.h"
#include "session/core/session_observer.h"
#include "session/core/session_prompts.h"
#include "session/core/side_work.h"

namespace halvorn {

/// The operations of one session as its user starts them: opening, pasting, copying and
/// saving images, resizing, background removal, processing, the session and parameter files,
/// cloning and the question before closing. Each operation asks `prompts` for what it needs,
/// changes the session, tells the failures through `prompts` and reports what changed to
/// `observer`; none of them knows a widget. Each is one step from the user's point of view:
/// one call, and at most one report of changes, made once the session is consistent again.
///
/// Single-threaded: every call runs on the thread the session belongs to, and the observer
/// and the prompts are called on it before the call returns.
class SessionController {
  public:
    /// All four must outlive the controller. The session's progress reports go to the
    /// observer from now on.
    SessionController(Session& session, SessionPrompts& prompts, SessionClipboard& clipboard,
                      SessionObserver& observer);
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
    /// A change from the parameter panel: applied to the working record, previews regenerated.
    void ApplyParameters(const ParameterUpdate& update);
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
    /// the previews as the operations do, with one report of changes. False, after telling
    /// the user, when the step's image could not be kept: the session is then unchanged.
    bool Restore(const SessionSnapshot& snapshot);
    /// Where "Remove Simple Background" finds the model and the runtime (by default the
    /// application folder's model and the runtime beside the program).
    void SetBackgroundRemovalFiles(BackgroundRemovalFiles files) { removalFiles_ = files; }

  private:
    class StepScope;

    /// The session was replaced as a whole: no earlier step applies.
    void ForgetSteps();
    /// Starts the quality readout of the images a final process made; true when it is there
    /// already (made inline).
    bool StartReadout();
    /// Tells the message of `result`, when it has one.
    void Tell(const SessionResult& result);
    /// Puts the views back to the original and the grayscale and reports a new working image.
    void ReportNewImage(bool fit);
    /// Gives the session the stored G-code settings of its machine; the warning about a damaged
    /// settings file, to tell after the operation's work.
    std::optional<SessionMessage> TakeGcodeSettings();
    /// Resamples to the sizes the resize dialog gave, when they changed.
    void ResampleTo(const std::optional<ResizeSizes>& sizes);

    Session& session_;
    SessionPrompts& prompts_;
    SessionClipboard& clipboard_;
    SessionObserver& observer_;
    std::string untitledName_;
    std::optional<BackgroundRemovalFiles> removalFiles_;
    SessionSteps* steps_ = nullptr;
    std::unique_ptr<SessionHistory> history_;
    /// Operations running now, outermost first: only the outermost is a step.
    int depth_ = 0;
    std::uint64_t readoutPending_ = 0;  ///< the preview serial whose readout is being made
    /// Last: gone first, so that no completion outlives the controller.
    std::unique_ptr<SideWork> sideWork_;
};

}  // namespace halvorn
