#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/process_parameters.h"
#include "session/core/image_keeper.h"
#include "session/core/session.h"

namespace halvorn {

/// A session's state as its history keeps it: the moment and, when it has an image, that
/// image's version as kept.
struct SessionSnapshot {
    SessionMoment moment;
    std::shared_ptr<const KeptImage> image;
};

/// One change a person made to a session: its name (a text number, "Edge Strength") and the
/// session before and after it.
struct SessionStep {
    int name = 0;
    SessionSnapshot before;
    SessionSnapshot after;
};

/// Where a session's operations leave their steps (the window keeps them on its undo stack).
class SessionSteps {
  public:
    virtual ~SessionSteps() = default;
    /// A change was made: `step` took the session from step.before to step.after.
    virtual void StepDone(SessionStep step) = 0;
    /// The session was replaced as a whole (a session file loaded, a clone): no step before
    /// applies to it any more.
    virtual void StepsForgotten() = 0;
};

/// Takes snapshots of one session and puts it back to them. The image of each version is
/// kept once, however many snapshots share it, through an ImageKeeper with the memory budget.
class SessionHistory {
  public:
    /// Deflated image versions kept in memory per session; older ones go to files.
    static constexpr std::size_t kMemoryBudget = std::size_t{256} << 20;
    /// Steps a session keeps; the oldest go first.
    static constexpr int kStepLimit = 100;

    /// Files of versions over the budget are named after the session's engraved file.
    explicit SessionHistory(const Session& session, std::size_t memoryBudget = kMemoryBudget);

    /// The session as it is now. Keeps its image when this version is not kept yet.
    SessionSnapshot Capture(const Session& session);
    /// Puts `session` back to `snapshot` (Session::ReturnTo) with the snapshot's image, and
    /// remembers that image as the session's own. False when that image is lost: the session
    /// is then left as it was. The previews are for the caller to regenerate.
    bool Restore(Session& session, const SessionSnapshot& snapshot);

    /// Whether the session's image version `version` is kept already (Capture keeps it
    /// otherwise).
    bool Holds(std::uint64_t version) const { return current_ && current_->Version() == version; }
    /// Takes the session's present image as ImageKeeper::Pack made it elsewhere, so that the
    /// next Capture does not deflate it.
    void TakePacked(std::shared_ptr<KeptImage> image);

    const ImageKeeper& Keeper() const { return keeper_; }

  private:
    ImageKeeper keeper_;
    /// The kept form of the session's present image version, once kept.
    std::shared_ptr<const KeptImage> current_;
};

/// Text numbers of the steps' names and of the history's commands and message.
namespace step_texts {
inline constexpr int kEditMenu = 41216;
inline constexpr int kUndo = 41217;
inline constexpr int kRedo = 41218;
inline constexpr int kUndoNamed = 41219;  ///< "Undo %s"
inline constexpr int kRedoNamed = 41220;  ///< "Redo %s"
inline constexpr int kToneLevels = 41221;
inline constexpr int kMachineDpi = 41237;
inline constexpr int kParameters = 41238;  ///< several parameters at once
inline constexpr int kSelectMaterial = 41239;
inline constexpr int kSelectMachine = 41240;
inline constexpr int kImportParameters = 41241;
inline constexpr int kResizeImage = 41242;
inline constexpr int kRemoveBackground = 41243;
inline constexpr int kPasteImage = 41244;
inline constexpr int kOpenImage = 41245;
inline constexpr int kComments = 41246;
/// A step's earlier image could not be kept; the history is cleared.
inline constexpr int kImageLost = 41247;
}  // namespace step_texts

/// The name of a change of the processing record from `before` to `after`, as the panel makes
/// it: the one control whose field changed (the tone levels count as one, the histogram's
/// three markers), else kParameters for several or for fields the panel does not show.
int ParameterStepName(const ProcessParameters& before, const ProcessParameters& after);

}  // namespace halvorn
