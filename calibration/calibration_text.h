#pragma once

#include <string>

#include "calibration/card_finder.h"

namespace halvorn {

namespace texts {
inline constexpr int kNoCardFound = 41600;
inline constexpr int kCardPartlyOutside = 41601;
inline constexpr int kPhotoTooDark = 41602;
inline constexpr int kWhiteReferenceBurned = 41603;
inline constexpr int kPhotoTooBright = 41604;
inline constexpr int kNoBurnVisible = 41605;
inline constexpr int kPhotoNotAnImage = 41606;
inline constexpr int kLayoutUnreadable = 41607;  ///< %s: what is wrong
inline constexpr int kPowerOfManyRows = 41608;
inline constexpr int kTooManyPowers = 41609;
inline constexpr int kShippedMaterialName = 41610;  ///< %s: the name
inline constexpr int kMaterialOfOtherType = 41611;  ///< %s: the name, %s: the type
inline constexpr int kLibraryNotWritten = 41612;
inline constexpr int kSurfaceNotWritten = 41613;
inline constexpr int kCardDoesNotFit = 41614;  ///< %s: the size asked for, %s: the least size
inline constexpr int kCardEngravesNothing = 41615;
inline constexpr int kCardDiffers = 41616;
inline constexpr int kCardNotWritten = 41617;
inline constexpr int kNoPhotoMeasured = 41618;
inline constexpr int kLibraryUnreadable = 41619;
inline constexpr int kOwnMaterialExists = 41620;  ///< %s: the name
inline constexpr int kCardPartsTooSmall = 41621;  ///< %s: the engraver's resolution
}  // namespace texts

/// A text by number from the program's language library, or from its own table when no
/// library is loaded.
std::string CalibrationText(int number);

/// The text by number with each "%s" replaced by the next of `values`, in order.
std::string CalibrationText(int number, std::initializer_list<std::string> values);

/// What went wrong with a photo; empty for PhotoFailure::None.
std::string PhotoFailureText(PhotoFailure failure);

}  // namespace halvorn
