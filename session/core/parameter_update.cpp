#include "session/core/parameter_update.h"

#include <type_traits>
#include <variant>

#include "session/core/panel_controls.h"
#include "session/core/parameter_panel_logic.h"

namespace halvorn {

bool ApplyParameterUpdate(const ParameterUpdate& update, ProcessParameters& params) {
    params.gamma = static_cast<float>(update.gamma);
    params.black = static_cast<std::int32_t>(update.black);
    // The midtone is worked out before the new white is stored: it follows the new black and
    // gamma with the white the record held until now.
    params.midtone = MidtoneOnCommit(params.black, params.white, params.gamma);
    params.white = static_cast<std::int32_t>(update.white);

    for (const PanelSliderRow& row : kPanelSliders) {
        std::visit(
            [&](auto field, auto sent) {
                using Field = std::remove_reference_t<decltype(params.*field)>;
                params.*field = static_cast<Field>(update.*sent);
            },
            row.field, row.sent);
    }
    params.machineDpi = static_cast<float>(update.machineDpi);

    const std::int32_t polarityBefore = params.polarity;
    for (const PanelFlagRow& row : kPanelFlags)
        params.*row.field = update.*row.sent ? 1 : 0;
    const bool polarityChanged = params.polarity != polarityBefore;
    return polarityChanged;
}

ParameterUpdate UpdateFromParameters(const ProcessParameters& params) {
    return ReloadUpdate(params);
}

}  // namespace halvorn
