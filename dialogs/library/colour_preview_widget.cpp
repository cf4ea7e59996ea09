#include "dialogs/library/colour_preview_widget.h"

#include <QPainter>

#include <cstring>

namespace halvorn {

ColourPreviewWidget::ColourPreviewWidget(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
}

void ColourPreviewWidget::SetPicture(const std::vector<std::uint8_t>& bgra, int width, int height) {
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (bgra.size() != bytes || width <= 0 || height <= 0) {
        image_ = QImage();
    } else {
        // Blue, green, red, alpha bytes are QImage's 32-bit ARGB words on a little-endian host.
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            std::memcpy(image.scanLine(y), bgra.data() + static_cast<std::size_t>(y) * width * 4,
                        static_cast<std::size_t>(width) * 4);
        }
        image_ = std::move(image);
    }
    update();
}

void ColourPreviewWidget::paintEvent(QPaintEvent*) {
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image_);
}

}  // namespace halvorn
