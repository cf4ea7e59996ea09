#include "session/window/session_canvas.h"

#include <QHelpEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>

#include "session/window/ui_text.h"

// The resource initialiser lives in the global namespace.
static void InitialiseSessionArtwork() {
    Q_INIT_RESOURCE(session);
}

namespace halvorn {

namespace {

const QColor kClientBackground(240, 240, 240);
const QColor kPageSurround(82, 86, 89);
const QColor kViewBackground(255, 255, 255);
const QColor kSplitter(204, 204, 204);
const QColor kLine(204, 204, 204);
const QColor kHighlight(0, 120, 215, 77);  // alpha 0.3

constexpr int kIconSize = 16;
constexpr int kPatternSize = 380;
constexpr double kPatternOpacity = 0.3;

QRectF ToQt(const ViewRect& r) {
    return QRectF(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

SessionCanvas::SessionCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    LoadArtwork();
}

void SessionCanvas::LoadArtwork() {
    InitialiseSessionArtwork();
    const qreal ratio = devicePixelRatioF();
    QSvgRenderer strip(QStringLiteral(":/session/bar_icons.svg"));
    for (int i = 0; i < SessionBars::kLeftSlots; ++i) {
        QPixmap icon(QSize(kIconSize, kIconSize) * ratio);
        icon.fill(Qt::transparent);
        {
            QPainter p(&icon);
            strip.render(
                &p, QRectF(-i * kIconSize * ratio, 0, 8 * kIconSize * ratio, kIconSize * ratio));
        }
        icon.setDevicePixelRatio(ratio);
        enabledIcons_[static_cast<std::size_t>(i)] = icon;
        disabledIcons_[static_cast<std::size_t>(i)] =
            QIcon(icon).pixmap(QSize(kIconSize, kIconSize), ratio, QIcon::Disabled);
    }

    // The pattern is drawn at 30 % over the white of the view, once.
    QSvgRenderer art(QStringLiteral(":/session/empty_pattern.svg"));
    QImage pattern(kPatternSize, kPatternSize, QImage::Format_RGB32);
    pattern.fill(kViewBackground);
    {
        QPainter p(&pattern);
        p.setOpacity(kPatternOpacity);
        art.render(&p, QRectF(0, 0, kPatternSize, kPatternSize));
    }
    pattern_ = QPixmap::fromImage(pattern);
}

const QPixmap& SessionCanvas::Icon(int index, bool enabled) const {
    return (enabled ? enabledIcons_ : disabledIcons_)[static_cast<std::size_t>(index)];
}

void SessionCanvas::SetImage(ImageKind kind, DisplayImage image) {
    const bool wasAny = AnyImage();
    images_[static_cast<std::size_t>(kind)] = std::move(image);
    // An image no view shows changes nothing on the screen (but the pattern of an empty
    // session going or coming).
    const bool shown = !geometry_.DisplayInfo() &&
                       (kind == leftImage_ || (geometry_.Split() && kind == rightImage_));
    if (shown || wasAny != AnyImage())
        update();
}

void SessionCanvas::SetDraft(const DraftImages& draft) {
    ++draftCount_;
    draftArea_ = draft.area;
    drafts_[static_cast<std::size_t>(ImageKind::Grayscale)] = DisplayImage(draft.gray);
    drafts_[static_cast<std::size_t>(ImageKind::Engraved)] = DisplayImage(draft.engraved);
    drafts_[static_cast<std::size_t>(ImageKind::Simulated)] = DisplayImage(draft.simulated);
    update();
}

void SessionCanvas::ClearDraft(std::optional<ImageKind> kind) {
    for (int i = 0; i < kImageKindCount; ++i) {
        if (!kind || static_cast<ImageKind>(i) == *kind)
            drafts_[static_cast<std::size_t>(i)] = DisplayImage();
    }
    update();
}

bool SessionCanvas::HasDraft() const {
    for (const DisplayImage& draft : drafts_) {
        if (!draft.IsNull())
            return true;
    }
    return false;
}

void SessionCanvas::SetReportPage(ReportPage page) {
    reportPage_ = std::move(page);
    reportItems_ = LayoutReportPage(reportPage_.values, ReportMode::Screen);
    update();
}

void SessionCanvas::SetShown(ImageKind left, ImageKind right) {
    leftImage_ = left;
    rightImage_ = right;
    update();
}

bool SessionCanvas::AnyImage() const {
    for (const DisplayImage& image : images_) {
        if (!image.IsNull())
            return true;
    }
    return false;
}

void SessionCanvas::Relayout() {
    geometry_.Layout(width(), height());
    emit laidOut();
    update();
}

void SessionCanvas::resizeEvent(QResizeEvent*) {
    Relayout();
}

void SessionCanvas::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    painter.fillRect(rect(), kClientBackground);
    PaintViews(painter);
    PaintBar(painter);
}

void SessionCanvas::PaintViews(QPainter& painter) const {
    const double bar = ViewGeometry::kBarHeight;
    if (geometry_.DisplayInfo()) {
        // The page's top-left corner is at the left zoom's offset from the corner below the bar.
        const QRectF area(0, bar, width(), height() - bar);
        painter.fillRect(area, kPageSurround);
        const ViewZoom& z = geometry_.Zoom(ViewSide::Left);
        painter.save();
        painter.setClipRect(area);
        painter.translate(z.offsetX, bar + z.offsetY);
        painter.scale(z.zoom, z.zoom);
        PaintReportItems(painter, reportItems_, reportPage_.images);
        painter.restore();
        PaintDraggedRectangle(painter);
        return;
    }
    const QRectF left = ToQt(geometry_.Rect(ViewSide::Left));
    const QRectF right = ToQt(geometry_.Rect(ViewSide::Right));
    painter.fillRect(left, kViewBackground);
    if (geometry_.Split()) {
        painter.fillRect(right, kViewBackground);
        painter.fillRect(ToQt(geometry_.SplitterRect()), kSplitter);
    }
    if (!AnyImage()) {
        for (const QRectF& view : {left, right}) {
            if (view.isEmpty())
                continue;
            painter.save();
            painter.setBrushOrigin(view.topLeft());
            painter.fillRect(view, QBrush(pattern_));
            painter.restore();
        }
    } else {
        const auto draw = [&](ViewSide side, ImageKind kind, const QRectF& view) {
            const DisplayImage& image = Image(kind);
            const ViewZoom& z = geometry_.Zoom(side);
            const QPointF origin(view.left() + z.offsetX, view.top() + z.offsetY);
            image.Draw(painter, view, origin, z.zoom);
            // A draft covers its area, stretched from its own size to the area's.
            const DisplayImage& draft = drafts_[static_cast<std::size_t>(kind)];
            if (draft.IsNull())
                return;
            const DraftArea& a = draftArea_;
            const QPointF at = origin + QPointF(a.left * z.zoom, a.top * z.zoom);
            const QRectF area(at, QSizeF(a.width * z.zoom, a.height * z.zoom));
            draft.Draw(painter, view.intersected(area), at,
                       z.zoom * a.width / static_cast<double>(draft.Width()));
        };
        draw(ViewSide::Left, leftImage_, left);
        if (geometry_.Split())
            draw(ViewSide::Right, rightImage_, right);
    }
    PaintDraggedRectangle(painter);
}

void SessionCanvas::PaintDraggedRectangle(QPainter& painter) const {
    if (!geometry_.DraggingRectangle())
        return;
    const QRectF dragged = ToQt(geometry_.DraggedRectangle());
    painter.fillRect(dragged, kHighlight);
    painter.setPen(QPen(kLine, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(dragged);
}

void SessionCanvas::PaintSlot(QPainter& painter, const ViewRect& rect, const BarSlot& slot,
                              int icon) const {
    const double bar = ViewGeometry::kBarHeight;
    if (slot.enabled && slot.marked) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect.left, 5, SessionBars::kButtonWidth, bar - 10), 4, 4);
        painter.fillPath(path, kHighlight);
        painter.setPen(QPen(kHighlight, 1));
        painter.drawPath(path);
    }
    painter.drawPixmap(QPointF(rect.left + 4, 8), Icon(icon, slot.enabled));
}

void SessionCanvas::PaintBar(QPainter& painter) const {
    const double bar = ViewGeometry::kBarHeight;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kLine, 1));
    painter.drawLine(QPointF(0, bar - 0.5), QPointF(width(), bar - 0.5));
    const auto separator = [&](double x) {
        painter.setPen(QPen(kLine, 1));
        painter.drawLine(QPointF(x + 0.5, 6), QPointF(x + 0.5, bar - 6));
    };
    for (int i = 0; i < SessionBars::kLeftSlots; ++i) {
        if (i == SessionBars::kReservedSlot)
            continue;
        PaintSlot(painter, SessionBars::LeftSlotRect(i), bars_.left[static_cast<std::size_t>(i)],
                  i);
    }
    separator(SessionBars::LeftSeparatorX(0));
    separator(SessionBars::LeftSeparatorX(1));
    if (geometry_.Split()) {
        const ViewRect& splitter = geometry_.SplitterRect();
        separator(std::floor((splitter.left + splitter.right) / 2));
        const double rightLeft = geometry_.Rect(ViewSide::Right).left;
        for (int i = 0; i < SessionBars::kRightSlots; ++i) {
            PaintSlot(painter, SessionBars::RightSlotRect(i, rightLeft),
                      bars_.right[static_cast<std::size_t>(i)], i + 3);
        }
        separator(SessionBars::RightSlotRect(SessionBars::kRightSlots - 1, rightLeft).left +
                  SessionBars::kButtonAdvance + 6);
    }
    painter.restore();
}

bool SessionCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<SessionBars::Hit> hit =
            SessionBars::HitTest(help->pos().x(), help->pos().y(), geometry_.Split(),
                                 geometry_.Rect(ViewSide::Right).left);
        if (hit) {
            const ViewRect r = hit->rightBar ? SessionBars::RightSlotRect(
                                                   hit->slot, geometry_.Rect(ViewSide::Right).left)
                                             : SessionBars::LeftSlotRect(hit->slot);
            QToolTip::showText(help->globalPos(), UiText(SlotTipText(hit->rightBar, hit->slot)),
                               this,
                               QRect(static_cast<int>(r.left), 0, static_cast<int>(r.Width()),
                                     static_cast<int>(r.Height())));
        } else if (const std::optional<ViewSide> view =
                       geometry_.TargetAt(help->pos().x(), help->pos().y())) {
            // Over a view: what the mouse and the keys do there.
            const ViewRect& r = geometry_.Rect(*view);
            QToolTip::showText(help->globalPos(), UiText(kGesturesTip), this,
                               QRect(static_cast<int>(r.left), static_cast<int>(r.top),
                                     static_cast<int>(r.Width()), static_cast<int>(r.Height())));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void SessionCanvas::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (event->button() == Qt::LeftButton) {
        const std::optional<SessionBars::Hit> hit = SessionBars::HitTest(
            p.x(), p.y(), geometry_.Split(), geometry_.Rect(ViewSide::Right).left);
        if (hit) {
            const BarSlot& slot = hit->rightBar ? bars_.right[static_cast<std::size_t>(hit->slot)]
                                                : bars_.left[static_cast<std::size_t>(hit->slot)];
            if (slot.enabled)
                emit slotClicked(hit->rightBar, hit->slot);
            return;
        }
        if (geometry_.BeginRectangle(p.x(), p.y()))
            update();
    } else if (event->button() == Qt::RightButton) {
        geometry_.BeginPan(p.x(), p.y());
    }
}

void SessionCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (geometry_.Panning()) {
        geometry_.PanTo(p.x(), p.y());
        emit zoomChanged();
        update();
    } else if (geometry_.DraggingRectangle()) {
        geometry_.DragTo(p.x(), p.y());
        update();
    }
}

void SessionCanvas::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (event->button() == Qt::LeftButton && geometry_.DraggingRectangle()) {
        geometry_.EndRectangle(p.x(), p.y());
        emit zoomChanged();
        update();
    } else if (event->button() == Qt::RightButton && geometry_.Panning()) {
        geometry_.EndPan(p.x(), p.y());
        emit zoomChanged();
        update();
    }
}

void SessionCanvas::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    const QPointF p = event->position();
    geometry_.Wheel(p.x(), p.y(), delta > 0);
    emit zoomChanged();
    update();
    event->accept();
}

}  // namespace halvorn
