// The session window's views: split, sync, Display Info, the lower panel, the zoom edits,
// the bars' image slots, and the images and report page taken from the session.
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "session/window/display_image.h"
#include "session/window/info_panel.h"
#include "session/window/lower_panel_area.h"
#include "session/window/parameter_panel.h"
#include "session/window/session_canvas.h"
#include "session/window/session_window.h"

namespace halvorn {

void SessionWindow::ToggleSplit() {
    SessionViewState& view = session_->View();
    ViewGeometry& geometry = canvas_->Geometry();
    view.splitWindow = !view.splitWindow;
    geometry.SetSplit(view.splitWindow);
    if (view.splitWindow && session_->HasImage()) {
        canvas_->Bars().FollowPreviews(session_->HasImageOf(ImageKind::Engraved),
                                       session_->HasImageOf(ImageKind::Simulated), true);
    }
    canvas_->Relayout();
    RefreshReportPage();
    if (view.displayInfo)
        geometry.ZoomToFit();
    RefreshZoomEdits();
    ReportState();
}

void SessionWindow::ToggleSync() {
    SessionViewState& view = session_->View();
    ViewGeometry& geometry = canvas_->Geometry();
    view.syncZoom = !view.syncZoom;
    geometry.SetSync(view.syncZoom);
    if (view.syncZoom)
        geometry.SyncFrom(ViewSide::Left);
    RefreshZoomEdits();
    canvas_->update();
    ReportState();
}

void SessionWindow::ToggleDisplayInfo() {
    SessionViewState& view = session_->View();
    view.displayInfo = !view.displayInfo;
    if (view.displayInfo) {
        savedLowerPanelVisible_ = view.lowerPanelVisible;
        view.lowerPanelVisible = false;
    } else {
        view.lowerPanelVisible = savedLowerPanelVisible_;
    }
    canvas_->Geometry().SetDisplayInfo(view.displayInfo);
    RefreshReportPage();
    ApplyLowerPanel();
    ZoomToFit();
    ReportState();
    FollowAdvice();
}

QWidget* SessionWindow::ShownLowerPanel() const {
    if (session_->View().interactiveMode)
        return parameterPanel_;
    return infoPanel_;
}

QWidget* SessionWindow::VisibleLowerPanel() const {
    if (lowerArea_->isHidden())
        return nullptr;
    return ShownLowerPanel();
}

void SessionWindow::ApplyLowerPanel() {
    const SessionViewState& view = session_->View();
    canvas_->Bars().SetLowerPanel(view.lowerPanelVisible, !view.displayInfo);
    lowerArea_->SetShown(ShownLowerPanel());
    lowerArea_->setVisible(view.lowerPanelVisible);
    layout()->activate();
    canvas_->Relayout();
}

void SessionWindow::PlaceChildControls() {
    const int bar = static_cast<int>(ViewGeometry::kBarHeight);
    // The button is as wide as its text needs when that is more than its usual width, and the
    // zoom edit moves along.
    const int comments = std::max(85, commentsButton_->sizeHint().width());
    commentsButton_->setGeometry(212, 4, comments, bar - 8);
    leftZoomEdit_->setGeometry(212 + comments + 3, 6, 50, bar - 12);
    const ViewGeometry& geometry = canvas_->Geometry();
    if (geometry.Split()) {
        rightZoomEdit_->setGeometry(static_cast<int>(geometry.Rect(ViewSide::Right).left) + 150, 6,
                                    50, bar - 12);
        rightZoomEdit_->show();
    } else {
        rightZoomEdit_->hide();
    }
    RefreshZoomEdits();
}

void SessionWindow::RefreshZoomEdits() {
    const ViewGeometry& geometry = canvas_->Geometry();
    leftZoomEdit_->setText(QString::fromStdString(geometry.ZoomText(ViewSide::Left)));
    rightZoomEdit_->setText(QString::fromStdString(geometry.ZoomText(ViewSide::Right)));
}

void SessionWindow::ApplyZoomEdit(int view) {
    QLineEdit* edit = view == 0 ? leftZoomEdit_ : rightZoomEdit_;
    canvas_->Geometry().ApplyZoomText(view == 0 ? ViewSide::Left : ViewSide::Right,
                                      edit->text().toStdString());
    RefreshZoomEdits();
    edit->selectAll();
    canvas_->update();
}

bool SessionWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn &&
        (watched == leftZoomEdit_ || watched == rightZoomEdit_)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    return QWidget::eventFilter(watched, event);
}

void SessionWindow::ZoomToFit() {
    canvas_->Geometry().ZoomToFit();
    RefreshZoomEdits();
    canvas_->update();
}

void SessionWindow::FollowSession() {
    const SessionViewState& view = session_->View();
    ViewGeometry& geometry = canvas_->Geometry();
    geometry.SetImageSize(session_->ImageWidth(), session_->ImageHeight());
    geometry.SetSplit(view.splitWindow);
    geometry.SetSync(view.syncZoom);
    geometry.SetDisplayInfo(view.displayInfo);
    // The session's own images with their display forms, made once with them; only those
    // that changed are taken again.
    for (int i = 0; i < kImageKindCount; ++i) {
        const auto kind = static_cast<ImageKind>(i);
        SharedShownImage shown = session_->Shown(kind);
        if (canvas_->Image(kind).Source() != shown)
            canvas_->SetImage(kind, DisplayImage(std::move(shown)));
    }
    canvas_->Bars().MarkImages(view.leftImage, view.rightImage);
    canvas_->Bars().SetLowerPanel(view.lowerPanelVisible, !view.displayInfo);
    canvas_->SetShown(view.leftImage, view.rightImage);
    canvas_->Relayout();
    RefreshReportPage();
}

void SessionWindow::RefreshReportPage() {
    if (session_->View().displayInfo)
        canvas_->SetReportPage(CollectReportPage(*session_, kReportScreenScale));
}

void SessionWindow::OnSlotClicked(bool rightBar, int slot) {
    SessionViewState& view = session_->View();
    if (!rightBar) {
        switch (slot) {
            case 0:
                emit cloneRequested(this);
                return;
            case 1:
                RunCommand(CommandId::HideLowerPanel);
                return;
            case 7:
                ShowImage(false, SessionBars::CycleFrom(view.leftImage));
                return;
            default:
                if (slot >= 3 && slot <= 6)
                    ShowImage(false, static_cast<ImageKind>(slot - 3));
                return;
        }
    }
    if (slot == 4)
        ShowImage(true, SessionBars::CycleFrom(view.rightImage));
    else if (slot >= 0 && slot <= 3)
        ShowImage(true, static_cast<ImageKind>(slot));
}

void SessionWindow::ShowImage(bool rightBar, ImageKind kind) {
    SessionViewState& view = session_->View();
    (rightBar ? view.rightImage : view.leftImage) = kind;
    canvas_->Bars().MarkImages(view.leftImage, view.rightImage);
    canvas_->SetShown(view.leftImage, view.rightImage);
    RefreshReportPage();
}

}  // namespace halvorn
