#include "session/window/histogram_control.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace halvorn {

namespace {

QPolygon ToPolygon(const std::array<PlotPoint, 3>& points) {
    QPolygon polygon;
    for (const PlotPoint& p : points)
        polygon << QPoint(p.x, p.y);
    return polygon;
}

QColor FillOf(HistogramMarker marker) {
    switch (marker) {
        case HistogramMarker::Black:
            return QColor(0, 0, 0);
        case HistogramMarker::Middle:
            return QColor(200, 200, 0);
        case HistogramMarker::White:
            return QColor(255, 0, 0);
        default:
            return QColor(0, 0, 255);
    }
}

}  // namespace

HistogramControl::HistogramControl(ParameterPanelLogic& logic, QWidget* parent)
    : QWidget(parent), logic_(logic) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize HistogramControl::sizeHint() const {
    return {286, 96};
}

QSize HistogramControl::minimumSizeHint() const {
    return {160, 96};
}

void HistogramControl::InvalidateBackground() {
    background_ = QPixmap();
    update();
}

void HistogramControl::resizeEvent(QResizeEvent* event) {
    background_ = QPixmap();
    QWidget::resizeEvent(event);
}

void HistogramControl::PaintBackground() {
    const int w = width();
    const int h = height();
    background_ = QPixmap(size() * devicePixelRatioF());
    background_.setDevicePixelRatio(devicePixelRatioF());
    QPainter p(&background_);
    p.fillRect(rect(), palette().color(QPalette::Button));
    const int y0 = h - 20;
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(0, y0, w, y0);
    p.drawLine(15, y0, 15, 0);
    const HistogramPicture picture = logic_.Picture(w, h);
    if (!picture.polygon.empty()) {
        QPolygon polygon;
        for (const PlotPoint& pt : picture.polygon)
            polygon << QPoint(pt.x, pt.y);
        p.setPen(QPen(QColor(50, 100, 200), 1));
        p.setBrush(QColor(175, 200, 255));
        p.drawPolygon(polygon);
    }
}

void HistogramControl::paintEvent(QPaintEvent*) {
    if (background_.isNull() || background_.deviceIndependentSize().toSize() != size())
        PaintBackground();
    QPainter p(this);
    p.drawPixmap(0, 0, background_);
    const HistogramPicture picture = logic_.Picture(width(), height());
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 4; ++i) {
        p.setBrush(FillOf(picture.order[i]));
        p.drawPolygon(ToPolygon(picture.triangles[i]));
    }
}

void HistogramControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    logic_.PressAt(at.x(), at.y(), width(), height());
}

void HistogramControl::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || logic_.Dragged() == HistogramMarker::None)
        return;
    const QPoint at = event->position().toPoint();
    const bool vertical = logic_.Dragged() == HistogramMarker::VerticalMaximum;
    const bool levels = logic_.DragTo(at.x(), at.y(), width(), height());
    if (vertical) {
        InvalidateBackground();
    } else if (levels) {
        update();
        emit levelsDragged();
    }
}

void HistogramControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (logic_.Release())
        emit levelsReleased();
}

}  // namespace halvorn
