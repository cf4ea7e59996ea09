#pragma once

namespace halvorn::texts {

// Texts of the library dialogs beyond the dialogs' own captions and labels.
inline constexpr int kMillimetresPerSecond = 40815;  ///< "mm/s"
inline constexpr int kCentimetresPerSecond = 40816;  ///< "cm/s"
inline constexpr int kInchesPerSecond = 40817;       ///< "in/s"
inline constexpr int kMillimetres = 40818;           ///< "mm"
inline constexpr int kCentimetres = 40819;           ///< "cm"
inline constexpr int kInchesShort = 40820;           ///< "in"
inline constexpr int kMaterialDescription = 40821;   ///< "%s ● %s": type, name
inline constexpr int kMachineDescription = 40652;    ///< "%.0f %s ● %s ● %s"
inline constexpr int kWatts = 40617;                 ///< "Watts"

}  // namespace halvorn::texts
