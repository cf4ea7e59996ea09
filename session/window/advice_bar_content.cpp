#include "session/window/advice_bar_content.h"

#include <algorithm>

#include "session/core/engraving_advice_text.h"

namespace halvorn {

AdviceBarContent AdviceBarContentFor(const EngravingAdvice& advice, SizeUnit unit) {
    AdviceBarContent content;
    content.severity = advice.Worst();
    content.canResize = advice.Input().width > 0 && advice.Figures().resampleDpi > 0.0;
    if (!advice.Matters())
        return content;
    std::vector<AdviceItem> shown;
    for (const AdviceItem& item : advice.Items()) {
        if (item.severity != AdviceSeverity::Info)
            shown.push_back(item);
    }
    std::stable_sort(shown.begin(), shown.end(), [](const AdviceItem& a, const AdviceItem& b) {
        return a.severity > b.severity;
    });
    for (const AdviceItem& item : shown)
        content.lines.push_back(AdviceItemText(advice, item, unit));
    if (std::string action = AdviceActionText(advice, unit); !action.empty())
        content.lines.push_back(std::move(action));
    return content;
}

bool AdviceBarState::Update(AdviceBarContent content) {
    content_ = std::move(content);
    if (hidden_ && *hidden_ != content_)
        hidden_.reset();
    return Shown();
}

void AdviceBarState::Hide() {
    hidden_ = content_;
}

bool AdviceBarState::Shown() const {
    return !content_.lines.empty() && !(hidden_ && *hidden_ == content_);
}

}  // namespace halvorn
