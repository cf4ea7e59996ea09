#include "session/window/lower_panel_area.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace halvorn {

LowerPanelArea::LowerPanelArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    holder_ = new QWidget;
    holder_->setAutoFillBackground(true);
    setWidget(holder_);
    viewport()->setAutoFillBackground(true);
    // A panel whose size hint changed (new texts, another font) asks its parent to lay it out.
    holder_->installEventFilter(this);
}

bool LowerPanelArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == holder_ && event->type() == QEvent::LayoutRequest)
        Refit();
    return QScrollArea::eventFilter(watched, event);
}

void LowerPanelArea::SetShown(QWidget* panel) {
    shown_ = panel;
    for (QWidget* child : holder_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setVisible(child == panel);
    Refit();
}

void LowerPanelArea::Refit() {
    if (refitting_)
        return;
    refitting_ = true;
    // The groups of a panel learn their new sizes through posted layout requests: take them
    // all in before asking the panel for its size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    refitting_ = false;
    panelHeight_ = 0;
    if (shown_) {
        shown_->adjustSize();
        panelHeight_ = shown_->sizeHint().height();
    }
    Place();
}

bool LowerPanelArea::Scrolls() const {
    return horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

QSize LowerPanelArea::sizeHint() const {
    return {0, height()};
}

void LowerPanelArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    Place();
}

void LowerPanelArea::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    Place();
}

void LowerPanelArea::Place() {
    if (!shown_) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        holder_->resize(0, 0);
        setFixedHeight(0);
        return;
    }
    const int natural = shown_->sizeHint().width();
    const int least = shown_->minimumSizeHint().width();
    // Until it is shown the strip has no width of its own yet: the panel is taken to fit, so
    // that the first layout does not reserve room for a scroll bar it will not need.
    const int room = isVisible() ? width() : natural;
    const int w = std::max(least, std::min(natural, room));
    const bool scrolls = w > room;
    setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    shown_->resize(w, panelHeight_);
    const int holderWidth = std::max(w, room);
    holder_->resize(holderWidth, panelHeight_);
    shown_->move((holderWidth - w) / 2, 0);
    const int bar = scrolls ? horizontalScrollBar()->sizeHint().height() : 0;
    setFixedHeight(panelHeight_ + bar);
}

}  // namespace halvorn
