#include "session/window/advice_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr int kResizeForEngraving = 41421;
constexpr int kHideAdvice = 41422;
constexpr int kResizeTip = 41427;

/// Background and edge of the bar by the worst item: amber for a warning, blue for a notice.
struct BarColours {
    QColor background;
    QColor edge;
};

BarColours ColoursFor(AdviceSeverity severity) {
    if (severity == AdviceSeverity::Warning)
        return {QColor(255, 243, 205), QColor(214, 170, 60)};
    return {QColor(226, 238, 252), QColor(140, 176, 220)};
}

}  // namespace

AdviceBar::AdviceBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("adviceBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->setSpacing(8);
    icon_ = new QLabel(this);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(text_, 1);
    resize_ = new QPushButton(this);
    resize_->setObjectName(QStringLiteral("resizeForEngraving"));
    layout->addWidget(resize_, 0, Qt::AlignVCenter);
    hide_ = new QToolButton(this);
    hide_->setObjectName(QStringLiteral("hideAdvice"));
    hide_->setAutoRaise(true);
    hide_->setText(QStringLiteral("\u00D7"));
    layout->addWidget(hide_, 0, Qt::AlignTop);

    connect(resize_, &QPushButton::clicked, this, &AdviceBar::resizeRequested);
    connect(hide_, &QToolButton::clicked, this, [this] {
        state_.Hide();
        Follow();
    });
    RetranslateUi();
    setVisible(false);
}

void AdviceBar::RetranslateUi() {
    resize_->setText(UiText(kResizeForEngraving));
    resize_->setToolTip(UiText(kResizeTip));
    hide_->setToolTip(UiText(kHideAdvice));
    shown_.reset();
}

void AdviceBar::AllowResize(bool allowed) {
    resizeAllowed_ = allowed;
    resize_->setEnabled(resizeAllowed_ && state_.Content().canResize);
}

void AdviceBar::Show(const AdviceBarContent& content) {
    state_.Update(content);
    Follow();
}

void AdviceBar::Follow() {
    const AdviceBarContent& content = state_.Content();
    if (!state_.Shown()) {
        shown_.reset();
        setVisible(false);
        return;
    }
    // The panel sends every slider step: what has not changed is not set again.
    if (shown_ == content)
        return;
    shown_ = content;
    QStringList lines;
    for (const std::string& line : content.lines)
        lines << QString::fromStdString(line);
    text_->setText(lines.join(QLatin1Char('\n')));
    const BarColours colours = ColoursFor(content.severity);
    setStyleSheet(
        QStringLiteral("QFrame#adviceBar { background: %1; border-bottom: 1px solid %2; }")
            .arg(colours.background.name(), colours.edge.name()));
    const QStyle::StandardPixmap pixmap = content.severity == AdviceSeverity::Warning
                                              ? QStyle::SP_MessageBoxWarning
                                              : QStyle::SP_MessageBoxInformation;
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon_->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(side, side));
    resize_->setEnabled(resizeAllowed_ && content.canResize);
    setVisible(true);
}

}  // namespace halvorn
