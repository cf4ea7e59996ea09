/*
 * Converts integers and floats to and from little-endian bytes with shifts, so the result does not
 * depend on the host's byte order.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace halvorn {

/// Little-endian reads and writes at a byte pointer (no alignment assumed).
inline void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t GetLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetLe32(const std::uint8_t* p) {
    // Each byte is widened to unsigned first, because a top byte of 0x80 or more shifted by 24
    // does not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutLeF32(std::uint8_t* p, float v) {
    // The float's bit pattern is stored unchanged, so GetLeF32 restores it exactly.
    PutLe32(p, std::bit_cast<std::uint32_t>(v));
}
inline float GetLeF32(const std::uint8_t* p) {
    return std::bit_cast<float>(GetLe32(p));
}

}  // namespace halvorn
