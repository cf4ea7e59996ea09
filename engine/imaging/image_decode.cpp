#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/imaging/codec_messages.h"
#include "engine/imaging/header_probe.h"
#include "engine/imaging/heif_reader.h"
#include "engine/imaging/imaging.h"
#include "engine/imaging/qt_imaging.h"

namespace halvorn {

namespace {

constexpr double kFallbackDpi = 96.0;

/// The contents of a file, memory-mapped where the system allows, read otherwise.
class FileBytes {
  public:
    ImagingResult Load(const QString& path) {
        // Only regular files are photographs: a device would be read until memory runs out,
        // and opening a FIFO would block. Opened without blocking, checked, then handed on.
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return ImagingResult::Failure(
                ImagingError::CannotOpen,
                "cannot open " + path.toStdString() + ": " + std::strerror(errno));
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return ImagingResult::Failure(
                ImagingError::CannotOpen,
                "cannot open " + path.toStdString() + ": not a regular file");
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return ImagingResult::Failure(
                ImagingError::CannotOpen,
                "cannot open " + path.toStdString() + ": " + file_.errorString().toStdString());
        }
        const qint64 size = file_.size();
        if (size > 0) {
            if (uchar* mapped = file_.map(0, size)) {
                bytes_ = {mapped, static_cast<std::size_t>(size)};
                return ImagingResult::Success();
            }
        }
        owned_ = file_.readAll();
        if (file_.error() != QFileDevice::NoError) {
            return ImagingResult::Failure(
                ImagingError::CannotOpen,
                "cannot read " + path.toStdString() + ": " + file_.errorString().toStdString());
        }
        bytes_ = {reinterpret_cast<const std::uint8_t*>(owned_.constData()),
                  static_cast<std::size_t>(owned_.size())};
        return ImagingResult::Success();
    }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

  private:
    QFile file_;
    QByteArray owned_;
    std::span<const std::uint8_t> bytes_;
};

/// Bits per pixel a decoded format stands for, for formats the header probe does not know.
int BitsOfQtFormat(QImage::Format format) {
    switch (format) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return 1;
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8:
        case QImage::Format_Alpha8:
            return 8;
        case QImage::Format_Grayscale16:
        case QImage::Format_RGB16:
        case QImage::Format_RGB555:
        case QImage::Format_RGB444:
            return 16;
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
        case QImage::Format_A2BGR30_Premultiplied:
        case QImage::Format_A2RGB30_Premultiplied:
            return 32;
        case QImage::Format_RGBX64:
            return 48;
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied:
            return 64;
        default:
            return 24;
    }
}

std::string SizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

/// Reads the header, applies the checks every decode makes before allocating, and decodes
/// the pixels when `image` is given.
ImagingResult ReadFrameOrThrow(std::span<const std::uint8_t> bytes, QImage* image,
                               ImageInfo& info) {
    if (bytes.empty()) {
        return ImagingResult::Failure(ImagingError::NotAnImage, "the data is empty");
    }
    if (SniffHeif(bytes) != HeifBrand::None)
        return ReadHeifFrame(bytes, image, info);
    const HeaderFacts facts = ProbeHeader(bytes);
    QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size()));
    QBuffer device(&raw);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    // Qt refuses large images by default; the size rule below replaces its limit.
    QImageReader::setAllocationLimit(0);
    QuietImageCodecs(reader);

    if (!reader.canRead()) {
        if (facts.format != SniffedFormat::Unknown) {
            return ImagingResult::Failure(ImagingError::Corrupt, "the image header is damaged");
        }
        return ImagingResult::Failure(ImagingError::NotAnImage,
                                      "not an image in a format that can be read");
    }
    const QSize headerSize = reader.size();
    const std::int64_t width = headerSize.isValid() ? headerSize.width() : facts.width;
    const std::int64_t height = headerSize.isValid() ? headerSize.height() : facts.height;
    // A damaged header can promise any size: data that stops short of what its header
    // describes is damaged, whatever size it claims.
    if (facts.truncated) {
        return ImagingResult::Failure(ImagingError::Corrupt,
                                      "the file ends before its image data does");
    }
    if (PixelBufferTooLarge(width, height)) {
        return ImagingResult::Failure(
            ImagingError::TooLarge,
            "an image of " + SizeText(width, height) + " pixels is too large to hold in memory");
    }

    if (image == nullptr && (width <= 0 || height <= 0)) {
        return ImagingResult::Failure(ImagingError::Corrupt, "the image size cannot be read");
    }

    const bool quarterTurn =
        reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    ImageInfo result;
    result.width = static_cast<int>(quarterTurn ? height : width);
    result.height = static_cast<int>(quarterTurn ? width : height);
    QImage decoded;
    if (image != nullptr) {
        if (!reader.read(&decoded)) {
            // Qt's decoders fail the same way when their image cannot be allocated: an image
            // of the header's size that cannot be had now means memory ran out.
            // After a failed read a decoder may report a format it never set: taken as a
            // number, and only a format Qt knows is used.
            const int reported = static_cast<int>(reader.imageFormat());
            const QImage::Format format =
                reported > QImage::Format_Invalid && reported < QImage::NImageFormats
                    ? static_cast<QImage::Format>(reported)
                    : QImage::Format_ARGB32;
            if (width > 0 && height > 0 &&
                QImage(static_cast<int>(width), static_cast<int>(height), format).isNull()) {
                return ImagingResult::Failure(ImagingError::OutOfMemory,
                                              "memory ran out while decoding an image of " +
                                                  SizeText(width, height) + " pixels");
            }
            return ImagingResult::Failure(
                ImagingError::Corrupt,
                "the image cannot be decoded: " + reader.errorString().toStdString());
        }
        if (PixelBufferTooLarge(decoded.width(), decoded.height())) {
            return ImagingResult::Failure(ImagingError::TooLarge,
                                          "an image of " +
                                              SizeText(decoded.width(), decoded.height()) +
                                              " pixels is too large to hold in memory");
        }
        result.width = decoded.width();
        result.height = decoded.height();
    }

    const QImage::Format format = image != nullptr ? decoded.format() : reader.imageFormat();
    result.bitsPerPixel = facts.bitsPerPixel > 0 ? facts.bitsPerPixel : BitsOfQtFormat(format);
    double dpiX = facts.dpiX > 0.0 ? facts.dpiX : kFallbackDpi;
    double dpiY = facts.dpiY > 0.0 ? facts.dpiY : kFallbackDpi;
    if (quarterTurn)
        std::swap(dpiX, dpiY);
    result.dpiX = dpiX;
    result.dpiY = dpiY;
    result.resolutionRead = facts.dpiX > 0.0 && facts.dpiY > 0.0;

    if (image != nullptr)
        *image = std::move(decoded);
    info = result;
    return ImagingResult::Success();
}

ImagingResult ReadFrame(std::span<const std::uint8_t> bytes, QImage* image, ImageInfo& info) {
    try {
        return ReadFrameOrThrow(bytes, image, info);
    } catch (const std::bad_alloc&) {
        return ImagingResult::Failure(ImagingError::OutOfMemory, "memory ran out while decoding");
    }
}

ImagingResult DecodeTo(std::span<const std::uint8_t> bytes, PixelLayout layout, DecodedImage& out) {
    QImage image;
    ImageInfo info;
    if (ImagingResult r = ReadFrame(bytes, &image, info); !r)
        return r;
    DecodedImage decoded;
    if (ImagingResult r = CopyToBuffer(image, layout, decoded); !r)
        return r;
    decoded.bitsPerPixel = info.bitsPerPixel;
    decoded.dpiX = info.dpiX;
    decoded.dpiY = info.dpiY;
    decoded.resolutionRead = info.resolutionRead;
    out = std::move(decoded);
    return ImagingResult::Success();
}

}  // namespace

ImagingResult ReadImageFrame(const QString& path, QImage& image, ImageInfo& info) {
    FileBytes file;
    if (ImagingResult r = file.Load(path); !r)
        return r;
    return ReadFrame(file.Bytes(), &image, info);
}

ImagingResult ReadImageFrame(std::span<const std::uint8_t> bytes, QImage& image, ImageInfo& info) {
    return ReadFrame(bytes, &image, info);
}

ImagingResult ReadImageInfo(const std::string& path, ImageInfo& info) {
    FileBytes file;
    if (ImagingResult r = file.Load(QString::fromStdString(path)); !r)
        return r;
    return ReadFrame(file.Bytes(), nullptr, info);
}

ImagingResult DecodeImageFile(const std::string& path, PixelLayout layout, DecodedImage& out) {
    FileBytes file;
    if (ImagingResult r = file.Load(QString::fromStdString(path)); !r)
        return r;
    return DecodeTo(file.Bytes(), layout, out);
}

ImagingResult DecodeImageBytes(std::span<const std::uint8_t> bytes, PixelLayout layout,
                               DecodedImage& out) {
    return DecodeTo(bytes, layout, out);
}

}  // namespace halvorn
