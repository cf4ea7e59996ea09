#pragma once

#include <string>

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
    /// The session's history: whether a step can be undone and redone, and the commands'
    /// texts naming the step ("Undo Edge Strength"; "Undo" when there is none).
    bool canUndo = false;
    bool canRedo = false;
    std::string undoText;
    std::string redoText;

    bool operator==(const SessionState&) const = default;
};

}  // namespace halvorn
