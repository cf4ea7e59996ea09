#pragma once

#include <string>
#include <string_view>

#include "documents/message_value.h"

namespace halvorn {

/// What a session operation wants the user to be told: a text and a caption by number, and
/// a detail appended to the text (a path), or nothing.
struct SessionMessage {
    int text = 0;
    int caption = 0;
    std::string detail;
    bool warning = false;  ///< a warning rather than an error

    bool Empty() const { return text == 0; }
};

/// Outcome of a session operation. A failure may carry no message (the operation ends
/// silently, as an undecodable photograph does).
struct [[nodiscard]] SessionResult {
    bool ok = true;
    SessionMessage message;
    /// The window that shows the session must close (a failed session load, an image too
    /// large to open).
    bool closeSession = false;

    static SessionResult Success() { return {}; }
    static SessionResult Silent() { return {false, {}, false}; }
    /// `detail` (a path or a value from a file) is cut to a sensible length for the message.
    static SessionResult Error(int text, int caption, std::string_view detail = {}) {
        return {false, {text, caption, CutForMessage(detail), false}, false};
    }
    static SessionResult Warning(int text, int caption) {
        return {false, {text, caption, {}, true}, false};
    }
    explicit operator bool() const { return ok; }
};

/// Text numbers the session reports.
namespace texts {
inline constexpr int kError = 40343;
inline constexpr int kOutOfMemory = 40785;
inline constexpr int kSaveRefused = 40312;
inline constexpr int kProcessingRequired = 40313;
inline constexpr int kSaveImageFailed = 40241;
inline constexpr int kNoImageOnClipboard = 40315;
inline constexpr int kPasteError = 40316;
inline constexpr int kPastedImageName = 40571;
inline constexpr int kSessionReadFailed = 40771;
inline constexpr int kSessionWriteFailed = 40766;
inline constexpr int kParameterReadFailed = 40765;
inline constexpr int kParameterWriteFailed = 40772;
inline constexpr int kSessionTitle = 40769;
inline constexpr int kFinalProcessFailed = 40786;
/// What the status bar says once work is over: "Final Process" done, an image saved ("%s" the
/// file's name), work stopped; and that a draft is shown while a control is dragged.
inline constexpr int kFinalProcessDone = 41300;
inline constexpr int kImageSaved = 41301;
inline constexpr int kWorkStopped = 41302;
inline constexpr int kDraftShown = 41303;
/// "\n\nReason: ", put between a message's path and the system's reason for the failure.
inline constexpr int kReasonLabel = 41000;
/// The reason a device, a pipe or a folder is not written over.
inline constexpr int kNotRegularFile = 41001;
/// A photograph that cannot be opened, with its path: what is there cannot be read as an
/// image, or there is nothing there.
inline constexpr int kCannotReadImage = 41210;
inline constexpr int kNoSuchFile = 41211;
/// The caption of a failed image save has no number.
inline constexpr const char* kSaveErrorCaption = "Save Error";
}  // namespace texts

}  // namespace halvorn
