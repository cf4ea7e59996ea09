#include "session/window/window_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <span>

#include "engine/imaging/imaging.h"
#include "session/window/display_image.h"
#include "session/window/session_canvas.h"

namespace halvorn {

namespace {

/// Encoded images another program may offer, in the order they are tried.
constexpr const char* kEncodedFormats[] = {"image/png",      "image/bmp",  "image/x-bmp",
                                           "image/x-MS-bmp", "image/tiff", "image/jpeg"};

/// What decoding gave: the pixels, refusal by the size rule, or nothing usable.
HeldPixels Held(const ImagingResult& result, std::shared_ptr<DecodedImage> image) {
    HeldPixels held;
    if (result.error == ImagingError::TooLarge || result.error == ImagingError::OutOfMemory) {
        held.tooLarge = true;
        return held;
    }
    if (!result.Ok())
        return held;
    held.view = image->View();
    held.owner = std::move(image);
    return held;
}

/// Encoded bytes another program put on the clipboard, decoded by the same rules as files
/// (Qt's own reading of them refuses anything over its allocation limit as no image at all).
HeldPixels EncodedImage(const QMimeData& data) {
    for (const char* format : kEncodedFormats) {
        if (!data.hasFormat(QLatin1String(format)))
            continue;
        const QByteArray bytes = data.data(QLatin1String(format));
        auto image = std::make_shared<DecodedImage>();
        const std::span<const std::uint8_t> span(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size()));
        HeldPixels held = Held(DecodeImageBytes(span, PixelLayout::Bgra32, *image), image);
        if (held.view.Valid() || held.tooLarge)
            return held;
    }
    return {};
}

/// A file copied in a file manager: the first local file that decodes as an image.
HeldPixels CopiedFile(const QMimeData& data) {
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        auto image = std::make_shared<DecodedImage>();
        HeldPixels held = Held(
            DecodeImageFile(url.toLocalFile().toStdString(), PixelLayout::Bgra32, *image), image);
        if (held.view.Valid() || held.tooLarge)
            return held;
    }
    return {};
}

/// An image this program put there itself: already decoded.
HeldPixels OwnImage(const QMimeData& data) {
    const QImage image = qvariant_cast<QImage>(data.imageData());
    if (image.isNull())
        return {};
    if (PixelBufferTooLarge(image.width(), image.height())) {
        HeldPixels held;
        held.tooLarge = true;
        return held;
    }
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

}  // namespace

HeldPixels WindowClipboard::Image() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return {};
    HeldPixels held = EncodedImage(*data);
    if (!held.view.Valid() && !held.tooLarge && data->hasImage())
        held = OwnImage(*data);
    if (!held.view.Valid() && !held.tooLarge && data->hasUrls())
        held = CopiedFile(*data);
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
