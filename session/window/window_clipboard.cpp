#include "session/window/window_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <memory>

#include "engine/imaging/qt_imaging.h"
#include "session/window/display_image.h"
#include "session/window/session_canvas.h"

namespace halvorn {

namespace {

QImage ClipboardImage() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QImage image;
    if (data && data->hasImage())
        image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull() && data && data->hasUrls()) {
        // A file copied in a file manager: the first local file that decodes as an image,
        // read as every photo is (a pipe or a device among them is not opened).
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            ImageInfo info;
            if (ReadImageFrame(url.toLocalFile(), image, info))
                break;
            image = QImage();
        }
    }
    return image;
}

}  // namespace

HeldPixels WindowClipboard::Image() {
    const QImage image = ClipboardImage();
    if (image.isNull())
        return {};
    // Straight BGRA in memory; the session sets every alpha to opaque.
    auto bgra = std::make_shared<const QImage>(image.convertToFormat(QImage::Format_ARGB32));
    HeldPixels held;
    held.view.data = bgra->constBits();
    held.view.width = bgra->width();
    held.view.height = bgra->height();
    held.view.stride = bgra->bytesPerLine();
    held.view.layout = PixelLayout::Bgra32;
    held.owner = std::move(bgra);
    return held;
}

void WindowClipboard::PutImage(ImageKind kind, const PixelView& pixels) {
    // The view's own copy of the image (alpha already dropped); made anew when the view has
    // none.
    const DisplayImage& shown = canvas_.Image(kind);
    const DisplayImage made = shown.IsNull() ? DisplayImage(pixels) : DisplayImage();
    const DisplayImage& image = shown.IsNull() ? made : shown;
    if (image.IsNull())
        return;
    QApplication::clipboard()->setImage(image.Level(0).convertToFormat(QImage::Format_ARGB32));
}

}  // namespace halvorn
