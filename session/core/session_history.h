#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/process_parameters.h"
#include "session/core/image_keeper.h"
#include "session/core/session.h"

namespace halvorn {

/// One version of a session's working image as the snapshots of that version share it: the
/// session's own pixels (shared, no copy) while the session holds that version, deflated by
/// the history's ImageKeeper once the session has left it. So the version a session shows
/// costs the history nothing.
class HeldImage {
  public:
    std::uint64_t Version() const { return version_; }
    /// Deflated: the session has left this version.
    bool Kept() const { return kept_ != nullptr; }

  private:
    friend class SessionHistory;
    std::uint64_t version_ = 0;
    int width_ = 0;
    int height_ = 0;
    SharedBytes live_;  ///< until kept
    std::shared_ptr<const KeptImage> kept_;
};

/// A session's state as its history keeps it: the moment and, when it has an image, that
/// image's version.
struct SessionSnapshot {
    SessionMoment moment;
    std::shared_ptr<HeldImage> image;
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
/// held once, however many snapshots share it, and kept deflated through an ImageKeeper with
/// the memory budget once the session has left it (KeepLeftImages).
class SessionHistory {
  public:
    /// Deflated image versions kept in memory per session; older ones go to files.
    static constexpr std::size_t kMemoryBudget = std::size_t{256} << 20;
    /// Steps a session keeps; the oldest go first.
    static constexpr int kStepLimit = 100;

    /// Files of versions over the budget are named after the session's engraved file.
    explicit SessionHistory(const Session& session, std::size_t memoryBudget = kMemoryBudget);

    /// The session as it is now. A version of its image that it left since the last capture
    /// is to be kept from now on (LeftImages).
    SessionSnapshot Capture(const Session& session);
    /// Puts `session` back to `snapshot` (Session::ReturnTo) with the snapshot's image, and
    /// remembers that image as the session's own (the one it leaves is to be kept). False when
    /// that image is lost: the session is then left as it was. The previews are for the caller
    /// to regenerate.
    bool Restore(Session& session, const SessionSnapshot& snapshot);

    /// A version the session has left, with the pixels to deflate (ImageKeeper::Pack, on any
    /// thread), for Keep.
    struct LeftImage {
        std::shared_ptr<HeldImage> image;
        SharedBytes pixels;
        int width = 0;
        int height = 0;
        std::uint64_t version = 0;
    };
    /// The versions left and not kept yet; they are the caller's to pack and Keep.
    std::vector<LeftImage> TakeLeftImages();
    /// Keeps `packed`, made of `left`'s pixels; the session's pixels of it are let go.
    void Keep(const LeftImage& left, std::shared_ptr<KeptImage> packed);
    /// Packs and keeps every version left, here and now.
    void KeepLeftImages();

    const ImageKeeper& Keeper() const { return keeper_; }

  private:
    /// The session leaves the present version: it is to be kept.
    void Leave();

    ImageKeeper keeper_;
    /// The session's present image version, once captured.
    std::shared_ptr<HeldImage> current_;
    std::vector<std::shared_ptr<HeldImage>> left_;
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
