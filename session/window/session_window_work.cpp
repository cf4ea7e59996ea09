// How the session window shows its session's work: the progress in the status bar, the busy
// cursor, Cancel and Escape, what is shown before an operation is over, and the notice at its
// end.
#include <QShortcut>
#include <QTimer>

#include "session/window/parameter_panel.h"
#include "session/window/session_canvas.h"
#include "session/window/session_status_bar.h"
#include "session/window/session_window.h"
#include "session/window/text_format.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr int kTextReady = 40311;
constexpr int kTextBusy = 40310;
/// After this long without work the buffers kept for the next regeneration go.
constexpr int kIdleReleaseMs = 4000;

}  // namespace

void SessionWindow::BuildWorkControls() {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { controller_->Stop(); });
    connect(statusBar_, &SessionStatusBar::stopRequested, this, [this] { controller_->Stop(); });
    idleTimer_ = new QTimer(this);
    idleTimer_->setSingleShot(true);
    idleTimer_->setInterval(kIdleReleaseMs);
    connect(idleTimer_, &QTimer::timeout, this, [this] { controller_->ReleaseSpareMemory(); });
}

void SessionWindow::WorkBegins(WaitKind kind) {
    idleTimer_->stop();
    if (!working_)
        partShown_.reset();
    endPending_ = false;
    notice_.reset();
    if (!working_) {
        working_ = true;
        // The user may go on working meanwhile: the busy cursor, on this window only.
        setCursor(Qt::BusyCursor);
        statusBar_->ResetProgress();
        ReportState();
    }
    // The session's progress reports move the bar; it starts at 10 and only rises.
    if (kind == WaitKind::WithProgress)
        statusBar_->ShowProgress(10, UiText(kTextBusy));
}

void SessionWindow::WorkStoppable(bool stoppable) {
    statusBar_->SetStoppable(stoppable);
}

void SessionWindow::WorkProgress(int percent) {
    if (working_)
        statusBar_->ShowProgress(percent, UiText(kTextBusy));
}

void SessionWindow::PartShown(const SessionChanges& changes) {
    // A new picture ends every draft; a new adjusted grey, the grey one.
    if (changes.newImage || changes.original)
        canvas_->ClearDraft();
    else if (changes.images)
        canvas_->ClearDraft(ImageKind::Grayscale);
    FollowChanges(changes);
    if (!partShown_)
        partShown_ = SessionChanges{};
    SessionChanges& shown = *partShown_;
    for (auto [field, now] : {std::pair{&shown.newImage, changes.newImage},
                              {&shown.histogram, changes.histogram},
                              {&shown.parameters, changes.parameters},
                              {&shown.facts, changes.facts},
                              {&shown.state, changes.state},
                              {&shown.fit, changes.fit}}) {
        *field = *field || now;
    }
}

void SessionWindow::WorkEnds(WaitKind) {
    statusBar_->SetStoppable(false);
    // An operation's previews, or the next operation, often begin at once: the end shows only
    // when nothing did.
    endPending_ = true;
    QTimer::singleShot(0, this, [this] { ShowWorkOver(); });
}

void SessionWindow::ShowWorkOver() {
    if (!endPending_)
        return;
    endPending_ = false;
    working_ = false;
    unsetCursor();
    statusBar_->HideProgress();
    RefreshWorkText();
    ReportState();
    if (controller_->Idle())
        idleTimer_->start();
}

void SessionWindow::Notice(const SessionNotice& notice) {
    notice_ = notice;
    if (!working_ || endPending_)
        RefreshWorkText();
}

void SessionWindow::DraftShown(const DraftImages& draft) {
    canvas_->SetDraft(draft);
    RefreshWorkText();
}

void SessionWindow::PreviewDraft(const ParameterUpdate& update) {
    const ViewGeometry& geometry = canvas_->Geometry();
    const SessionViewState& view = session_->View();
    if (!session_->HasImage() || view.displayInfo)
        return;
    // The parts of the previews the views show now; the original does not follow the panel.
    std::vector<ViewedPart> parts;
    for (ViewSide side : {ViewSide::Left, ViewSide::Right}) {
        const ImageKind kind = side == ViewSide::Left ? view.leftImage : view.rightImage;
        const ViewRect& r = geometry.Rect(side);
        const ViewZoom& z = geometry.Zoom(side);
        if (kind == ImageKind::Original || !r.HasArea() || z.zoom <= 0.0 ||
            (side == ViewSide::Right && !geometry.Split())) {
            continue;
        }
        parts.push_back({-z.offsetX / z.zoom, -z.offsetY / z.zoom, (r.Width() - z.offsetX) / z.zoom,
                         (r.Height() - z.offsetY) / z.zoom, z.zoom});
    }
    controller_->PreviewDraft(update,
                              DraftAreaFor(parts, session_->ImageWidth(), session_->ImageHeight()));
}

void SessionWindow::RefreshWorkText() {
    if (working_ && !endPending_) {
        statusBar_->SetPartText(0, UiText(kTextBusy));
        return;
    }
    if (canvas_->HasDraft()) {
        statusBar_->SetPartText(0, UiText(texts::kDraftShown));
        return;
    }
    if (!notice_) {
        statusBar_->SetPartText(0, UiText(kTextReady));
        return;
    }
    const std::string format = UiText(notice_->text).toStdString();
    statusBar_->SetPartText(0, QString::fromStdString(FormatText(format, {notice_->argument})));
}

}  // namespace halvorn
