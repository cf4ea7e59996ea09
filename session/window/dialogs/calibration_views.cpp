#include "session/window/dialogs/calibration_views.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr int kTitle = 41669;
constexpr int kMeasured = 41670;
constexpr int kBefore = 41671;
constexpr int kAfter = 41672;
constexpr int kStepAxis = 41673;
constexpr int kLightnessAxis = 41674;

/// One colour per power photographed.
const std::array<QColor, 5> kPowerColours = {QColor(122, 29, 12), QColor(31, 95, 168),
                                             QColor(46, 125, 50), QColor(142, 68, 173),
                                             QColor(199, 119, 0)};

/// The rectangle an image of `size` takes when fitted into `area`, centred.
QRectF Fitted(QSizeF size, QRectF area) {
    if (size.isEmpty() || area.isEmpty())
        return {};
    const double scale = std::min(area.width() / size.width(), area.height() / size.height());
    const QSizeF shown = size * scale;
    return {area.center().x() - shown.width() / 2, area.center().y() - shown.height() / 2,
            shown.width(), shown.height()};
}

}  // namespace

CalibrationPhotoView::CalibrationPhotoView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(360, 260);
}

void CalibrationPhotoView::Show(const QImage& photo, const QPolygonF& outline,
                                const QString& text) {
    photo_ = photo;
    outline_ = outline;
    text_ = text;
    update();
}

void CalibrationPhotoView::Clear() {
    Show({}, {}, {});
}

void CalibrationPhotoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const int textHeight = fontMetrics().height() + 6;
    const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4 - textHeight);
    const QRectF shown = Fitted(QSizeF(photo_.size()), area);
    if (!photo_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(shown, photo_);
    }
    if (!outline_.isEmpty() && !photo_.isNull()) {
        const double scale = shown.width() / photo_.width();
        QPolygonF mapped;
        for (const QPointF& p : outline_)
            mapped << QPointF(shown.left() + p.x() * scale, shown.top() + p.y() * scale);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(0, 0, 0, 160), 5.0));
        painter.drawPolygon(mapped);
        painter.setPen(QPen(QColor(255, 179, 0), 2.5));
        painter.drawPolygon(mapped);
        // The first corner is the card's top left: which way up the card lies.
        painter.setBrush(QColor(255, 179, 0));
        painter.drawEllipse(mapped.front(), 5.0, 5.0);
    }
    painter.setPen(palette().color(QPalette::BrightText));
    painter.drawText(QRectF(4, height() - textHeight, width() - 8, textHeight),
                     Qt::AlignCenter | Qt::TextSingleLine, text_);
}

CalibrationPlotView::CalibrationPlotView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(360, 260);
}

void CalibrationPlotView::Show(CalibrationPlot plot) {
    plot_ = std::move(plot);
    update();
}

void CalibrationPlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics metrics = fontMetrics();
    const int line = metrics.height();
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QPointF(8, 4 + metrics.ascent()), UiText(kTitle));
    painter.setFont(font());

    // The legend: the three kinds of curve, then a colour per power.
    const QColor ink = palette().color(QPalette::Text);
    double x = 8;
    const double legendY = 8 + line * 1.5;
    const auto key = [&](const QString& text, Qt::PenStyle style, bool dots) {
        painter.setPen(QPen(ink, 1.6, style));
        if (dots) {
            painter.setBrush(ink);
            painter.drawEllipse(QPointF(x + 9, legendY), 3.0, 3.0);
        } else {
            painter.drawLine(QPointF(x, legendY), QPointF(x + 18, legendY));
        }
        painter.setPen(ink);
        painter.drawText(QPointF(x + 22, legendY + metrics.ascent() / 2.5), text);
        x += 30 + metrics.horizontalAdvance(text);
    };
    key(UiText(kMeasured), Qt::SolidLine, true);
    key(UiText(kBefore), Qt::DashLine, false);
    key(UiText(kAfter), Qt::SolidLine, false);
    for (std::size_t j = 0; j < plot_.curves.size() && plot_.curves.size() > 1; ++j) {
        const QColor colour = kPowerColours[j % kPowerColours.size()];
        painter.fillRect(QRectF(x, legendY - 4, 10, 8), colour);
        const QString power =
            QString::number(plot_.curves[j].power.powerPercent) + QStringLiteral(" %");
        painter.drawText(QPointF(x + 14, legendY + metrics.ascent() / 2.5), power);
        x += 24 + metrics.horizontalAdvance(power);
    }

    const QRectF area(44, legendY + line, width() - 56, height() - (legendY + line) - 2.2 * line);
    if (area.width() < 20 || area.height() < 20)
        return;
    const int steps = std::max(plot_.steps, 2);
    const auto at = [&](double step, double lightness) {
        return QPointF(
            area.left() + area.width() * step / (steps - 1),
            area.bottom() - area.height() * (lightness - plot_.lowL) / (plot_.highL - plot_.lowL));
    };
    painter.setPen(QPen(palette().color(QPalette::Mid), 1.0));
    for (double l = plot_.lowL; l <= plot_.highL + 1e-9; l += 10.0) {
        painter.drawLine(at(0, l), at(steps - 1, l));
        painter.drawText(QRectF(0, at(0, l).y() - line / 2.0, area.left() - 6, line),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(l, 'f', 0));
    }
    for (int s = 0; s < steps; s += 3) {
        painter.drawText(QRectF(at(s, plot_.lowL).x() - 15, area.bottom() + 2, 30, line),
                         Qt::AlignCenter, QString::number(s));
    }
    painter.setPen(ink);
    painter.drawText(QRectF(area.left(), area.bottom() + line, area.width(), line), Qt::AlignCenter,
                     UiText(kStepAxis));
    painter.save();
    painter.translate(12, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-40, -line / 2.0, 80, line), Qt::AlignCenter, UiText(kLightnessAxis));
    painter.restore();

    for (std::size_t j = 0; j < plot_.curves.size(); ++j) {
        const WedgeCurve& c = plot_.curves[j];
        const QColor colour = kPowerColours[j % kPowerColours.size()];
        const auto path = [&](const std::vector<double>& values) {
            QPainterPath p;
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                const QPointF point = at(c.steps[i], values[i]);
                if (i == 0)
                    p.moveTo(point);
                else
                    p.lineTo(point);
            }
            return p;
        };
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour.lighter(150), 1.6, Qt::DashLine));
        painter.drawPath(path(c.before));
        painter.setPen(QPen(colour, 2.0));
        painter.drawPath(path(c.after));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour.darker(130));
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            painter.drawEllipse(at(c.steps[i], c.measured[i]), 3.2, 3.2);
    }
}

}  // namespace halvorn
