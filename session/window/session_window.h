#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "documents/app_settings.h"
#include "session/core/command_id.h"
#include "session/core/parameter_update.h"
#include "session/core/session.h"
#include "session/core/session_controller.h"
#include "session/core/session_observer.h"
#include "session/core/session_prompts.h"
#include "session/window/session_state.h"

class QLineEdit;
class QPushButton;
class QTimer;
class QUndoStack;

namespace halvorn {

class AdviceBar;
class InfoPanel;
class LowerPanelArea;
class ParameterPanel;
class SessionCanvas;
class SessionStatusBar;

/// The window of one session inside the frame's MDI area: the views, bars, lower panels and
/// status bar over a `Session`. Its operations are the `SessionController`'s: the window calls
/// it with the user's commands, answers its questions with dialogs (SessionDialogs) and follows
/// what it reports (SessionObserver). The frame creates the window, forwards the session
/// commands to the active one with RunCommand and listens to its signals.
class SessionWindow : public QWidget, private SessionObserver, private SessionSteps {
    Q_OBJECT

  public:
    /// `settings` is copied into both of the session's settings copies; `appFolder` ends in "/".
    SessionWindow(const AppSettings& settings, std::string appFolder, int number,
                  QWidget* parent = nullptr);
    ~SessionWindow() override;

    Session& GetSession() { return *session_; }
    const Session& GetSession() const { return *session_; }
    /// The session's operations; the window's commands, panel and drops go through it.
    SessionController& Controller() { return *controller_; }
    int Number() const { return number_; }

    /// The state the frame enables and checks its commands from.
    SessionState State() const;
    /// The width at which the window shows its lower panels whole, in their natural size.
    int NaturalWidth() const;

    /// Carries out a forwarded session command; commands it does not know are ignored.
    void RunCommand(CommandId command);

    /// Opens a photograph in fresh mode and reports it for the recent files.
    void OpenImage(const QString& path);
    /// Loads a session file into this session (a failed load closes the window).
    void OpenSession(const QString& path);
    /// Becomes a copy of `source`: its settings, comments, layout and photograph, each view
    /// showing the image point at the centre of the source's view at the source's relative
    /// zoom.
    void CloneFrom(const SessionWindow& source);
    /// Before the session closes: a session with unsaved work asks whether to save it (Save
    /// saves as "Save Session" does), discard it or cancel. False: keep the session open.
    bool ConfirmClose();
    /// The preferences changed: takes over showDpiMismatch, neverMirror and the units, which
    /// the information panel and the report page show at once.
    void ApplySettingsChange(const AppSettings& frameSettings);
    /// The user-interface language changed: reload every text.
    void RetranslateUi();
    /// The window became the active session.
    void Activated();

    /// "Undo" and "Redo": the step before or after, through the session's history (one step
    /// per change the user made; see SessionController::SetSteps).
    void Undo();
    void Redo();
    /// Puts the session back to a step's state (the undo stack's commands call it); a state
    /// that cannot come back clears the history.
    void RestoreStep(const SessionSnapshot& snapshot);
    QUndoStack* UndoStack() const { return undoStack_; }

    /// A change from the parameter panel: applied to the working parameters, then the previews
    /// are regenerated.
    void ApplyParameterUpdate(const ParameterUpdate& update);
    /// A material chosen in the material dialog: its defaults are applied and committed, the
    /// base grey rebuilt and the previews regenerated.
    void SelectMaterial(const MaterialRecord& material);
    /// A machine chosen in the machine dialog: the machine resolution follows the model, and
    /// the settings are committed.
    void SelectMachine(const std::string& make, const MachineModel& model);
    /// The machine's G-code settings are read again (another session or a dialog wrote them);
    /// the job estimate follows when they changed.
    void ReloadGcodeSettings();

    // The parts the frame and the tests look at.
    SessionCanvas* Canvas() const { return canvas_; }
    /// The parameter panel of interactive mode, built with the window and wired to its session.
    ParameterPanel* Panel() const { return parameterPanel_; }
    InfoPanel* InformationPanel() const { return infoPanel_; }
    /// The engraving advice above the views.
    AdviceBar* Advice() const { return adviceBar_; }
    SessionStatusBar* StatusBar() const { return statusBar_; }
    QLineEdit* ZoomEdit(int view) const { return view == 0 ? leftZoomEdit_ : rightZoomEdit_; }
    QPushButton* CommentsButton() const { return commentsButton_; }
    /// The lower panel shown now (the information or the parameter panel), or none.
    QWidget* VisibleLowerPanel() const;
    /// No operation of the session runs or waits, and its end is shown.
    bool Idle() const { return controller_->Idle() && !working_; }

  signals:
    /// The state changed (after a toggle, an open, a load, a clone, an activation).
    void stateChanged(const halvorn::SessionState& state);
    /// A photograph was opened from `path`.
    void recentFileAdded(const QString& path);
    /// A photograph asked for at `path` is not there (after the message that said so).
    void recentFileGone(const QString& path);
    /// "Clone this Session".
    void cloneRequested(halvorn::SessionWindow* source);
    /// The user switched the resolution warning off.
    void dpiWarningTurnedOff();
    /// This session wrote its machine's G-code settings (an export with changed settings).
    void gcodeSettingsStored();
    /// A session file was dropped on this window; the frame opens it.
    void sessionFileDropped(const QString& path);
    /// The session must close (a failed session load, an image too large to open).
    void closeRequested();
    /// The working settings were replaced as a whole (a parameter import, a session load, a
    /// clone): the parameter panel reloads itself from them.
    void parametersReloaded(const halvorn::AppSettings& working);
    /// The base grey changed (an open, a load, a clone, a polarity change): the histogram
    /// with transparent pixels taken out, for the parameter panel's histogram control.
    void histogramChanged(const halvorn::Histogram& corrected);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What the controller reports (SessionObserver).
    void WorkBegins(WaitKind kind) override;
    void WorkStoppable(bool stoppable) override;
    void WorkProgress(int percent) override;
    void PartShown(const SessionChanges& changes) override;
    void WorkEnds(WaitKind kind) override;
    void SessionChanged(const SessionChanges& changes) override;
    void ImageOpened(const std::string& path) override;
    void PhotographGone(const std::string& path) override;
    void CloseRequested() override;
    void ResolutionWarningTurnedOff() override;
    void Notice(const SessionNotice& notice) override;
    void DraftShown(const DraftImages& draft) override;

    /// A slider or a marker on its way: a draft of what the views show of the previews.
    void PreviewDraft(const ParameterUpdate& update);

    /// The part of SessionChanged that PartShown shares.
    void FollowChanges(const SessionChanges& changes);
    /// Escape and the status bar's Cancel, and the idle timer.
    void BuildWorkControls();
    /// The first part of the status bar: busy while work is shown, else the notice of the last
    /// operation, or "Ready".
    void RefreshWorkText();
    /// Shows the end of work, unless other work began meanwhile.
    void ShowWorkOver();
    void GcodeSettingsStored() override;
    // The steps it leaves (SessionSteps), kept on the undo stack.
    void StepDone(SessionStep step) override;
    void StepsForgotten() override;

    void BuildHistory();
    /// "HV Session 1": the title before there is a session file.
    static QString UntitledTitle(int number);
    void FillHistoryState(SessionState& state) const;
    /// The title, with a mark while closing would lose work.
    void ShowTitle();

    void ReportState();
    void BuildControls();
    void BuildParameterPanel();
    /// The bars' image slots and the information panel after an operation.
    void FollowBars(const SessionChanges& changes);
    void FollowInfoPanel(const SessionChanges& changes);
    /// The bars' image slots as the session's images stand.
    void EnableBarsForSession();
    /// The information panel's image fields, or its machine fields without an image.
    void RefillInfoPanel();
    void SetTexts();
    void RefreshStatusTexts();
    /// Takes the images (those that changed), the layout state and the bars from the session
    /// after an operation.
    void FollowSession();
    /// Hands the corrected histogram on (histogramChanged), when there is an image.
    void HandOverHistogram();
    /// The lower panel of the mode: the parameter panel in interactive mode, else the
    /// information panel.
    QWidget* ShownLowerPanel() const;
    void ApplyLowerPanel();
    void PlaceChildControls();
    void RefreshZoomEdits();
    void ApplyZoomEdit(int view);
    void OnSlotClicked(bool rightBar, int slot);
    void ShowImage(bool rightBar, ImageKind kind);
    void ZoomToFit();
    void ToggleSplit();
    void ToggleSync();
    void ToggleDisplayInfo();
    /// In Display Info mode: the page of the session as it is now, for the canvas.
    void RefreshReportPage();
    /// The advice bar and the information panel's engraving field for the session as it is
    /// now (after every operation: the image, the machine or a resolution may have changed).
    void FollowAdvice();
    /// The information panel's readout, and the report page when the readout came.
    void FollowReadout(const SessionChanges& changes);

    std::unique_ptr<Session> session_;
    int number_ = 0;
    bool savedLowerPanelVisible_ = true;
    bool wasMaximized_ = false;
    QSize maximizedSize_;

    AdviceBar* adviceBar_ = nullptr;
    SessionCanvas* canvas_ = nullptr;
    LowerPanelArea* lowerArea_ = nullptr;
    InfoPanel* infoPanel_ = nullptr;
    ParameterPanel* parameterPanel_ = nullptr;
    /// ConfirmClose said yes: the close that follows at once does not ask again.
    bool closeConfirmed_ = false;
    SessionStatusBar* statusBar_ = nullptr;
    QPushButton* commentsButton_ = nullptr;
    QLineEdit* leftZoomEdit_ = nullptr;
    QLineEdit* rightZoomEdit_ = nullptr;

    /// Work shown in the status bar and the cursor now; its end is shown once no other work
    /// follows at once, so that the progress of one operation never starts over.
    bool working_ = false;
    bool endPending_ = false;
    std::optional<SessionNotice> notice_;
    /// What the running operation has shown before it was over (PartShown).
    std::optional<SessionChanges> partShown_;
    /// Starts when the session falls idle; when it runs out, the buffers kept for the next
    /// regeneration go.
    QTimer* idleTimer_ = nullptr;

    std::unique_ptr<SessionPrompts> dialogs_;
    std::unique_ptr<SessionClipboard> clipboard_;
    std::unique_ptr<SessionController> controller_;
    QUndoStack* undoStack_ = nullptr;
};

}  // namespace halvorn
