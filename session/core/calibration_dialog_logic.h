#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "calibration/calibrated_material.h"
#include "calibration/calibration.h"
#include "session/core/side_work.h"

namespace halvorn {

/// What "Calibrate Material from Photo..." starts from.
struct CalibrationStart {
    /// The session's material: the photos are read against it unless the card's own material
    /// is among the user's materials.
    BaseMaterial current;
    /// The libraries (the card's material is looked up in the user's; the names of the
    /// application's cannot be taken) and the data folder. `replace` is not used here.
    MaterialDestination to;
    std::string folder;  ///< where the file dialogs start
};

/// What the dialog hands back on OK: everything SaveCalibratedMaterial needs.
struct CalibrationResult {
    CardLayout layout;
    BaseMaterial base;
    CalibrationOutcome outcome;
    std::string name;
    std::string type;  ///< the type asked for, else the base material's
};

/// One photo of the dialog's list.
struct CalibrationPhoto {
    std::string path;
    std::optional<float> power;  ///< the power it was burned at; nothing: the layout's
    /// What finding and measuring it gave; nothing until it was tried (no layout yet, or work
    /// under way).
    std::optional<PhotoOutcome> outcome;
    BgrImage preview;           ///< the photo reduced for showing; empty until it was read
    double previewScale = 1.0;  ///< preview pixels per photo pixel

    bool Measured() const { return outcome && outcome->failure == PhotoFailure::None; }
};

/// What the dialog's work is doing.
enum class CalibrationActivity { Idle, Reading, Fitting };

/// The photo reduced (area average) so that its longer side is at most `longest` pixels; the
/// scale (reduced pixels per photo pixel) in `scale`. A photo small enough is kept whole.
BgrImage ReducedPhoto(const BgrImage& photo, int longest, double* scale);

/// The calibration dialog's logic without widgets. Every change of the inputs starts the work
/// it needs on a worker (reading the layout and engraving its card again, finding and
/// measuring the photos not yet measured, starting over when a measured photo went or the
/// surface choice changed); "Fit Material" fits the material to the photos measured. Work runs
/// one piece at a time, its results taken on the interface thread; a change made while a piece
/// runs is taken up when it ends, results that no longer fit the inputs are dropped. Without a
/// `post` the work runs at once, inside the call that needs it.
class CalibrationDialogLogic {
  public:
    explicit CalibrationDialogLogic(CalibrationStart start, SideWork::Post post = {});
    /// Stops the work under way and waits for it.
    ~CalibrationDialogLogic();
    CalibrationDialogLogic(const CalibrationDialogLogic&) = delete;
    CalibrationDialogLogic& operator=(const CalibrationDialogLogic&) = delete;

    /// Called on the interface thread after the work changed anything the dialog shows.
    void OnChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // --- Inputs -------------------------------------------------------------------------------
    void SetLayoutPath(const std::string& path);
    /// False when the list holds the photo with that power already.
    bool AddPhoto(const std::string& path, std::optional<float> power = std::nullopt);
    void RemovePhoto(int index);
    void SetPhotoPower(int index, std::optional<float> power);
    void SetSurfaceFromCard(bool on);
    void SetName(std::string name) { name_ = std::move(name); }
    void SetType(std::string type) { type_ = std::move(type); }
    /// "Fit Material": with a layout and a measured photo.
    void Fit();
    /// Asks the work under way to stop: a fit then gives nothing; photos not yet read stay to
    /// be read with the next change.
    void Stop();

    // --- What the dialog shows -------------------------------------------------------------------
    const std::string& LayoutPath() const { return layoutPath_; }
    const std::optional<CardLayout>& Layout() const { return layout_; }
    /// Why the layout gives no card (unreadable, engraves nothing); empty otherwise.
    const std::string& LayoutProblem() const { return layoutProblem_; }
    /// The card made again from the layout is not the one it describes.
    bool CardDiffers() const { return cardDiffers_; }
    /// The material the photos are read against.
    const BaseMaterial& Base() const { return base_; }
    const std::vector<CalibrationPhoto>& Photos() const { return photos_; }
    /// The state of photo `index` in words: what went wrong, the markers found, or that it
    /// waits.
    std::string PhotoText(int index) const;
    bool SurfaceFromCard() const { return surfaceFromCard_; }
    const std::string& Name() const { return name_; }
    /// The type as given; empty: the base material's.
    const std::string& Type() const { return type_; }

    CalibrationActivity Activity() const { return activity_; }
    int Progress() const { return progress_; }
    /// The fit of the photos measured now; nothing before a fit or after any change.
    const std::optional<CalibrationOutcome>& Outcome() const { return outcome_; }
    /// The last fit was stopped.
    bool FitStopped() const { return fitStopped_; }
    bool CanFit() const;
    /// Why OK cannot be taken yet (no layout, no fit, no name, a name that cannot be used);
    /// empty when it can.
    std::string AcceptProblem() const;
    /// The calibration to save, when AcceptProblem is empty.
    std::optional<CalibrationResult> Result() const;

    struct Worker;
    struct SyncResult;

  private:
    /// Starts the piece that brings the worker to the inputs (and fits when asked); when a
    /// piece runs, it is started again when that one ends.
    void Sync(bool fit);
    void Take(SyncResult result);
    void InputsChanged();
    void Changed();

    CalibrationStart start_;
    std::string layoutPath_;
    std::optional<CardLayout> layout_;
    std::string layoutProblem_;
    bool cardDiffers_ = false;
    BaseMaterial base_;
    std::vector<CalibrationPhoto> photos_;
    bool surfaceFromCard_ = false;
    std::string name_;
    std::string type_;
    std::optional<CalibrationOutcome> outcome_;
    bool fitStopped_ = false;
    CalibrationActivity activity_ = CalibrationActivity::Idle;
    int progress_ = 0;
    std::uint64_t inputs_ = 0;  ///< counts the changes of the inputs a fit depends on
    bool syncWaiting_ = false;
    bool fitWaiting_ = false;
    std::stop_source stop_;
    std::function<void()> changed_;
    std::shared_ptr<Worker> worker_;
    /// Last: gone first, so that no piece outlives what its completion reaches.
    std::unique_ptr<SideWork> work_;
};

}  // namespace halvorn
