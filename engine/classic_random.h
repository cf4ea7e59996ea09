#pragma once

#include <cstdint>

namespace halvorn {

inline constexpr int kClassicRandomMax = 32767;

/// The classic linear congruential generator with values 0..32767:
/// state = state × 214013 + 2531011 (mod 2^32), value = (state >> 16) & 0x7FFF.
/// The same seed always gives the same sequence, on every platform.
class ClassicRandom {
  public:
    explicit ClassicRandom(std::uint32_t seed) : state_(seed) {}

    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

  private:
    std::uint32_t state_;
};

}  // namespace halvorn
