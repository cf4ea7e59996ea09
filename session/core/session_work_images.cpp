// The work of the operations that give a session a new working image, and of saving one.
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>

#include "engine/bitmap_record.h"
#include "engine/imaging/imaging.h"
#include "session/core/session_text.h"
#include "session/core/session_work.h"

namespace halvorn {

namespace {

/// One decode at a time in the program: a decode sets the image reader's process-wide limits,
/// and two photographs decoded at once would need their memory at once.
std::mutex& DecodeLock() {
    static std::mutex lock;
    return lock;
}

/// An image over the size rule: the message, and the window that was to show it closes.
SessionResult OutOfMemoryOnOpen() {
    SessionResult r = SessionResult::Error(texts::kOutOfMemory, texts::kError);
    r.closeSession = true;
    return r;
}

/// Memory ran out within the size rule: the message; the session stays as it was.
SessionResult AllocationFailed() {
    return SessionResult::Error(texts::kOutOfMemory, texts::kError);
}

/// A photograph asked for where there is nothing: told apart from one that cannot be read.
bool NothingThere(const std::string& path) {
    std::error_code error;
    return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

/// Decodes the photograph (one decode at a time) and resamples it when asked: an empty
/// result with `failed` set when it cannot be had.
DecodedImage DecodePhotograph(const OpenRequest& request, OpenOutcome& out) {
    DecodedImage decoded;
    const std::lock_guard lock(DecodeLock());
    ImageInfo info;
    const ImagingResult probed = ReadImageInfo(request.path, info);
    const int targetWidth = request.resampleWidth > 0 ? request.resampleWidth : info.width;
    const int targetHeight = request.resampleHeight > 0 ? request.resampleHeight : info.height;
    if (probed.error == ImagingError::TooLarge ||
        (probed.Ok() && PixelBufferTooLarge(targetWidth, targetHeight))) {
        out.result = OutOfMemoryOnOpen();
        return decoded;
    }
    const ImagingResult read =
        probed.Ok() ? DecodeImageFile(request.path, PixelLayout::Bgra32, decoded) : probed;
    if (read.error == ImagingError::TooLarge) {
        out.result = OutOfMemoryOnOpen();
    } else if (read.error == ImagingError::OutOfMemory) {
        out.result = AllocationFailed();
    } else if (!read.Ok()) {
        out.result = SessionResult::Error(texts::kCannotReadImage, texts::kError, request.path);
    } else {
        out.photoWidth = decoded.width;
        out.photoHeight = decoded.height;
        if (targetWidth != decoded.width || targetHeight != decoded.height) {
            PixelBuffer scaled;
            if (!ScalePixels(decoded.View(), targetWidth, targetHeight, scaled))
                out.result = AllocationFailed();
            else
                static_cast<PixelBuffer&>(decoded) = std::move(scaled);
        }
    }
    if (!out.result)
        decoded = DecodedImage{};
    return decoded;
}

OpenOutcome OpenPhotographOrThrow(const OpenRequest& request, const WorkContext& context) {
    OpenOutcome out;
    if (NothingThere(request.path)) {
        out.result = SessionResult::Error(texts::kNoSuchFile, texts::kError, request.path);
        return out;
    }
    DecodedImage decoded = DecodePhotograph(request, out);
    if (!out.result)
        return out;
    context.Report(20);
    out.dpiX = decoded.dpiX;
    out.dpiY = decoded.dpiY;
    out.bitsPerPixel = decoded.bitsPerPixel;
    out.base = MakeBaseImages(ShareBytes(std::move(decoded.pixels)), decoded.width, decoded.height,
                              request.polarity, request.demand);
    context.Report(50);
    return out;
}

/// A failed save: text 40241 with the path and, where one is known, the reason (the system's
/// words, or that the path is no regular file); an allocation that failed is out of memory.
SessionResult SaveFailure(const std::string& path, const ImagingResult& failure) {
    if (failure.error == ImagingError::OutOfMemory)
        return AllocationFailed();
    SessionResult result = SessionResult::Error(texts::kSaveImageFailed, 0, path);
    if (failure.error == ImagingError::NotRegularFile) {
        result.message.detail +=
            SessionText(texts::kReasonLabel) + SessionText(texts::kNotRegularFile);
    } else if (!failure.systemReason.empty()) {
        result.message.detail +=
            SessionText(texts::kReasonLabel) + CutForMessage(failure.systemReason);
    }
    return result;
}

}  // namespace

OpenOutcome OpenPhotograph(const OpenRequest& request, const WorkContext& context) {
    try {
        return OpenPhotographOrThrow(request, context);
    } catch (const std::bad_alloc&) {
        OpenOutcome out;
        out.result = AllocationFailed();
        return out;
    }
}

namespace {

PasteOutcome TakePastedImageOrThrow(const PasteRequest& request, const WorkContext& context) {
    PasteOutcome out;
    PixelBuffer bgra;
    if (!ConvertPixels(request.view, PixelLayout::Bgra32, bgra)) {
        out.result = AllocationFailed();
        return out;
    }
    for (std::size_t i = 3; i < bgra.pixels.size(); i += 4)
        bgra.pixels[i] = 255;  // alpha ignored
    context.Report(20);
    out.base = MakeBaseImages(ShareBytes(std::move(bgra.pixels)), bgra.width, bgra.height,
                              request.polarity, request.demand);
    context.Report(50);
    return out;
}

ResampleOutcome ResampleImageOrThrow(const ResampleRequest& request, const WorkContext& context) {
    ResampleOutcome out;
    context.Report(10);
    const BaseImages& base = request.base;
    const PixelView source{base.original->data(), base.width, base.height,
                           static_cast<std::ptrdiff_t>(base.width) * 4, PixelLayout::Bgra32};
    context.Report(50);
    PixelBuffer scaled;
    if (!ScalePixels(source, request.width, request.height, scaled)) {
        out.result = AllocationFailed();
        return out;
    }
    if (context.Stopped()) {
        out.stopped = true;
        return out;
    }
    context.Report(80);
    out.base = MakeBaseImages(ShareBytes(std::move(scaled.pixels)), request.width, request.height,
                              request.polarity, request.demand);
    out.stopped = context.Stopped();
    return out;
}

BackgroundOutcome RemoveImageBackgroundOrThrow(const BackgroundRequest& request,
                                               const WorkContext& context) {
    BackgroundOutcome out;
    out.model = request.files.model;
    const BaseImages& base = request.base;
    context.Report(10);
    // The shared original never changes: the alpha is taken out of a copy.
    std::vector<std::uint8_t> pixels = *base.original;
    out.removal = RemoveBackground(pixels, static_cast<std::uint32_t>(base.width),
                                   static_cast<std::uint32_t>(base.height), request.files);
    if (!out.removal.Removed())
        return out;
    if (context.Stopped()) {
        out.stopped = true;
        return out;
    }
    context.Report(60);
    out.base = MakeBaseImages(ShareBytes(std::move(pixels)), base.width, base.height,
                              request.polarity, request.demand);
    context.Report(80);
    out.stopped = context.Stopped();
    return out;
}

}  // namespace

PasteOutcome TakePastedImage(const PasteRequest& request, const WorkContext& context) {
    try {
        return TakePastedImageOrThrow(request, context);
    } catch (const std::bad_alloc&) {
        PasteOutcome out;
        out.result = AllocationFailed();
        return out;
    }
}

ResampleOutcome ResampleImage(const ResampleRequest& request, const WorkContext& context) {
    try {
        return ResampleImageOrThrow(request, context);
    } catch (const std::bad_alloc&) {
        ResampleOutcome out;
        out.result = AllocationFailed();
        return out;
    }
}

BackgroundOutcome RemoveImageBackground(const BackgroundRequest& request,
                                        const WorkContext& context) {
    try {
        return RemoveImageBackgroundOrThrow(request, context);
    } catch (const std::bad_alloc&) {
        // The mask went to a copy: the photograph is as it was.
        BackgroundOutcome out;
        out.model = request.files.model;
        out.outOfMemory = true;
        return out;
    }
}

namespace {

/// The engraved file's pixels, rows turned top-down: 1-bit as Mono1, 8-bit as Gray8.
bool LoadEngravedFile(const std::string& path, PixelBuffer& out) {
    BitmapRecord record;
    record.path = path;
    if (!record.LoadFile())
        return false;
    const int bpp = record.BitsPerPixel();
    if (bpp != 1 && bpp != 8)
        return false;
    out.width = record.Width();
    out.height = record.Height();
    out.layout = bpp == 1 ? PixelLayout::Mono1 : PixelLayout::Gray8;
    out.stride = record.stride;
    out.pixels.resize(static_cast<std::size_t>(record.stride) *
                      static_cast<std::size_t>(out.height));
    for (int i = 0; i < out.height; ++i) {
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(i) * record.stride,
                    record.Row(out.height - 1 - i), record.stride);
    }
    return true;
}

}  // namespace

SessionResult SaveSessionImage(const SaveRequest& request, const WorkContext& context) {
    const SaveOptions& options = request.options;
    ImagingResult written = ImagingResult::Failure(ImagingError::InvalidArgument, "no image");
    try {
        if (request.kind == ImageKind::Engraved) {
            PixelBuffer engraved;
            if (LoadEngravedFile(request.engravedFile, engraved))
                written = SaveImageFile(request.path, engraved.View(), options, context.stop);
        } else if (const PixelView view = request.image.View(); view.Valid()) {
            written = SaveImageFile(request.path, view, options, context.stop);
        }
    } catch (const std::bad_alloc&) {
        return AllocationFailed();
    }
    if (written.error == ImagingError::Stopped)
        return SessionResult::Silent();
    if (!written)
        return SaveFailure(request.path, written);
    return SessionResult::Success();
}

}  // namespace halvorn
