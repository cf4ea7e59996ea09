// The session window's quality readout: the information panel's fields after Final Process,
// "working out..." while the readout is made beside the operations, and the report page.
#include "session/window/info_panel.h"
#include "session/window/session_window.h"

namespace halvorn {

void SessionWindow::FollowReadout(const SessionChanges& changes) {
    infoPanel_->FillReadoutFields(session_->Readout(), controller_->ReadoutPending());
    // With new images the page was made anew already.
    if (changes.readout && !changes.images)
        RefreshReportPage();
}

}  // namespace halvorn
