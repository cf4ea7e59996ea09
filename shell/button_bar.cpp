/*
 * Draws a row of large buttons that stand in for the frame's actions. A click triggers the action;
 * the action's changed signal then comes back to update the enabled state and tooltip and to
 * request a repaint, which reads the checked state directly from the action. ButtonBar inserts
 * buttons and dividers in call order ahead of a trailing stretch, which keeps them to the left,
 * and looks buttons up by command in its own list.
 */
#include "shell/button_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOption>

namespace halvorn {

namespace {

constexpr int kIconSize = 24;
constexpr int kIconLeft = 6;
// The icon ends at 6 + 24 = 30, which leaves 4 pixels before the caption's area.
constexpr int kTextLeft = 34;

/// The vertical divider between the image buttons and the view buttons.
class BarDivider : public QWidget {
  public:
    explicit BarDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(6); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A dark line with a light one directly to its right reads as a groove; a height of 40
        // gives an inset of 5 at both ends.
        const int x = width() / 2 - 1;
        const int inset = height() / 8;
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(x, inset, x, height() - inset);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(x + 1, inset, x + 1, height() - inset);
    }
};

}  // namespace

BarButtonColours ButtonBarColours(CommandId id, bool disabled, bool down) {
    // Tested first, so a disabled button looks the same whatever its command or checked state.
    if (disabled)
        return {QColor(240, 240, 240), QColor(220, 220, 220), QColor(150, 150, 150)};
    if (id == CommandId::InteractiveMode) {
        const QColor light(225, 245, 235), dark(175, 205, 195);
        // Swapping the two ends of the gradient is what makes the button look pressed.
        return {down ? dark : light, down ? light : dark, QColor(0, 50, 150)};
    }
    QColor text(80, 80, 80);
    if (id == CommandId::OpenImage)
        text = QColor(220, 0, 0);
    if (id == CommandId::SelectMaterial || id == CommandId::DisplayInfo ||
        id == CommandId::SplitWindow)
        text = QColor(0, 50, 150);
    if (down)
        return {QColor(210, 195, 195), QColor(250, 240, 240), text};
    return {QColor(250, 240, 240), QColor(215, 200, 200), text};
}

BarButton::BarButton(QAction* action, CommandId id, QIcon icon, QIcon checkedIcon, QWidget* parent)
    : QAbstractButton(parent),
      action_(action),
      id_(id),
      icon_(std::move(icon)),
      checkedIcon_(std::move(checkedIcon)) {
    setFocusPolicy(Qt::NoFocus);
    // The action is the context object, so the connection ends if the action is destroyed.
    connect(this, &QAbstractButton::clicked, action_, [this] {
        if (action_->isEnabled())
            action_->trigger();
    });
    connect(action_, &QAction::changed, this, &BarButton::SyncFromAction);
    // The signal reports later changes only, so the first state has to be fetched here.
    SyncFromAction();
}

bool BarButton::IsOn() const {
    return action_->isCheckable() && action_->isChecked();
}

void BarButton::SyncFromAction() {
    setEnabled(action_->isEnabled());
    setToolTip(action_->toolTip());
    // A change of the check mark alters neither the enabled state nor the tooltip, so the repaint
    // must be requested explicitly.
    update();
}

QSize BarButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The box is far wider than a caption needs, so lines break mainly where the caption itself
    // has breaks, and the width is that of its longest line.
    const QRect text = metrics.boundingRect(QRect(0, 0, 1000, 1000),
                                            Qt::AlignCenter | Qt::TextWordWrap, this->text());
    // Room for two lines is reserved even for a one-line caption, so buttons with one and two
    // lines ask for the same height. A line spacing of 16 gives max(32, 32 + 6) = 38.
    const int lines = 2 * metrics.lineSpacing();
    const int width = kTextLeft +
                      std::max(text.width(), metrics.horizontalAdvance(QLatin1Char('M')) * 4) +
                      metrics.averageCharWidth() * 2;
    const int height = std::max(kIconSize + 8, std::max(lines, text.height()) + 6);
    return {width, height};
}

void BarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool disabled = !isEnabled();
    const bool checked = IsOn();
    const bool down = isDown() || checked;
    const BarButtonColours colours = ButtonBarColours(id_, disabled, down);
    const QRect r = rect();

    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, colours.top);
    gradient.setColorAt(1, colours.bottom);
    p.fillRect(r, gradient);

    // A two-pixel edge: light over dark when raised, the other way round when sunken.
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor shadow = palette().color(QPalette::Shadow);
    const QColor outer1 = down ? dark : light;
    const QColor outer2 = down ? light : shadow;
    p.setPen(outer1);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn after the top and left lines, so these take over the corners they share.
    p.setPen(outer2);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QRect inner = r.adjusted(1, 1, -1, -1);
    p.setPen(down ? shadow : palette().color(QPalette::Midlight));
    p.drawLine(inner.topLeft(), inner.topRight());
    p.drawLine(inner.topLeft(), inner.bottomLeft());
    p.setPen(down ? palette().color(QPalette::Midlight) : dark);
    p.drawLine(inner.bottomLeft(), inner.bottomRight());
    p.drawLine(inner.topRight(), inner.bottomRight());

    // Icon and caption move one pixel while down, in step with the sunken edge.
    const int shift = down ? 1 : 0;
    const QIcon& icon = checked && !checkedIcon_.isNull() ? checkedIcon_ : icon_;
    if (!icon.isNull()) {
        // The pixmap is requested for the screen's pixel ratio but drawn into a 24 x 24 logical
        // rectangle, so it can stay sharp on dense screens.
        const QPixmap pixmap = icon.pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF(),
                                           disabled ? QIcon::Disabled : QIcon::Normal);
        p.drawPixmap(QRect(r.left() + kIconLeft + shift,
                           r.top() + (r.height() - kIconSize) / 2 + shift, kIconSize, kIconSize),
                     pixmap);
    }

    const QRect textRect(r.left() + kTextLeft, r.top() + shift, r.width() - kTextLeft - 2,
                         r.height());
    p.setPen(colours.text);
    p.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, text());
}

ButtonBar::ButtonBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    const int gap = fontMetrics().averageCharWidth() / 2 + 1;
    layout->setContentsMargins(gap * 4, gap * 2, gap * 4, gap * 2);
    layout->setSpacing(gap);
    layout->addStretch(1);
}

void ButtonBar::AddButton(BarButton* button) {
    auto* box = static_cast<QHBoxLayout*>(layout());
    // The constructor's stretch must remain the last item: with two buttons the count is 3, and
    // the new one goes to index 2, just before it.
    box->insertWidget(box->count() - 1, button);
    // Inserting into the layout makes the bar the button's parent, so Qt deletes it; this list
    // does not own it.
    buttons_.push_back(button);
}

void ButtonBar::AddDivider() {
    auto* box = static_cast<QHBoxLayout*>(layout());
    // Dividers are left out of buttons_, so Buttons() and Button() do not see them.
    box->insertWidget(box->count() - 1, new BarDivider(this));
}

BarButton* ButtonBar::Button(CommandId id) const {
    for (BarButton* button : buttons_)
        if (button->Command() == id)
            return button;
    // A command without a button gives null, which callers have to check for.
    return nullptr;
}

}  // namespace halvorn
