#pragma once

// What this build of the program carries, as its CMake options chose.

namespace halvorn {

#ifndef HALVORN_BACKGROUND_REMOVAL_BUILT
#error "HALVORN_BACKGROUND_REMOVAL_BUILT comes with halvorn_session_core"
#endif

/// Background removal ("Remove Simple Background", --remove-background) is built in: without
/// it (-DHALVORN_BACKGROUND_REMOVAL=OFF) the command is not offered and no runtime or model is
/// shipped.
inline constexpr bool kBackgroundRemovalBuilt = HALVORN_BACKGROUND_REMOVAL_BUILT != 0;

}  // namespace halvorn
