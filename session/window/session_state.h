#pragma once

namespace halvorn {

/// What a session window reports to the frame about itself. The frame enables and checks its
/// commands from the active session's state.
struct SessionState {
    bool splitWindow = false;
    bool syncZoom = true;
    bool displayInfo = false;
    bool backgroundRemovalAvailable = false;
    bool hasImage = false;
    bool lowerPanelVisible = true;
    bool interactiveMode = false;

    bool operator==(const SessionState&) const = default;
};

}  // namespace halvorn
