// The session window's engraving advice: the bar above the views and the information panel's
// engraving field, both from the controller's advice on the session as it stands.
#include "session/core/session_advice.h"
#include "session/window/advice_bar.h"
#include "session/window/info_panel.h"
#include "session/window/session_window.h"

namespace halvorn {

void SessionWindow::FollowAdvice() {
    const EngravingAdvice advice = controller_->Advice();
    const AppSettings& working = session_->WorkingSettings();
    adviceBar_->AllowResize(!session_->View().displayInfo);
    adviceBar_->Show(AdviceBarContentFor(advice, EngravingUnit(working.units)));
    infoPanel_->FillEngravingField(advice, working);
}

}  // namespace halvorn
