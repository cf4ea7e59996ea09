// The session window's history: each step its controller leaves goes on the window's undo
// stack; Undo and Redo put the session back through the controller, and the title marks
// work that closing would lose.
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

#include "session/window/session_window.h"
#include "session/window/text_format.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

/// One step of the session on the undo stack. The controller has already made the change
/// when the step is pushed, so its first redo does nothing.
class StepCommand : public QUndoCommand {
  public:
    StepCommand(SessionWindow& window, SessionStep step) : window_(window), step_(std::move(step)) {
        setText(UiText(step_.name));
    }
    int Name() const { return step_.name; }

    void undo() override { window_.RestoreStep(step_.before); }
    void redo() override {
        if (done_)
            window_.RestoreStep(step_.after);
        done_ = true;
    }

  private:
    SessionWindow& window_;
    SessionStep step_;
    bool done_ = false;
};

/// "Undo %s" with the name of `command`, or `plain` without one.
std::string CommandText(const QUndoCommand* command, int named, int plain) {
    const auto* step = dynamic_cast<const StepCommand*>(command);
    if (!step)
        return UiText(plain).toStdString();
    return FormatText(UiText(named).toStdString(), {UiText(step->Name()).toStdString()});
}

}  // namespace

void SessionWindow::BuildHistory() {
    undoStack_ = new QUndoStack(this);
    undoStack_->setUndoLimit(SessionHistory::kStepLimit);
    connect(undoStack_, &QUndoStack::indexChanged, this, [this] {
        ShowTitle();
        ReportState();
    });
    SessionSteps& steps = *this;
    controller_->SetSteps(&steps);
}

void SessionWindow::StepDone(SessionStep step) {
    undoStack_->push(new StepCommand(*this, std::move(step)));
}

void SessionWindow::StepsForgotten() {
    undoStack_->clear();
}

void SessionWindow::RestoreStep(const SessionSnapshot& snapshot) {
    if (controller_->Restore(snapshot))
        return;
    // The step cannot come back: the history goes, once the stack has finished this call.
    QTimer::singleShot(0, undoStack_, &QUndoStack::clear);
}

void SessionWindow::Undo() {
    if (undoStack_->canUndo())
        undoStack_->undo();
}

void SessionWindow::Redo() {
    if (undoStack_->canRedo())
        undoStack_->redo();
}

void SessionWindow::FillHistoryState(SessionState& state) const {
    const int index = undoStack_->index();
    // While an operation other than a regeneration runs, a step waits for it: the commands
    // are off until it is over.
    const bool now = controller_->CanRestoreNow();
    state.canUndo = undoStack_->canUndo() && now;
    state.canRedo = undoStack_->canRedo() && now;
    state.undoText = CommandText(state.canUndo ? undoStack_->command(index - 1) : nullptr,
                                 step_texts::kUndoNamed, step_texts::kUndo);
    state.redoText = CommandText(state.canRedo ? undoStack_->command(index) : nullptr,
                                 step_texts::kRedoNamed, step_texts::kRedo);
}

void SessionWindow::ShowTitle() {
    // A mark after the title while closing would lose work.
    const QString title = QString::fromStdString(controller_->Title());
    setWindowTitle(session_->HasUnsavedChanges() ? title + QStringLiteral(" *") : title);
}

}  // namespace halvorn
