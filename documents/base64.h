#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

/// Base64 of `bytes` with the standard alphabet ("+" and "/"), "=" padding to a multiple of
/// four characters, on one line. An empty block gives the empty text.
std::string EncodeBase64(std::span<const std::uint8_t> bytes);

/// The bytes of a base64 text. White space (space, tab, line feed, vertical tab, form feed,
/// carriage return) anywhere in the text is ignored, so wrapped lines decode. What is left
/// must be whole groups of four characters from the standard alphabet, with "=" only as the
/// last one or two characters of the last group (bits that the padding discards are ignored).
/// Anything else, including an empty text, gives an empty block.
std::vector<std::uint8_t> DecodeBase64(std::string_view text);

}  // namespace halvorn
