#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace halvorn::cli {

/// An image file's type told by its first bytes.
struct ImageType {
    std::string_view format;     ///< "png", "jpeg", "bmp", "tiff", "gif", "webp", "heic", "avif",
                                 ///< "heif"; empty when unknown
    std::string_view extension;  ///< the usual file name extension; "img" when unknown
};

/// The type of data beginning with `head` (the first 64 bytes are enough).
ImageType ImageTypeOf(std::span<const std::uint8_t> head);

/// The type of a file by its first bytes; unknown when it cannot be read.
ImageType ImageTypeOfFile(const std::string& path);

}  // namespace halvorn::cli
