#pragma once

#include <QPoint>
#include <QWidget>

#include <vector>

#include "session/core/report_layout.h"
#include "session/core/report_zoom.h"
#include "session/window/report_painter.h"

namespace halvorn {

class Session;

/// The report page on screen ("Display Info"): the page with its drop shadow on a dark
/// surround, zoomed and moved with the mouse. A left click zooms in by 1.5 about the pointer,
/// a dragged rectangle zooms onto itself, a right click zooms out by 1.5, a right drag moves
/// the page, the wheel zooms about the pointer. The arithmetic is ReportZoom's.
class ReportView : public QWidget {
    Q_OBJECT

  public:
    explicit ReportView(QWidget* parent = nullptr);

    /// Shows `page` (keeps the zoom and position).
    void SetPage(ReportPage page);
    /// Shows the page of `session` as it is now: SetPage(CollectReportPage(session,
    /// kReportScreenScale)). Call it when something on the page changed (images, settings,
    /// comments, views), not for every paint: it copies and reduces the images.
    void ShowSession(const Session& session);
    const ReportPage& Page() const { return page_; }

    /// The whole page at 95 % of the largest zoom that shows it, centred. Before the view has
    /// a size this happens as soon as it gets one.
    void ZoomToFit();
    /// Zoom `zoom` about the view's centre (the zoom edit's Enter).
    void ZoomAtCentre(double zoom);
    const ReportZoom& ViewZoom() const { return zoom_; }

  signals:
    /// The zoom changed (screen pixels per page unit).
    void zoomChanged(double zoom);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void ZoomAt(double zoom, QPointF at);
    void FitIfPending();

    ReportPage page_;
    std::vector<ReportItem> items_;
    ReportZoom zoom_;
    bool fitPending_ = true;
    bool zoomingRect_ = false;
    bool panning_ = false;
    QPoint leftDown_;
    QPoint current_;
    QPoint rightDown_;
    QPointF panStartOffset_;
};

}  // namespace halvorn
