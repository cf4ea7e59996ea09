// Closing: one session, and the frame with every session after the question about unsaved
// work.
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "documents/initialise_settings.h"
#include "session/window/session_window.h"
#include "shell/dialogs/unsaved_sessions_dialog.h"
#include "shell/frame_window.h"
#include "shell/shell_text.h"

namespace halvorn {

void FrameWindow::CloseActiveSession() {
    if (QMdiSubWindow* sub = mdi_->activeSubWindow())
        sub->close();
}

void FrameWindow::CloseWithoutAsking() {
    askBeforeClosing_ = false;
    close();
}

bool FrameWindow::ConfirmQuit() {
    std::vector<std::pair<QMdiSubWindow*, SessionWindow*>> unsaved;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto* session = qobject_cast<SessionWindow*>(sub->widget());
            session && session->GetSession().HasUnsavedChanges())
            unsaved.emplace_back(sub, session);
    if (unsaved.empty())
        return true;
    if (unsaved.size() == 1) {
        mdi_->setActiveSubWindow(unsaved.front().first);
        return unsaved.front().second->ConfirmClose();
    }
    QStringList names;
    for (const auto& [sub, session] : unsaved) {
        const std::string photo =
            session->GetSession().HasImage() ? session->GetSession().ImagePath() : std::string();
        names.push_back(
            QString::fromStdString(SessionListName(sub->windowTitle().toStdString(), photo)));
    }
    switch (UnsavedSessionsDialog::Ask(names, this)) {
        case QuitAnswer::Cancel:
            return false;
        case QuitAnswer::DiscardAll:
            return true;
        case QuitAnswer::SaveAll:
            break;
    }
    // Each is saved as "Save Session" saves it (a session without a file asks for a name); a
    // save that is cancelled or fails keeps the frame open, with the sessions saved so far.
    for (const auto& [sub, session] : unsaved) {
        mdi_->setActiveSubWindow(sub);
        if (!session->Controller().SaveSession(false))
            return false;
    }
    return true;
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    // Unsaved work is asked about first (ConfirmQuit); Cancel keeps the frame open. Then every
    // session goes (each deletes its engraved file) and the temporary folder is cleaned.
    if (askBeforeClosing_ && !ConfirmQuit()) {
        event->ignore();
        return;
    }
    closing_ = true;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        delete sub;
    CleanTempFolder(settings_);
    event->accept();
}

}  // namespace halvorn
