#include "calibration/card_files.h"

#include <algorithm>

#include "calibration/card_layout_json.h"
#include "engine/imaging/imaging.h"

namespace halvorn {

PixelBuffer CardPixels(const EngravedCard& card, int polarity) {
    PixelBuffer buffer;
    buffer.width = card.width;
    buffer.height = card.height;
    buffer.layout = card.oneBit ? PixelLayout::Mono1 : PixelLayout::Gray8;
    buffer.stride = TightStride(buffer.layout, card.width);
    buffer.pixels.assign(buffer.stride * static_cast<std::size_t>(card.height), 0);
    for (int y = 0; y < card.height; ++y) {
        const std::uint8_t* in = card.rows.data() + static_cast<std::size_t>(y) * card.width;
        std::uint8_t* out = buffer.pixels.data() + static_cast<std::size_t>(y) * buffer.stride;
        for (int x = 0; x < card.width; ++x) {
            const std::uint8_t v = polarity == 1 ? static_cast<std::uint8_t>(255 - in[x]) : in[x];
            if (!card.oneBit)
                out[x] = v;
            else if (v >= 128)
                out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
    }
    return buffer;
}

CardFileFailure WriteCardFiles(const TestCard& card, const std::string& imagePath,
                               const std::string& layoutPath) {
    SaveOptions save;
    save.dpiX = save.dpiY = card.layout.dpi;
    save.engraved = true;
    const PixelBuffer pixels = CardPixels(card.engraved, card.layout.params.polarity);
    if (!SaveImageFile(imagePath, pixels.View(), save))
        return CardFileFailure::Image;
    if (!WriteLayoutFile(layoutPath, card.layout))
        return CardFileFailure::Layout;
    return CardFileFailure::None;
}

bool WriteSimulatedCard(const BgrImage& burned, float dpi, const std::string& path) {
    const PixelView view{burned.pixels.data(), burned.width, burned.height,
                         static_cast<std::ptrdiff_t>(burned.width) * 3, PixelLayout::Bgr24};
    SaveOptions plain;
    plain.dpiX = plain.dpiY = dpi;
    return SaveImageFile(path, view, plain).Ok();
}

std::optional<BgrImage> ReadPhoto(const std::string& path) {
    DecodedImage decoded;
    if (!DecodeImageFile(path, PixelLayout::Bgr24, decoded))
        return std::nullopt;
    BgrImage photo;
    photo.width = decoded.width;
    photo.height = decoded.height;
    photo.pixels.resize(static_cast<std::size_t>(decoded.width) * decoded.height * 3);
    for (int y = 0; y < decoded.height; ++y)
        std::copy_n(decoded.pixels.data() + static_cast<std::size_t>(y) * decoded.stride,
                    static_cast<std::size_t>(decoded.width) * 3,
                    photo.pixels.data() + static_cast<std::size_t>(y) * decoded.width * 3);
    return photo;
}

}  // namespace halvorn
