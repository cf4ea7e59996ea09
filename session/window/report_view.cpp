#include "session/window/report_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

namespace halvorn {

namespace {

const QColor kSurround(82, 86, 89);
const QColor kZoomRectFill(0, 120, 215, 77);  // alpha 0.3
const QColor kZoomRectLine(204, 204, 204);

}  // namespace

ReportView::ReportView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
    items_ = LayoutReportPage(page_.values, ReportMode::Screen);
}

void ReportView::SetPage(ReportPage page) {
    page_ = std::move(page);
    items_ = LayoutReportPage(page_.values, ReportMode::Screen);
    update();
}

void ReportView::ShowSession(const Session& session) {
    SetPage(CollectReportPage(session, kReportScreenScale));
}

void ReportView::ZoomToFit() {
    fitPending_ = true;
    FitIfPending();
}

void ReportView::FitIfPending() {
    if (!fitPending_ || width() <= 0 || height() <= 0 || !isVisible())
        return;
    fitPending_ = false;
    zoom_.Fit(width(), height());
    emit zoomChanged(zoom_.Zoom());
    update();
}

void ReportView::ZoomAtCentre(double zoom) {
    ZoomAt(zoom, QPointF(width() / 2.0, height() / 2.0));
}

void ReportView::ZoomAt(double zoom, QPointF at) {
    zoom_.ZoomAt(zoom, at.x(), at.y());
    emit zoomChanged(zoom_.Zoom());
    update();
}

void ReportView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kSurround);
    painter.save();
    painter.translate(zoom_.OffsetX(), zoom_.OffsetY());
    painter.scale(zoom_.Zoom(), zoom_.Zoom());
    PaintReportItems(painter, items_, page_.images);
    painter.restore();
    if (zoomingRect_) {
        const QRect spanned = QRect(leftDown_, current_).normalized();
        painter.fillRect(spanned, kZoomRectFill);
        painter.setPen(QPen(kZoomRectLine, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(spanned);
    }
}

void ReportView::resizeEvent(QResizeEvent* event) {
    // The page point at the centre stays at the centre.
    if (!fitPending_ && event->oldSize().isValid()) {
        const QSize grown = event->size() - event->oldSize();
        zoom_.SetOffset(zoom_.OffsetX() + grown.width() / 2.0,
                        zoom_.OffsetY() + grown.height() / 2.0);
    }
    FitIfPending();
}

void ReportView::showEvent(QShowEvent*) {
    FitIfPending();
}

void ReportView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !panning_) {
        zoomingRect_ = true;
        leftDown_ = at;
        current_ = at;
    } else if (event->button() == Qt::RightButton && !zoomingRect_) {
        panning_ = true;
        rightDown_ = at;
        panStartOffset_ = QPointF(zoom_.OffsetX(), zoom_.OffsetY());
    }
}

void ReportView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (panning_) {
        const QPointF moved = panStartOffset_ + QPointF(at - rightDown_);
        zoom_.SetOffset(moved.x(), moved.y());
        update();
    } else if (zoomingRect_) {
        current_ = at;
        update();
    }
}

void ReportView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && zoomingRect_) {
        zoomingRect_ = false;
        if (ReportZoom::IsClick(leftDown_.x(), leftDown_.y(), at.x(), at.y())) {
            ZoomAt(zoom_.Zoom() * ReportZoom::kClickStep, at);
            return;
        }
        if (zoom_.ZoomToRect(leftDown_.x(), leftDown_.y(), at.x(), at.y(), width(), height()))
            emit zoomChanged(zoom_.Zoom());
        update();
    } else if (event->button() == Qt::RightButton && panning_) {
        panning_ = false;
        if (ReportZoom::IsClick(rightDown_.x(), rightDown_.y(), at.x(), at.y()))
            ZoomAt(zoom_.Zoom() / ReportZoom::kClickStep, at);
    }
}

void ReportView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    ZoomAt(zoom_.Zoom() * (delta > 0 ? ReportZoom::kWheelIn : ReportZoom::kWheelOut),
           event->position());
    event->accept();
}

}  // namespace halvorn
