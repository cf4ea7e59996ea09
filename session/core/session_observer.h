#pragma once

#include <string>

namespace halvorn {

/// What one operation changed in a session, for the view that shows it to follow. The fields
/// say what changed, not what to redraw; several are usually set together.
struct SessionChanges {
    /// A new working image (an open or a paste): the image slots start over and the views show the
    /// original and the grayscale.
    bool newImage = false;
    /// The layout state and everything with it were replaced (a session load, a clone).
    bool layout = false;
    /// The session's images changed: the views take them, the slots follow the previews.
    bool images = false;
    /// With `images`: the original as shown changed too (a new image, a polarity change).
    bool original = false;
    /// The histogram of the base grey changed.
    bool histogram = false;
    /// The working record was replaced as a whole: the parameter panel reloads from it.
    bool parameters = false;
    /// The photograph's facts (size, resolution, path).
    bool facts = false;
    /// The machine or the material.
    bool choice = false;
    /// The session's title (it was saved under, or loaded from, a session file).
    bool title = false;
    /// What the frame enables its commands from (SessionState).
    bool state = false;
    /// The views fit the image anew.
    bool fit = false;
    /// Only what the report page shows (the comments).
    bool page = false;
    /// The quality readout of the images came (it is worked out after Final Process).
    bool readout = false;
    /// The job estimate of the G-code (the information panel and the report show it): a final
    /// process, another machine, or the machine's G-code settings changed.
    bool estimate = false;

    bool operator==(const SessionChanges&) const = default;
};

/// How long work is shown while an operation runs.
enum class WaitKind {
    Cursor,       ///< the wait cursor alone (an image save)
    WithProgress  ///< the wait cursor and the progress bar, at 10 to begin with
};

/// Something the status bar says once an operation is over.
struct SessionNotice {
    int text = 0;          ///< a text by number; "%s" in it stands for `argument`
    std::string argument;  ///< a file name

    bool operator==(const SessionNotice&) const = default;
};

/// An image made from part of the working image at a smaller scale, shown while a slider or a
/// marker is dragged and replaced by the exact previews when the gesture ends.
struct DraftImages;

/// What a session's controller tells the view that shows the session, always on the session's
/// thread. The calls of one operation come in this order: the work begins (with whether it can
/// be stopped), its progress, what may be shown before it is over (PartShown), the work ends,
/// an opened photograph is reported, the messages are told (SessionPrompts::Tell), and last the
/// changes are reported (or the close requested, or a photograph reported gone) and the notice
/// given. Operations run one after another; each report comes once the session is consistent
/// again.
class SessionObserver {
  public:
    virtual ~SessionObserver() = default;

    virtual void WorkBegins(WaitKind kind) = 0;
    /// Whether the running work can be stopped now (SessionController::Stop); after
    /// WorkBegins, and again when that changes.
    virtual void WorkStoppable(bool /*stoppable*/) {}
    /// A percentage the session reports while it works; never lower than the one before
    /// within one piece of work.
    virtual void WorkProgress(int percent) = 0;
    /// Part of an operation's changes is in the session already (a new photograph before its
    /// previews, the adjusted grey before the engraving): the view may show it now. The
    /// operation's SessionChanged follows.
    virtual void PartShown(const SessionChanges& /*changes*/) {}
    virtual void WorkEnds(WaitKind kind) = 0;
    /// The operation changed the session.
    virtual void SessionChanged(const SessionChanges& changes) = 0;
    /// A photograph was opened from `path` (absolute): for the recent files.
    virtual void ImageOpened(const std::string& path) = 0;
    /// A photograph asked for at `path` (absolute) is not there: the recent files drop it.
    /// Reported after the message that says so; nothing in the session changed.
    virtual void PhotographGone(const std::string& path) = 0;
    /// The session cannot go on and its window must close (a failed session load, an image
    /// too large to hold). Nothing else is reported for that operation.
    virtual void CloseRequested() = 0;
    /// The user switched the resolution warning off; both settings copies have it off.
    virtual void ResolutionWarningTurnedOff() = 0;
    /// What the user may want to hear when an operation is over ("Final Process" done, an
    /// image saved, work stopped).
    virtual void Notice(const SessionNotice& /*notice*/) {}
    /// A draft of the previews while a slider or a marker is dragged (see DraftImages).
    virtual void DraftShown(const DraftImages& /*draft*/) {}
    /// The machine's G-code settings were written to the data folder: the other sessions of
    /// the same machine read them anew.
    virtual void GcodeSettingsStored() {}
};

}  // namespace halvorn
