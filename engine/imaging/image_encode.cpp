#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/bitmap_record.h"
#include "engine/imaging/codec_messages.h"
#include "engine/imaging/imaging.h"
#include "engine/imaging/png_writer.h"
#include "engine/imaging/qt_imaging.h"
#include "engine/imaging/replacing_file.h"

namespace halvorn {

namespace {

constexpr double kDefaultDpi = 96.0;
/// Highest resolution written; keeps pixels per metre inside 32 bits.
constexpr double kMaxDpi = 1.0e6;
/// Bytes gathered before each write of a BMP's rows.
constexpr std::size_t kWriteChunk = std::size_t{4} << 20;

/// The pixel format a file is written in.
PixelLayout TargetLayout(const QImage& source, ImageContainer container, bool engraved) {
    if (engraved) {
        return source.depth() == 1 && container != ImageContainer::Jpeg ? PixelLayout::Mono1
                                                                        : PixelLayout::Gray8;
    }
    return container == ImageContainer::Png || container == ImageContainer::Tiff
               ? PixelLayout::Bgra32
               : PixelLayout::Bgr24;
}

/*
 * Writes go through OpenReplacingFile: a temporary file beside the target that is synced and
 * renamed over it on commit, and discarded otherwise. QSaveFile only notices writes that fail
 * outright; a short write (disk full, file size limit) returns a partial count, and Qt's TIFF
 * encoder reports success even after its writes failed. So the file is opened unbuffered
 * (no bytes left to a final flush whose failure would go unseen) and every write is checked
 * for its full count, directly or through CheckedDevice; any shortfall cancels the commit.
 */

/// Replaces the target as CommitReplacingFile does, unless a stop was asked for: the
/// temporary file is then discarded and the target stays as it was.
ImagingResult Finish(QSaveFile& file, const QString& path, bool complete,
                     const std::stop_token& stop) {
    if (stop.stop_requested()) {
        file.cancelWriting();
        return ImagingResult::Failure(ImagingError::Stopped,
                                      "stopped before " + path.toStdString() + " was written");
    }
    return CommitReplacingFile(file, path, complete);
}

bool WriteAll(QIODevice& device, const char* data, std::size_t size) {
    return WriteFully(device, data, static_cast<qint64>(size));
}

/// A seekable pass-through to a file that remembers any write not taken in full.
class CheckedDevice : public QIODevice {
  public:
    explicit CheckedDevice(QFileDevice& target) : target_(target) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool Complete() const { return complete_; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return target_.size(); }
    bool seek(qint64 pos) override { return target_.seek(pos) && QIODevice::seek(pos); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        if (WriteFully(target_, data, length))
            return length;
        complete_ = false;
        return -1;
    }

  private:
    QFileDevice& target_;
    bool complete_ = true;
};

/// BMP through the engine's own record layout: 40-byte header, gray-ramp palette at
/// 8 bits and black/white palette (entry 0 black) at 1 bit, rows bottom-up padded to 4.
ImagingResult WriteBmp(const QString& path, const QImage& image, PixelLayout layout, double dpiX,
                       double dpiY, const std::stop_token& stop) {
    BitmapRecord record;
    if (!record.Init(image.width(), image.height(), LayoutBitsPerPixel(layout),
                     static_cast<float>(dpiX), static_cast<float>(dpiY))) {
        return ImagingResult::Failure(ImagingError::InvalidArgument, "unsupported image size");
    }
    const std::vector<std::uint8_t> headers = record.Serialise();  // no pixels: headers only
    const std::size_t rowBytes = TightStride(layout, image.width());
    QSaveFile file;
    if (ImagingResult r = OpenReplacingFile(file, path, QIODevice::Unbuffered); !r)
        return r;
    bool complete = WriteAll(file, reinterpret_cast<const char*>(headers.data()), headers.size());
    std::vector<char> chunk;
    chunk.reserve(std::max<std::size_t>(kWriteChunk, record.stride));
    for (int r = 0; complete && r < image.height() && !stop.stop_requested(); ++r) {
        const uchar* row = image.constScanLine(image.height() - 1 - r);
        const std::size_t start = chunk.size();
        chunk.resize(start + record.stride, 0);
        std::memcpy(chunk.data() + start, row, rowBytes);
        if (chunk.size() + record.stride > kWriteChunk || r + 1 == image.height()) {
            complete = WriteAll(file, chunk.data(), chunk.size());
            chunk.clear();
        }
    }
    return Finish(file, path, complete, stop);
}

/// JPEG and TIFF through Qt's encoders (PNG and BMP have writers of their own).
ImagingResult WriteWithQt(const QString& path, const QImage& image, ImageContainer container,
                          const std::stop_token& stop) {
    QSaveFile file;
    if (ImagingResult r = OpenReplacingFile(file, path, QIODevice::Unbuffered); !r)
        return r;
    CheckedDevice device(file);
    QImageWriter writer(&device, container == ImageContainer::Jpeg ? "jpeg" : "tiff");
    QuietImageCodecs(writer);
    const bool written = writer.write(image);
    const ImagingResult committed = Finish(file, path, written && device.Complete(), stop);
    if (!written && committed.error != ImagingError::Stopped && committed.systemReason.empty()) {
        return ImagingResult::Failure(
            ImagingError::WriteFailed,
            "cannot write " + path.toStdString() + ": " + writer.errorString().toStdString());
    }
    return committed;
}

ImagingResult WriteImageFileOrThrow(const QString& path, const QImage& source,
                                    const SaveOptions& options, const std::stop_token& stop) {
    if (source.isNull() || path.isEmpty()) {
        return ImagingResult::Failure(ImagingError::InvalidArgument, "no image or no path");
    }
    if (options.dpiX > kMaxDpi || options.dpiY > kMaxDpi) {
        return ImagingResult::Failure(ImagingError::InvalidArgument, "resolution out of range");
    }
    // Refused before any pixel is converted: only a regular file is ever replaced.
    if (ImagingResult r = CheckReplaceableTarget(path); !r)
        return r;
    const ImageContainer container = ContainerForPath(path.toStdString());
    const PixelLayout layout = TargetLayout(source, container, options.engraved);
    const QImage flipped = FlipImage(source, options.flipHorizontal, options.flipVertical);
    // JPEG gets 24-bit colour as Qt's encoder takes it; every other target its own layout.
    QImage image = layout == PixelLayout::Bgr24 && container == ImageContainer::Jpeg
                       ? DropAlpha(flipped)
                       : ConvertImage(flipped, layout);
    if (image.isNull()) {
        return ImagingResult::Failure(ImagingError::OutOfMemory, "pixel conversion failed");
    }
    const bool ownResolution = options.dpiX > 0.0 && options.dpiY > 0.0;
    const double dpiX = ownResolution ? options.dpiX : kDefaultDpi;
    const double dpiY = ownResolution ? options.dpiY : kDefaultDpi;
    if (container == ImageContainer::Bmp)
        return WriteBmp(path, image, layout, dpiX, dpiY, stop);
    image.setDotsPerMeterX(DpiToPelsPerMeter(static_cast<float>(dpiX)));
    image.setDotsPerMeterY(DpiToPelsPerMeter(static_cast<float>(dpiY)));
    if (container == ImageContainer::Png) {
        QSaveFile file;
        if (ImagingResult r = OpenReplacingFile(file, path, QIODevice::Unbuffered); !r)
            return r;
        return Finish(file, path, WritePng(file, image), stop);
    }
    return WriteWithQt(path, image, container, stop);
}

}  // namespace

ImagingResult WriteImageFile(const QString& path, const QImage& source, const SaveOptions& options,
                             const std::stop_token& stop) {
    try {
        return WriteImageFileOrThrow(path, source, options, stop);
    } catch (const std::bad_alloc&) {
        // The temporary file went with its QSaveFile; the target is as it was.
        return ImagingResult::Failure(ImagingError::OutOfMemory, "memory ran out while writing");
    }
}

ImagingResult SaveImageFile(const std::string& path, const PixelView& source,
                            const SaveOptions& options, const std::stop_token& stop) {
    const QImage image = WrapPixels(source);
    if (image.isNull()) {
        return ImagingResult::Failure(ImagingError::InvalidArgument, "invalid pixel view");
    }
    return WriteImageFile(QString::fromStdString(path), image, options, stop);
}

}  // namespace halvorn
