#include "session/report/report_painter.h"

#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

#include "engine/imaging/qt_imaging.h"
#include "session/core/session.h"

namespace halvorn {

namespace {

QColor ColourOf(ReportColour colour) {
    switch (colour) {
        case ReportColour::White:
            return Qt::white;
        case ReportColour::Shadow:
            return QColor(0, 0, 0, 102);  // black at opacity 0.4
        case ReportColour::LabelRed:
            return QColor(139, 0, 0);
        case ReportColour::Black:
            break;
    }
    return Qt::black;
}

QRectF ToQt(const ReportRect& r) {
    return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom));
}

QPen StrokePen(const ReportItem& item) {
    QPen pen(ColourOf(item.colour), item.strokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

Qt::Alignment AlignmentOf(ReportAlign align) {
    switch (align) {
        case ReportAlign::Centre:
            return Qt::AlignHCenter;
        case ReportAlign::Right:
            return Qt::AlignRight;
        case ReportAlign::Left:
            break;
    }
    return Qt::AlignLeft;
}

/// The text laid out in the rectangle's width from its top: lines break at word boundaries,
/// inside a word only when it is wider than the box; line feeds start new lines. Nothing is
/// clipped.
void DrawText(QPainter& painter, const ReportItem& item) {
    QString text = QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size()));
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    const QRectF box = ToQt(item.rect);
    const QFont font = ReportFont(item.role);
    QTextLayout layout(text, font, painter.device());
    QTextOption option(AlignmentOf(item.align));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double y = 0.0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0.0, y));
        y += line.height();
    }
    layout.endLayout();
    painter.setPen(ColourOf(item.colour));
    layout.draw(&painter, box.topLeft());
}

void DrawImage(QPainter& painter, const ReportItem& item, const std::array<QImage, 2>& images) {
    if (item.slot < 0 || item.slot > 1)
        return;
    const QImage& image = images[static_cast<std::size_t>(item.slot)];
    if (image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // PDF: gray images (the engraved dots above all) are stored without JPEG's artefacts.
    painter.setRenderHint(QPainter::LosslessImageRendering,
                          image.format() == QImage::Format_Grayscale8);
    painter.drawImage(ToQt(item.rect), image);
}

/// `image` reduced to fit `width` x `height` pixels, keeping the aspect; an own copy.
QImage Reduced(const QImage& image, double width, double height, bool gray) {
    const double scale = std::min(1.0, std::min(width / image.width(), height / image.height()));
    QImage out;
    if (scale >= 1.0) {
        out = image.copy();
    } else {
        const int w = std::max(1, static_cast<int>(std::ceil(image.width() * scale)));
        const int h = std::max(1, static_cast<int>(std::ceil(image.height() * scale)));
        out = ScaleImage(image, w, h);
        if (out.cacheKey() == image.cacheKey())
            out = image.copy();
    }
    if (gray && !out.isNull() && out.format() != QImage::Format_Grayscale8)
        out = ConvertImage(out, PixelLayout::Gray8);
    return out;
}

}  // namespace

QString ReportDateTimeText(const QDateTime& moment, const QLocale& locale) {
    // The locale's short time format, with any seconds (and fractions) and their separator
    // taken out: some locales, "C" among them, show seconds even in the short form.
    static const QRegularExpression seconds(QStringLiteral("[:.,]?s{1,2}([.,]z{1,3})?"));
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    timeFormat.remove(seconds);
    return locale.toString(moment.date(), QLocale::LongFormat) + QStringLiteral(" (") +
           locale.toString(moment.time(), timeFormat.trimmed()) + QLatin1Char(')');
}

ReportPage CollectReportPage(const Session& session, double pixelsPerUnit,
                             const QDateTime& moment) {
    ReportPage page;
    page.values = CollectReportValues(session, ReportDateTimeText(moment).toStdString());
    const std::vector<ReportItem> items = LayoutReportPage(page.values, ReportMode::Print);
    for (const ReportItem& item : items) {
        if (item.kind != ReportItem::Kind::Image)
            continue;
        const ReportImageSlot& slot = page.values.images[static_cast<std::size_t>(item.slot)];
        const PixelView view = session.ImageView(slot.kind);
        const QImage source = WrapPixels(view);
        if (source.isNull())
            continue;
        page.images[static_cast<std::size_t>(item.slot)] =
            Reduced(source, item.rect.Width() * pixelsPerUnit, item.rect.Height() * pixelsPerUnit,
                    view.layout == PixelLayout::Gray8);
    }
    return page;
}

QFont ReportFont(ReportTextRole role) {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyle(QFont::StyleNormal);
    font.setStretch(QFont::Unstretched);
    switch (role) {
        case ReportTextRole::Title:
            font.setPixelSize(28);
            font.setWeight(QFont::Bold);
            break;
        case ReportTextRole::Heading:
            font.setPixelSize(16);
            font.setWeight(QFont::Bold);
            break;
        case ReportTextRole::Label:
            font.setPixelSize(13);
            font.setWeight(QFont::Bold);
            break;
        case ReportTextRole::Body:
            font.setPixelSize(13);
            font.setWeight(QFont::Normal);
            break;
    }
    return font;
}

void PaintReportItems(QPainter& painter, const std::vector<ReportItem>& items,
                      const std::array<QImage, 2>& images) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const ReportItem& item : items) {
        switch (item.kind) {
            case ReportItem::Kind::Fill:
                painter.fillRect(ToQt(item.rect), ColourOf(item.colour));
                break;
            case ReportItem::Kind::Outline:
                painter.setPen(StrokePen(item));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(ToQt(item.rect));
                break;
            case ReportItem::Kind::Line:
                painter.setPen(StrokePen(item));
                painter.drawLine(QPointF(item.rect.left, item.rect.top),
                                 QPointF(item.rect.right, item.rect.bottom));
                break;
            case ReportItem::Kind::Text:
                DrawText(painter, item);
                break;
            case ReportItem::Kind::Image:
                DrawImage(painter, item, images);
                break;
        }
    }
    painter.restore();
}

void PaintReportPage(QPainter& painter, const ReportPage& page, ReportMode mode) {
    PaintReportItems(painter, LayoutReportPage(page.values, mode), page.images);
}

QImage RenderReportRaster(const ReportPage& page) {
    QImage raster(kReportRasterWidth, kReportRasterHeight, QImage::Format_ARGB32_Premultiplied);
    if (raster.isNull())
        return raster;
    const int dotsPerMetre = static_cast<int>(std::lround(kReportPrintDpi / 0.0254));
    raster.setDotsPerMeterX(dotsPerMetre);
    raster.setDotsPerMeterY(dotsPerMetre);
    raster.fill(Qt::white);
    QPainter painter(&raster);
    painter.scale(kReportPrintScale, kReportPrintScale);
    PaintReportPage(painter, page, ReportMode::Print);
    painter.end();
    return raster;
}

}  // namespace halvorn
