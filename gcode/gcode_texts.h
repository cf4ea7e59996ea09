#pragma once

namespace halvorn::gcode_texts {

// The numbers of the G-code texts in the string tables (resources/strings).

inline constexpr int kSettingsCaption = 41500;  ///< "G-code Settings"
inline constexpr int kMaxS = 41501;
inline constexpr int kMinS = 41502;
inline constexpr int kPowerMode = 41503;
inline constexpr int kPowerDynamic = 41504;
inline constexpr int kPowerConstant = 41505;
inline constexpr int kOverscan = 41506;
inline constexpr int kBidirectional = 41507;
inline constexpr int kScanOffset = 41508;
inline constexpr int kOrigin = 41509;
inline constexpr int kOriginLowerLeft = 41510;
inline constexpr int kOriginUpperLeft = 41511;
inline constexpr int kOriginCentre = 41512;
inline constexpr int kRapidGap = 41513;
inline constexpr int kRapidRate = 41514;
inline constexpr int kAirAssist = 41515;
inline constexpr int kExportCommand = 41516;  ///< "Export G-code..."
inline constexpr int kExportTip = 41517;
inline constexpr int kFileFilter = 41518;   ///< "G-code (*.gcode)"
inline constexpr int kExportTitle = 41519;  ///< the save dialog's title
inline constexpr int kSettingsButton = 41520;

inline constexpr int kSettingsFileDamaged = 41530;  ///< followed by the path
inline constexpr int kSettingDamaged = 41531;       ///< followed by the setting's element
inline constexpr int kWriteFailed = 41532;          ///< followed by the path
inline constexpr int kNoEngraving = 41533;
inline constexpr int kResolution = 41534;
inline constexpr int kNoFeed = 41535;
inline constexpr int kSettingsSaveFailed = 41536;  ///< followed by the path
inline constexpr int kSettingsUnusable = 41537;    ///< followed by what is wrong

inline constexpr int kJobTime = 41540;    ///< "Job time (estimate)"
inline constexpr int kJobExtent = 41541;  ///< "Job extent"

}  // namespace halvorn::gcode_texts
