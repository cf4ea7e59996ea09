#include "session/window/lower_panel_area.h"

#include <algorithm>

namespace halvorn {

LowerPanelArea::LowerPanelArea(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void LowerPanelArea::SetShown(QWidget* panel) {
    shown_ = panel;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setVisible(child == panel);
    if (panel)
        panel->resize(panel->sizeHint());
    setFixedHeight(panel ? panel->height() : 0);
    Place();
}

QSize LowerPanelArea::sizeHint() const {
    return {0, shown_ ? shown_->height() : 0};
}

void LowerPanelArea::Place() {
    if (!shown_)
        return;
    const int natural = shown_->sizeHint().width();
    const int least = shown_->minimumSizeHint().width();
    const int w = std::max(least, std::min(natural, width()));
    shown_->resize(w, shown_->height());
    shown_->move(std::max(0, (width() - w) / 2), 0);
}

}  // namespace halvorn
