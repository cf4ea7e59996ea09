/*
 * Holds the arithmetic and validity rules that the imaging code shares: bits and bytes per row,
 * whether a caller's view can be read, which container a path means, and when an image is too
 * large. The row size builds on the bit depth, and the view check builds on both.
 */
#include "engine/imaging/imaging_types.h"

#include <cctype>
#include <cstdint>

namespace halvorn {

int LayoutBitsPerPixel(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Bgra32:
        case PixelLayout::Bgra32Premultiplied:
            return 32;
        case PixelLayout::Bgr24:
            return 24;
        case PixelLayout::Gray8:
            return 8;
        case PixelLayout::Mono1:
            return 1;
    }
    // A value outside the enum gives 0, which Valid() uses to refuse an unknown layout.
    return 0;
}

std::size_t TightStride(PixelLayout layout, int width) {
    if (width <= 0)
        return 0;
    // Widened before multiplying so the product is not computed in int. Ten Mono1 pixels give (10
    // + 7) / 8 = 2 bytes.
    const auto bits =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(LayoutBitsPerPixel(layout));
    return (bits + 7) / 8;
}

bool PixelView::Valid() const {
    if (data == nullptr || width <= 0 || height <= 0 || LayoutBitsPerPixel(layout) == 0) {
        return false;
    }
    // The sign is tested first because a negative stride cast to size_t would look huge and pass.
    if (stride <= 0 || static_cast<std::size_t>(stride) < TightStride(layout, width)) {
        return false;
    }
    if (LayoutBitsPerPixel(layout) == 32) {
        const auto address = reinterpret_cast<std::uintptr_t>(data);
        if (address % 4 != 0 || stride % 4 != 0)
            return false;
    }
    return true;
}

PixelView PixelBuffer::View() const {
    // The view borrows the vector's memory, so resizing or destroying the buffer invalidates it.
    return PixelView{pixels.data(), width, height, static_cast<std::ptrdiff_t>(stride), layout};
}

ImageContainer ContainerForPath(std::string_view path) {
    const auto slash = path.find_last_of('/');
    // Cuts off the folders first, so the dot in "a.png/scan" is not taken for an extension.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return ImageContainer::Bmp;
    std::string extension;
    for (char c : name.substr(dot)) {
        // The cast matters because tolower is undefined for negative char values, which non-ASCII
        // bytes can be.
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (extension == ".jpg" || extension == ".jpeg")
        return ImageContainer::Jpeg;
    if (extension == ".png")
        return ImageContainer::Png;
    if (extension == ".tif" || extension == ".tiff")
        return ImageContainer::Tiff;
    return ImageContainer::Bmp;
}

bool PixelBufferTooLarge(std::int64_t width, std::int64_t height) {
    // Also keeps a zero height out of the division below.
    if (width <= 0 || height <= 0)
        return false;
    constexpr std::int64_t kLimitPixels = (std::int64_t{1} << 31) / 4;
    // width × height ≥ 2^29, written as a division so huge values cannot overflow.
    const std::int64_t minimumWidth = kLimitPixels / height + (kLimitPixels % height != 0 ? 1 : 0);
    // For height 30000 the minimum is 17895 + 1 = 17896, so a width of 17895 still fits.
    return width >= minimumWidth;
}

}  // namespace halvorn
