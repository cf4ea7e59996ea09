#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

#include "documents/app_settings.h"
#include "session/core/command_id.h"
#include "session/core/session.h"
#include "session/window/session_state.h"

namespace halvorn {

/// The window of one session inside the frame's MDI area: a thin view over a `Session`.
/// The frame creates it, forwards the session commands to the active one with RunCommand and
/// listens to its signals; everything else between them is a direct call.
class SessionWindow : public QWidget {
    Q_OBJECT

  public:
    /// `settings` is copied into both of the session's settings copies; `appFolder` ends in "/".
    SessionWindow(const AppSettings& settings, std::string appFolder, int number,
                  QWidget* parent = nullptr);
    ~SessionWindow() override;

    Session& GetSession() { return *session_; }
    const Session& GetSession() const { return *session_; }
    int Number() const { return number_; }

    /// The state the frame enables and checks its commands from.
    SessionState State() const;

    /// Whether the frame forwards `command` to the active session.
    static bool IsSessionCommand(CommandId command);
    /// Carries out a forwarded session command; commands it does not know are ignored.
    void RunCommand(CommandId command);

    /// Opens a photograph in fresh mode and reports it for the recent files.
    void OpenImage(const QString& path);
    /// Loads a session file into this session (a failed load closes the window).
    void OpenSession(const QString& path);
    /// Becomes a copy of `source`.
    void CloneFrom(const SessionWindow& source);
    /// The preferences changed: takes over showDpiMismatch and neverMirror.
    void ApplySettingsChange(const AppSettings& frameSettings);
    /// The user-interface language changed: reload every text.
    void RetranslateUi();
    /// The window became the active session.
    void Activated();

  signals:
    /// The state changed (after a toggle, an open, a load, a clone, an activation).
    void stateChanged(const halvorn::SessionState& state);
    /// A photograph was opened from `path`.
    void recentFileAdded(const QString& path);
    /// "Clone this Session".
    void cloneRequested(halvorn::SessionWindow* source);
    /// The user switched the resolution warning off.
    void dpiWarningTurnedOff();
    /// A session file was dropped on this window; the frame opens it.
    void sessionFileDropped(const QString& path);
    /// The session must close (a failed session load, an image too large to open).
    void closeRequested();

  private:
    void ReportState();

    std::unique_ptr<Session> session_;
    int number_ = 0;
};

}  // namespace halvorn
