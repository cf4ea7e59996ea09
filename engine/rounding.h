#pragma once

#include <cfloat>

namespace halvorn {

static_assert(FLT_EVAL_METHOD == 0, "single-precision arithmetic must be evaluated in single");

/// Rounds x to the nearest integer, halves to even, for |x| < 2^22: the value std::nearbyint
/// gives under the default rounding mode, computed inline. Adding 1.5 × 2^23 moves x into the
/// range whose spacing is exactly 1, so the addition itself rounds (half to even); subtracting
/// the constant again is exact.
inline float RoundHalfEvenSmall(float x) {
    constexpr float kShift = 12582912.0f;  // 1.5 × 2^23
    return (x + kShift) - kShift;
}

}  // namespace halvorn
