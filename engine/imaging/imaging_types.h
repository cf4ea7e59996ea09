#pragma once

// Plain types of the imaging layer. No Qt header here: the session logic and the command
// line use these without Qt.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

/// Pixel layouts the imaging layer reads and writes. Rows run top-down.
enum class PixelLayout {
    Bgra32,               ///< 4 bytes B, G, R, A; straight (not premultiplied) alpha
    Bgra32Premultiplied,  ///< 4 bytes B, G, R, A; colour already multiplied by alpha
    Bgr24,                ///< 3 bytes B, G, R
    Gray8,                ///< 1 byte, 0 black .. 255 white
    Mono1,                ///< 1 bit, most significant bit first; 0 black, 1 white
};

/// Bits one pixel takes in a layout (32, 32, 24, 8, 1).
int LayoutBitsPerPixel(PixelLayout layout);
/// Smallest row size in bytes for `width` pixels: ceil(width × bits ÷ 8). 0 for width ≤ 0.
std::size_t TightStride(PixelLayout layout, int width);

/// A non-owning view of caller pixels: `height` rows of `stride` bytes, top row first.
/// stride ≥ TightStride(layout, width). 32-bit layouts need data and stride on 4-byte
/// boundaries (the buffer is read as 32-bit words).
struct PixelView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    PixelLayout layout = PixelLayout::Bgra32;

    /// Non-null data, positive size, stride large enough, alignment as above.
    bool Valid() const;
};

/// Owned pixels, rows top-down and tightly packed (stride = TightStride(layout, width)).
struct PixelBuffer {
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::Bgra32;
    std::size_t stride = 0;
    std::vector<std::uint8_t> pixels;  ///< stride × height bytes

    PixelView View() const;
};

/// What the header of an image file tells before its pixels are decoded.
struct ImageInfo {
    int width = 0;   ///< after the stored orientation is applied
    int height = 0;  ///< after the stored orientation is applied
    /// Bits per pixel of the frame as stored (1, 8, 24, 32, 48 ...); 24 when it cannot be
    /// found.
    int bitsPerPixel = 24;
    double dpiX = 96.0;  ///< dots per inch; 96 where the file gives none (or zero)
    double dpiY = 96.0;
    bool resolutionRead = false;  ///< true when both values came from the file
};

/// Frame 0 of an image file converted to the layout the caller asked for.
struct DecodedImage : PixelBuffer {
    int bitsPerPixel = 24;  ///< as ImageInfo::bitsPerPixel
    double dpiX = 96.0;     ///< as ImageInfo::dpiX
    double dpiY = 96.0;
    bool resolutionRead = false;
};

enum class ImagingError {
    None,
    InvalidArgument,  ///< empty view, bad size, unknown layout
    CannotOpen,       ///< the file cannot be opened or read
    NotAnImage,       ///< no decoder recognises the data
    Corrupt,          ///< recognised but damaged or truncated
    TooLarge,         ///< the 32-bit pixel buffer would reach 2 GB (PixelBufferTooLarge)
    OutOfMemory,      ///< an allocation within the size rule failed
    WriteFailed,      ///< encoding or writing the file failed; any old file is unchanged
    NotRegularFile,   ///< the target exists but is no regular file (device, pipe, folder)
    Stopped,          ///< a stop was asked for before the file was complete; it is unchanged
};

/// Outcome of an imaging operation: success, or the kind of failure and a reason for
/// developers (callers show their own texts).
struct [[nodiscard]] ImagingResult {
    ImagingError error = ImagingError::None;
    std::string reason;
    /// For a file that could not be opened, written or replaced: the system's own words
    /// ("No space left on device"), which messages may quote; empty when it gave none.
    std::string systemReason;

    bool Ok() const { return error == ImagingError::None; }
    explicit operator bool() const { return Ok(); }

    static ImagingResult Success() { return {}; }
    static ImagingResult Failure(ImagingError error, std::string reason) {
        return {error, std::move(reason), {}};
    }
};

/// Containers the writer produces.
enum class ImageContainer { Bmp, Jpeg, Png, Tiff };

/// Container by the path's extension, compared lower-case: ".jpg"/".jpeg" JPEG, ".png" PNG,
/// ".tif"/".tiff" TIFF, anything else (no extension included) BMP.
ImageContainer ContainerForPath(std::string_view path);

/// The one size rule for images held in memory: true when a 32-bit pixel buffer of
/// width × height pixels would reach 2 GB (width × height × 4 ≥ 2^31). Such images are
/// refused before anything is allocated. Non-positive sizes are not too large.
bool PixelBufferTooLarge(std::int64_t width, std::int64_t height);

/// How an image is written.
struct SaveOptions {
    /// Resolution stored in the file, dots per inch; when either is not positive the file
    /// gets 96 × 96.
    double dpiX = 96.0;
    double dpiY = 96.0;
    bool flipHorizontal = false;  ///< both flips together turn the image by 180°
    bool flipVertical = false;
    /// The engraved image: a 1-bit source is written 1 bit per pixel with palette entry 0
    /// black and entry 1 white (PNG: that palette; TIFF: bilevel, 0 is black), by the colours
    /// of the source's own palette; any other source, and any JPEG, as 8-bit gray (BMP with
    /// the gray ramp palette). Otherwise BMP and JPEG get 24-bit BGR and PNG and TIFF 32-bit
    /// BGRA with straight alpha (TIFF: unassociated alpha).
    bool engraved = false;
};

}  // namespace halvorn
