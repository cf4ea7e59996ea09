#include "cli/image_type.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "engine/imaging/heif_reader.h"

namespace halvorn::cli {

ImageType ImageTypeOf(std::span<const std::uint8_t> head) {
    auto startsWith = [&](std::string_view magic, std::size_t at = 0) {
        return head.size() >= at + magic.size() &&
               std::equal(magic.begin(), magic.end(), head.begin() + static_cast<long>(at),
                          [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
    };
    if (startsWith("\x89PNG"))
        return {"png", "png"};
    if (startsWith("\xFF\xD8"))
        return {"jpeg", "jpg"};
    if (startsWith("BM"))
        return {"bmp", "bmp"};
    if (startsWith("II*") || startsWith(std::string_view("MM\0*", 4)))
        return {"tiff", "tif"};
    if (startsWith("GIF8"))
        return {"gif", "gif"};
    if (startsWith("RIFF") && startsWith("WEBP", 8))
        return {"webp", "webp"};
    switch (SniffHeif(head)) {
        case HeifBrand::Heic:
            return {"heic", "heic"};
        case HeifBrand::Avif:
            return {"avif", "avif"};
        case HeifBrand::Heif:
            return {"heif", "heif"};
        case HeifBrand::None:
            break;
    }
    return {"", "img"};
}

ImageType ImageTypeOfFile(const std::string& path) {
    std::array<std::uint8_t, 64> head{};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    return ImageTypeOf(
        {head.data(), static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount()))});
}

}  // namespace halvorn::cli
