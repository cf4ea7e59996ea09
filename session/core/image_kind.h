#pragma once

namespace halvorn {

/// The four images of a session; the numbers are stored in session files.
enum class ImageKind { Original = 0, Grayscale = 1, Engraved = 2, Simulated = 3 };

inline constexpr int kImageKindCount = 4;

/// A stored view index as an image kind; anything outside 0..3 is the original.
inline ImageKind ImageKindFromIndex(int index) {
    return index >= 0 && index < kImageKindCount ? static_cast<ImageKind>(index)
                                                 : ImageKind::Original;
}

}  // namespace halvorn
