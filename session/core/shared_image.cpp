#include "session/core/shared_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/parallel.h"

namespace halvorn {

namespace {

/// Levels stop once the smaller side is below this.
constexpr int kSmallestSide = 32;
/// Rows of the reduced level a band of work makes at least.
constexpr int kBandRows = 16;

int HalfSide(int side) {
    return (side + 1) / 2;
}

bool HasNextLevel(int width, int height) {
    return std::min(width, height) >= 2 * kSmallestSide;
}

ImagePlane NewPlane(int width, int height, PixelLayout layout, std::vector<std::uint8_t>& bytes) {
    ImagePlane plane;
    plane.width = width;
    plane.height = height;
    plane.layout = layout;
    plane.stride = static_cast<std::ptrdiff_t>(TightStride(layout, width));
    bytes.resize(static_cast<std::size_t>(plane.stride) * static_cast<std::size_t>(height));
    return plane;
}

std::uint8_t Average(int a, int b, int c, int d) {
    return static_cast<std::uint8_t>((a + b + c + d + 2) / 4);
}

/// Gray8 halving of `in` into `out` (sizes HalfSide of in's), rows [first, last) of out.
void HalveGrayRows(const PixelView& in, std::uint8_t* out, int outWidth, RowRange rows) {
    const int w = in.width;
    const int h = in.height;
    for (int y = rows.first; y < rows.last; ++y) {
        const std::uint8_t* row0 = in.data + static_cast<std::ptrdiff_t>(2 * y) * in.stride;
        const std::uint8_t* row1 =
            in.data + static_cast<std::ptrdiff_t>(std::min(2 * y + 1, h - 1)) * in.stride;
        std::uint8_t* dst = out + static_cast<std::ptrdiff_t>(y) * outWidth;
        const int whole = w / 2;  // output columns with both source columns inside
        for (int x = 0; x < whole; ++x)
            dst[x] = Average(row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]);
        if (whole < outWidth)
            dst[whole] = Average(row0[w - 1], row0[w - 1], row1[w - 1], row1[w - 1]);
    }
}

/// (a + b + 1) ÷ 2, which the compiler makes one vector instruction for 16 bytes at once.
inline std::uint8_t Mean(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a + b + 1u) >> 1);
}

/// One halved row of colour, three channels per pixel (blue, green, red) from a source row
/// pair of `Step`-byte pixels into `DstStep`-byte pixels (alpha 255 when there are four). Each
/// channel is the mean of the two vertical means, each rounded up.
///
/// In two passes, each a plain loop over bytes: every byte k of the pair of rows averaged with
/// byte k + Step (so the bytes of pixel 2x hold the pixel's average), then those pixels picked
/// out.
template <int Step, int DstStep>
void HalveColourRowOf(const std::uint8_t* row0, const std::uint8_t* row1, int width,
                      std::uint8_t* dst) {
    const int whole = width / 2;  // output pixels with both source columns inside
    thread_local std::vector<std::uint8_t> sums;
    const std::size_t count = static_cast<std::size_t>(whole) * 2 * Step;
    if (sums.size() < count + 4)
        sums.resize(count + 4);
    std::uint8_t* t = sums.data();
    const std::size_t paired = count >= Step ? count - Step : 0;
    for (std::size_t k = 0; k < paired; ++k)
        t[k] = Mean(Mean(row0[k], row1[k]), Mean(row0[k + Step], row1[k + Step]));
    for (int x = 0; x < whole; ++x) {
        const std::uint8_t* from = t + static_cast<std::ptrdiff_t>(x) * 2 * Step;
        std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(x) * DstStep;
        if constexpr (DstStep == 4) {
            std::memcpy(d, from, 3);
            d[3] = 255;
        } else if (x + 1 < whole) {
            // Four bytes at once; the fourth is the next pixel's, written over next.
            std::memcpy(d, from, 4);
        } else {
            std::memcpy(d, from, 3);
        }
    }
    if (whole < HalfSide(width)) {
        const std::uint8_t* a = row0 + (width - 1) * Step;
        const std::uint8_t* b = row1 + (width - 1) * Step;
        std::uint8_t* d = dst + whole * DstStep;
        for (int c = 0; c < 3; ++c)
            d[c] = Mean(a[c], b[c]);
        if constexpr (DstStep == 4)
            d[3] = 255;
    }
}

void HalveColourRow(const std::uint8_t* row0, const std::uint8_t* row1, int width, int step,
                    std::uint8_t* dst, int dstStep) {
    if (step == 3 && dstStep == 3)
        HalveColourRowOf<3, 3>(row0, row1, width, dst);
    else if (step == 3)
        HalveColourRowOf<3, 4>(row0, row1, width, dst);
    else if (dstStep == 3)
        HalveColourRowOf<4, 3>(row0, row1, width, dst);
    else
        HalveColourRowOf<4, 4>(row0, row1, width, dst);
}

/// Level 2 of a colour image straight from the image, rows [first, last): each pixel averages
/// two pixels of level 1, each made as HalveColourRow makes it, so the bytes are those of two
/// halvings one after the other.
void QuarterColourRows(const PixelView& in, std::uint8_t* out, std::ptrdiff_t outStride,
                       RowRange rows) {
    const int step = in.layout == PixelLayout::Bgr24 ? 3 : 4;
    const int w1 = HalfSide(in.width);
    const int h1 = HalfSide(in.height);
    std::vector<std::uint8_t> halves(static_cast<std::size_t>(w1) * 3 * 2);
    std::uint8_t* half0 = halves.data();
    std::uint8_t* half1 = halves.data() + static_cast<std::ptrdiff_t>(w1) * 3;
    const auto source = [&](int r) {
        return in.data + static_cast<std::ptrdiff_t>(std::min(r, in.height - 1)) * in.stride;
    };
    for (int y = rows.first; y < rows.last; ++y) {
        const int r0 = 2 * y;
        const int r1 = std::min(2 * y + 1, h1 - 1);
        HalveColourRow(source(2 * r0), source(2 * r0 + 1), in.width, step, half0, 3);
        HalveColourRow(source(2 * r1), source(2 * r1 + 1), in.width, step, half1, 3);
        HalveColourRow(half0, half1, w1, 3, out + static_cast<std::ptrdiff_t>(y) * outStride, 4);
    }
}

/// Colour halving of `in` (Bgr24 or Bgra32) into `outStep`-byte pixels (Bgr24, or Bgra32 with
/// alpha 255), rows [first, last) of out.
void HalveColourRows(const PixelView& in, std::uint8_t* out, std::ptrdiff_t outStride, int outStep,
                     RowRange rows) {
    const int step = in.layout == PixelLayout::Bgr24 ? 3 : 4;
    for (int y = rows.first; y < rows.last; ++y) {
        const std::uint8_t* row0 = in.data + static_cast<std::ptrdiff_t>(2 * y) * in.stride;
        const std::uint8_t* row1 =
            in.data + static_cast<std::ptrdiff_t>(std::min(2 * y + 1, in.height - 1)) * in.stride;
        HalveColourRow(row0, row1, in.width, step, out + static_cast<std::ptrdiff_t>(y) * outStride,
                       outStep);
    }
}

/// The next level after `from` (which is level `shift` − 1, or the image for colour level 2),
/// in `bytes` (any size: resized).
ShownImage::Level MakeLevel(const ImagePlane& from, int shift, bool quarterFromImage,
                            std::vector<std::uint8_t> bytes) {
    const bool gray = from.layout == PixelLayout::Gray8;
    int width = HalfSide(from.width);
    int height = HalfSide(from.height);
    if (quarterFromImage) {
        width = HalfSide(width);
        height = HalfSide(height);
    }
    // The half-size level of a 24-bit image stays 24-bit: it is the largest of the levels.
    PixelLayout layout = gray ? PixelLayout::Gray8 : PixelLayout::Bgra32;
    if (shift == 1 && from.layout == PixelLayout::Bgr24)
        layout = PixelLayout::Bgr24;
    ImagePlane plane = NewPlane(width, height, layout, bytes);
    const PixelView in = from.View();
    std::uint8_t* out = bytes.data();
    ForEachBand(height, kBandRows, [&](RowRange band) {
        if (gray)
            HalveGrayRows(in, out, width, band);
        else if (quarterFromImage)
            QuarterColourRows(in, out, plane.stride, band);
        else
            HalveColourRows(in, out, plane.stride, layout == PixelLayout::Bgr24 ? 3 : 4, band);
    });
    plane.bytes = ShareBytes(std::move(bytes));
    return {shift, std::move(plane)};
}

}  // namespace

SharedBytes ShareBytes(std::vector<std::uint8_t> bytes) {
    // Not a const vector itself: a session may take the bytes of an image nobody holds any
    // more to write its next image over.
    return std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
}

PixelView ImagePlane::View() const {
    if (Empty())
        return {};
    return {bytes->data(), width, height, stride, layout};
}

SharedShownImage MakeShownImage(ImagePlane full, ShownLevels levels, LevelBuffers* recycled) {
    if (full.Empty() || full.layout == PixelLayout::Mono1)
        return nullptr;
    auto shown = std::make_shared<ShownImage>();
    shown->full = std::move(full);
    if (levels == ShownLevels::None)
        return shown;
    // Grey halves cost little: a grey image keeps the half-size level whatever was asked.
    const bool gray = shown->full.layout == PixelLayout::Gray8;
    const bool skipHalf = levels == ShownLevels::FromQuarter && !gray;
    int width = shown->full.width;
    int height = shown->full.height;
    const ImagePlane* from = &shown->full;
    for (int shift = 1; HasNextLevel(width, height); ++shift) {
        width = HalfSide(width);
        height = HalfSide(height);
        if (skipHalf && shift == 1)
            continue;
        const bool quarter = skipHalf && shift == 2;
        std::vector<std::uint8_t> bytes;
        if (recycled && !recycled->empty()) {
            bytes = std::move(recycled->front());
            recycled->erase(recycled->begin());
        }
        shown->levels.push_back(MakeLevel(*from, shift, quarter, std::move(bytes)));
        from = &shown->levels.back().plane;
    }
    return shown;
}

bool TakeBuffers(SharedShownImage& image, std::vector<std::uint8_t>& pixels, LevelBuffers& levels) {
    if (!image || image.use_count() > 1 || image->full.bytes.use_count() > 1)
        return false;
    for (const ShownImage::Level& level : image->levels) {
        if (level.plane.bytes.use_count() > 1)
            return false;
    }
    // ShareBytes made every vector as one that is not const itself.
    const auto take = [](const SharedBytes& shared) {
        return std::move(const_cast<std::vector<std::uint8_t>&>(*shared));
    };
    if (pixels.empty())
        pixels = take(image->full.bytes);
    if (levels.empty()) {
        for (const ShownImage::Level& level : image->levels)
            levels.push_back(take(level.plane.bytes));
    }
    image.reset();
    return true;
}

ImagePlane CopyForShowing(const PixelView& view) {
    if (!view.Valid())
        return {};
    const bool gray = view.layout == PixelLayout::Gray8 || view.layout == PixelLayout::Mono1;
    std::vector<std::uint8_t> bytes;
    ImagePlane plane =
        NewPlane(view.width, view.height, gray ? PixelLayout::Gray8 : PixelLayout::Bgra32, bytes);
    for (int y = 0; y < view.height; ++y) {
        const std::uint8_t* src = view.data + static_cast<std::ptrdiff_t>(y) * view.stride;
        std::uint8_t* dst = bytes.data() + static_cast<std::ptrdiff_t>(y) * plane.stride;
        for (int x = 0; x < view.width; ++x) {
            switch (view.layout) {
                case PixelLayout::Gray8:
                    dst[x] = src[x];
                    break;
                case PixelLayout::Mono1:
                    dst[x] = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
                    break;
                case PixelLayout::Bgr24:
                    std::copy_n(src + 3 * x, 3, dst + 4 * x);
                    dst[4 * x + 3] = 255;
                    break;
                case PixelLayout::Bgra32:
                case PixelLayout::Bgra32Premultiplied:
                    // Premultiplied colour over black is what its channels hold.
                    std::copy_n(src + 4 * x, 3, dst + 4 * x);
                    dst[4 * x + 3] = 255;
                    break;
            }
        }
    }
    plane.bytes = ShareBytes(std::move(bytes));
    return plane;
}

}  // namespace halvorn
