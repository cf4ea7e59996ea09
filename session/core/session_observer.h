#pragma once

#include <string>

namespace halvorn {

/// What one operation changed in a session, for the view that shows it to follow. The fields
/// say what changed, not what to redraw; several are usually set together.
struct SessionChanges {
    /// A new working image (an open or a paste, also one that could not be decoded): the
    /// image slots start over and the views show the original and the grayscale.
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

/// How long work is shown while an operation runs on the interface thread.
enum class WaitKind {
    Cursor,       ///< the wait cursor alone (an image save)
    WithProgress  ///< the wait cursor and the progress bar, at 10 to begin with
};

/// What a session's controller tells the view that shows the session. Every call comes while
/// an operation of the controller runs, in this order: the work begins and ends, an opened
/// photograph is reported, the messages are told (SessionPrompts::Tell), and last the changes
/// are reported (or the close requested, or a photograph reported gone).
class SessionObserver {
  public:
    virtual ~SessionObserver() = default;

    virtual void WorkBegins(WaitKind kind) = 0;
    /// A percentage the session reports while it works.
    virtual void WorkProgress(int percent) = 0;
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
    /// The machine's G-code settings were written to the data folder: the other sessions of
    /// the same machine read them anew.
    virtual void GcodeSettingsStored() {}
};

}  // namespace halvorn
