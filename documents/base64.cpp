#include "documents/base64.h"

#include <array>

namespace halvorn {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::int8_t kNotBase64 = -1;
constexpr std::int8_t kSpace = -2;
constexpr std::int8_t kPad = -3;

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table)
        entry = kNotBase64;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
        table[static_cast<unsigned char>(c)] = kSpace;
    }
    table[static_cast<unsigned char>('=')] = kPad;
    return table;
}

constexpr std::array<std::int8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string EncodeBase64(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2)
            group |= std::uint32_t{bytes[i + 1]} << 8;
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::vector<std::uint8_t> DecodeBase64(std::string_view text) {
    // Gather the significant characters as 6-bit values (padding kept as kPad).
    std::vector<std::int8_t> symbols;
    symbols.reserve(text.size());
    for (const char c : text) {
        const std::int8_t code = kDecode[static_cast<unsigned char>(c)];
        if (code == kSpace)
            continue;
        if (code == kNotBase64)
            return {};
        symbols.push_back(code);
    }
    if (symbols.empty() || symbols.size() % 4 != 0)
        return {};

    std::size_t padding = 0;
    while (padding < 2 && symbols[symbols.size() - 1 - padding] == kPad)
        ++padding;
    const std::size_t significant = symbols.size() - padding;
    for (std::size_t i = 0; i < significant; ++i) {
        if (symbols[i] == kPad)
            return {};  // "=" anywhere but at the very end
    }

    std::vector<std::uint8_t> bytes;
    bytes.reserve(symbols.size() / 4 * 3);
    for (std::size_t i = 0; i < symbols.size(); i += 4) {
        const bool last = i + 4 == symbols.size();
        const std::size_t pads = last ? padding : 0;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::int8_t s = symbols[i + k];
            group = (group << 6) | static_cast<std::uint32_t>(s == kPad ? 0 : s);
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (pads < 2)
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (pads < 1)
            bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return bytes;
}

}  // namespace halvorn
