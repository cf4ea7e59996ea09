#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/imaging/imaging_types.h"
#include "gcode/gcode_settings.h"
#include "session/core/gcode_settings_logic.h"
#include "session/core/image_kind.h"
#include "session/core/resize_calculator.h"
#include "session/core/save_naming.h"
#include "session/core/session_result.h"

namespace halvorn {

/// What "Save Images..." writes: which image, and the flips.
struct SaveOptionsChoice {
    ImageKind image = ImageKind::Engraved;
    bool flipHorizontal = false;
    bool flipVertical = false;
};

/// The user's answer to the resolution warning before "Final Process".
struct ResolutionAnswer {
    bool proceed = false;
    /// "Don't show this message again." was ticked, whatever the answer.
    bool doNotShowAgain = false;
    /// "Resize...": no final process now; the image is resized for engraving instead.
    bool resize = false;
};

/// What the first step of "Export G-code..." shows: the session's machine model with its
/// G-code settings, and the flip the export proposes.
struct GcodeExportRequest {
    std::string make;
    std::string model;
    GcodeSettings settings;  ///< as stored for the model (its defaults when none are)
    GcodeSettings defaults;  ///< the model's defaults, for "Reset to Default"
    /// Flip horizontally starts ticked as in "Save Images...": the record asks for mirroring
    /// and "never mirror" is off.
    bool flipHorizontal = false;
};

/// The answer to closing a session with unsaved work.
enum class CloseAnswer { Save, Discard, Cancel };

/// Pixels someone else owns, with what keeps them alive: `view` stays valid while `owner`
/// lives. An invalid view means there are none; `tooLarge` says there is an image, but one
/// too large to hold (PixelBufferTooLarge, or its memory could not be had).
struct HeldPixels {
    PixelView view;
    std::shared_ptr<const void> owner;
    bool tooLarge = false;
};

struct CalibrationResult;
struct CalibrationStart;
struct TestCardOptions;
struct TestCardStart;

/// The questions a session's operations ask the user, and the messages they show. The session
/// window answers them with its dialogs; tests answer them from a script. Every call returns
/// once the user has answered; nothing (an empty optional) means the user cancelled. Paths are
/// UTF-8, as the dialogs return them.
class SessionPrompts {
  public:
    virtual ~SessionPrompts() = default;

    /// "Open Image...": a photograph, the dialog starting in `folder` (empty: wherever it
    /// likes).
    virtual std::optional<std::string> ImageToOpen(const std::string& folder) = 0;
    /// "Save Images...", first step: the image and the flips. Flip horizontally starts ticked
    /// when `mirrorEnabled` and not `neverMirror`.
    virtual std::optional<SaveOptionsChoice> SaveOptions(bool mirrorEnabled, bool neverMirror) = 0;
    /// "Save Images...", second step: the file, as `proposal` suggests it; asks before
    /// overwriting.
    virtual std::optional<std::string> ImageSavePath(const SaveProposal& proposal) = 0;
    /// "Save Session As...": a session file named `initialName` in `folder` to begin with.
    virtual std::optional<std::string> SessionSavePath(const std::string& folder,
                                                       const std::string& initialName) = 0;
    /// Import: an existing parameter file, starting in `folder`.
    virtual std::optional<std::string> ParametersToImport(const std::string& folder) = 0;
    /// Export: a parameter file to write, starting in `folder`.
    virtual std::optional<std::string> ParametersExportPath(const std::string& folder) = 0;
    /// "Resize Image...": the sizes on OK for a working image of width × height at `dpi`, its
    /// lengths shown in `unit`. OK without a change still returns the (unchanged) sizes.
    virtual std::optional<ResizeSizes> ResizeSizesFor(std::uint32_t width, std::uint32_t height,
                                                      double dpi, SizeUnit unit) = 0;
    /// "Export G-code...", first step: the machine's G-code settings and the flips, as the
    /// user leaves them.
    virtual std::optional<GcodeDialogValues> GcodeExportOptions(
        const GcodeExportRequest& request) = 0;
    /// "Export G-code...", second step: the G-code file, as `proposal` suggests it; asks before
    /// overwriting.
    virtual std::optional<std::string> GcodeSavePath(const SaveProposal& proposal) = 0;
    /// "Resize for Engraving...": the resize dialog for the working image (`start`'s original
    /// size and resolution), opening at `start`'s new size and resolution for the user to type
    /// the width or the height to engrave at in `unit`, the aspect ratio kept. The sizes on OK,
    /// as ResizeSizesFor gives them.
    virtual std::optional<ResizeSizes> EngravingSizesFor(const ResizeSizes& start,
                                                         SizeUnit unit) = 0;
    /// The resolution warning: the image's and the machine's resolution do not go together.
    virtual ResolutionAnswer ConfirmResolution(int imageDpi, int machineDpi) = 0;
    /// The engraver's comments edited; nothing when cancelled.
    virtual std::optional<std::string> EditComments(const std::string& comments) = 0;
    /// A session titled `title` with unsaved work is about to close.
    virtual CloseAnswer SaveBeforeClosing(const std::string& title) = 0;
    /// Shows what an operation wants the user to be told (never an empty message).
    virtual void Tell(const SessionMessage& message) = 0;

    // --- Test cards and the calibration of materials ----------------------------------------
    /// "Make Test Card...": the card's size, the powers of its rows and whether to write its
    /// G-code, the dialog starting from `start`.
    virtual std::optional<TestCardOptions> TestCardChoices(const TestCardStart& start) = 0;
    /// The file of the engraved card (BMP, PNG or TIFF), named `name` in `folder` to begin
    /// with; its layout file and G-code go beside it. Asks before overwriting.
    virtual std::optional<std::string> TestCardSavePath(const std::string& folder,
                                                        const std::string& name) = 0;
    /// "Calibrate Material from Photo...": the calibration dialog, which finds the card in the
    /// photos and fits the material; what it made, on OK.
    virtual std::optional<CalibrationResult> CalibrateMaterial(const CalibrationStart& start) = 0;
    /// A material `name` of the user's own exists: true to replace it.
    virtual bool ReplaceOwnMaterial(const std::string& name) = 0;
    /// The new material `name` was saved: true to use it in this session now.
    virtual bool UseSavedMaterial(const std::string& name) = 0;
};

/// The clipboard as copy and paste use it.
class SessionClipboard {
  public:
    virtual ~SessionClipboard() = default;

    /// The image on the clipboard: a bitmap, else the first local file copied in a file
    /// manager that decodes as an image. An invalid view when there is none, with `tooLarge`
    /// when the one there is too large to hold.
    virtual HeldPixels Image() = 0;
    /// Puts the session's `kind` image (`pixels`, as the session shows it) on the clipboard,
    /// opaque.
    virtual void PutImage(ImageKind kind, const PixelView& pixels) = 0;
};

}  // namespace halvorn
