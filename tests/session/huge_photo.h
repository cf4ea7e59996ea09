#pragma once

// A photo within the size rule that needs more memory than a lowered address-space limit
// leaves, and that limit itself, for the tests of running out of memory.

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/imaging/imaging.h"

namespace halvorn::testing {

/// The address and thread sanitizers reserve terabytes of address space: no limit can be set
/// under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressSpaceLimitsWork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kAddressSpaceLimitsWork = false;
#else
inline constexpr bool kAddressSpaceLimitsWork = true;
#endif
#else
inline constexpr bool kAddressSpaceLimitsWork = true;
#endif

inline constexpr int kHugePhotoSide = 20000;

/// A black 20000 × 20000 photo as an 8-bit gray PNG of about 400 KB: 400 MB decoded, 1.6 GB as
/// the session's BGRA pixels, under the 2 GB rule. False when it could not be written.
inline bool WriteHugePhoto(const std::string& path) {
    std::vector<std::uint8_t> black(std::size_t{kHugePhotoSide} * kHugePhotoSide, 0);
    const PixelView view{black.data(), kHugePhotoSide, kHugePhotoSide, kHugePhotoSide,
                         PixelLayout::Gray8};
    return SaveImageFile(path, view, {}).Ok();
}

/// Bytes of address space the process uses now.
inline std::uint64_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * 4096;
}

/// Lowers the process's address-space limit to what it uses now plus `headroom` bytes, for as
/// long as it lives; allocations past it fail (std::bad_alloc, null QImages).
class AddressSpaceLimit {
  public:
    explicit AddressSpaceLimit(std::uint64_t headroom) {
        ::getrlimit(RLIMIT_AS, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = AddressSpaceInUse() + headroom;
        active_ = ::setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() {
        if (active_)
            ::setrlimit(RLIMIT_AS, &previous_);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool Active() const { return active_; }

  private:
    rlimit previous_{};
    bool active_ = false;
};

}  // namespace halvorn::testing
