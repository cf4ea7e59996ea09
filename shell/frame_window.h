#pragma once

#include <QMainWindow>

#include <map>
#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "session/core/command_id.h"
#include "session/window/session_state.h"
#include "shell/command_table.h"

class QAction;
class QActionGroup;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace halvorn {

class ButtonBar;
class SessionWindow;

/// A warning the frame shows once it is up: something at start-up went wrong that the user
/// can mend (a damaged preferences file, a missing language library).
struct StartWarning {
    QString caption;
    QString text;
};

/// The frame window: menu bar, toolbar and button bar over an MDI area of sessions. It owns
/// the live settings of the run, routes every command either to itself or to the active
/// session, and enables and checks its commands from the active session's state.
class FrameWindow : public QMainWindow {
    Q_OBJECT

  public:
    /// `settings` are the settings after start-up; `appFolder` ends in "/". Builds the menus,
    /// toolbar and button bar and the first empty session.
    FrameWindow(AppSettings settings, std::string appFolder, QWidget* parent = nullptr);

    /// Closes the frame and every session without asking about unsaved work (termination
    /// signals).
    void CloseWithoutAsking();
    ~FrameWindow() override;

    const AppSettings& Settings() const { return settings_; }

    /// The one action of `id`, shared by its menu item, toolbar button and button-bar button.
    QAction* Action(CommandId id) const;
    /// The top-level menus in order (File, Edit, Session, Window, Help).
    const std::vector<QMenu*>& Menus() const { return menus_; }
    /// The top-level menu `menu`.
    QMenu* MenuOf(TopMenu menu) const;
    /// The Window menu's entries of the open sessions, as last built (RebuildWindowList).
    QList<QAction*> WindowListActions() const;
    QMenu* RecentFilesMenu() const { return recentMenu_; }
    QToolBar* ToolBar() const { return toolBar_; }
    ButtonBar* Buttons() const { return buttonBar_; }
    QMdiArea* MdiArea() const { return mdi_; }

    /// The width at which the frame shows a maximised session whole, lower panels included.
    int WidthForSessions() const;

    /// The active session; null when there is none.
    SessionWindow* ActiveSession() const;
    std::vector<SessionWindow*> Sessions() const;
    /// The number the next session gets.
    int NextSessionNumber() const { return nextNumber_; }

    /// Carries out a command of the table: the frame's own, or forwarded to the active session.
    void RunCommand(CommandId id);

    /// Creates a session from `settings` (the frame's when null), maximised and active.
    SessionWindow* NewSession(const AppSettings* settings = nullptr);

    /// A file named on the command line or handed over by a later start: a new session opens it
    /// (a session file when IsSessionFilePath, else a photograph).
    void OpenInNewSession(const QString& path);
    /// A file dropped on the frame: a session file opens in a new session; a photograph opens
    /// in the active session, or in a new one when there is none.
    void OpenDropped(const QString& path);
    /// Opens recent-files entry `index` as a photograph; nothing when the list is shorter.
    void OpenRecent(int index);
    /// Puts `path` at the head of the recent-files list, saves the preferences, rebuilds the
    /// sub-menu.
    void AddRecent(const QString& path);

    /// Switches to the language with this number; on a failed load shows the error box.
    void SwitchLanguage(int number);
    /// Re-applies every text of the frame and tells the sessions.
    void RetranslateUi();

    /// Restores and raises the frame (a file was handed over).
    void BringToFront();

    /// Shows each warning in a message box owned by the frame, in order, once the event loop
    /// runs (so that a termination signal can end them in order too).
    void ShowStartWarnings(std::vector<StartWarning> warnings);

    /// Re-reads the active session's state into the commands' looks.
    void UpdateCommandLooks();

    /// The Window menu's list of the open sessions, in the order they were opened, the active
    /// one checked ("&1 HV Session 2 (boats.jpg)"); choosing an entry activates that session.
    /// Built whenever the menu opens.
    void RebuildWindowList();

  protected:
    /// Status tips of the menus (the recent files' full paths) show in the active session's
    /// status bar; the frame has none of its own.
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    /// The frame's own commands, and those it carries out for the active session.
    void RunFrameCommand(CommandId id);
    void RunForSession(CommandId id);
    void CreateActions();
    void CreateMenus();
    void CreateBars();
    void ApplyMenuTexts();
    void ApplyButtonTexts();
    void RebuildRecentMenu();
    QString SessionTitle(int number) const;
    void SessionsChanged();
    void OpenSessionDialog();
    void OpenIntroVideo();
    /// "Intro to Halvorn..." shows only while its video is in the application folder.
    void UpdateHelpMenu();
    /// "Getting Started": the guide's page of the current language (else the English one) in
    /// the system's web browser; a message when it is missing or cannot be opened.
    void OpenGettingStarted();
    /// "Close Session": closes the active session as its close box does.
    void CloseActiveSession();
    /// Before the frame closes: one session with unsaved work asks on its own; several are
    /// listed in one question (Save All, Discard All, Cancel). False: keep the frame open.
    bool ConfirmQuit();
    void ShowStatusTip(const QString& tip);
    void ShowAbout();
    void SelectLanguage();
    /// "System Preferences...": on OK the preferences are written and every session follows.
    void SystemPreferences();
    /// Every session but `except` reads its machine's G-code settings again.
    void ReloadGcodeSettings(const SessionWindow* except = nullptr);
    /// "Select Material..." and "Select Machine..." of the active session: the dialog works on
    /// a copy of the session's working settings, and the session takes the choice on OK.
    void SelectSessionMaterial(SessionWindow& session);
    void SelectSessionMachine(SessionWindow& session);
    void Tile(bool horizontal);
    /// "Cascade": every session at two thirds of the area, one title bar apart, the active
    /// one in front (CascadeRectangles).
    void Cascade();
    void CloneSession(SessionWindow* source);
    void DpiWarningTurnedOff();
    QMdiSubWindow* SubWindowOf(const SessionWindow* session) const;

    AppSettings settings_;
    std::string appFolder_;
    int nextNumber_ = 1;
    std::map<CommandId, QAction*> actions_;
    std::vector<QMenu*> menus_;
    QMenu* recentMenu_ = nullptr;
    QAction* windowListSeparator_ = nullptr;
    QActionGroup* windowList_ = nullptr;
    /// The active session's status text that a status tip covers, while it does.
    QString coveredStatus_;
    QString shownTip_;
    QToolBar* toolBar_ = nullptr;
    QToolBar* buttonBarHolder_ = nullptr;
    ButtonBar* buttonBar_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    bool closing_ = false;
    bool askBeforeClosing_ = true;
};

}  // namespace halvorn
