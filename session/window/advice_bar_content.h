#pragma once

#include <optional>
#include <string>
#include <vector>

#include "session/core/engraving_advice.h"
#include "session/core/resize_calculator.h"

namespace halvorn {

/// What the advice bar above the views says.
struct AdviceBarContent {
    AdviceSeverity severity = AdviceSeverity::Info;  ///< of the worst item
    /// The sentences of the items that matter, warnings before notices (otherwise in the
    /// advice's order), then the recommended resample. Empty: nothing worth a bar.
    std::vector<std::string> lines;
    /// "Resize for Engraving..." has a resolution to resample to.
    bool canResize = false;

    bool operator==(const AdviceBarContent&) const = default;
};

/// The bar's content for `advice`, lengths in `unit`.
AdviceBarContent AdviceBarContentFor(const EngravingAdvice& advice, SizeUnit unit);

/// Whether the bar shows: when its content has lines, unless the user hid that very content.
/// Content that changes (another image, machine or size) shows again.
class AdviceBarState {
  public:
    /// Takes the content as it stands now; true when the bar shows.
    bool Update(AdviceBarContent content);
    /// The user hid the bar: it stays hidden while the content stays the same.
    void Hide();
    bool Shown() const;
    const AdviceBarContent& Content() const { return content_; }

  private:
    AdviceBarContent content_;
    std::optional<AdviceBarContent> hidden_;
};

}  // namespace halvorn
