#include "session/window/session_status_bar.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr int kTextCancel = 40691;
constexpr int kTipCancel = 41304;

}  // namespace

SessionStatusBar::SessionStatusBar(QWidget* parent) : QWidget(parent) {
    for (QLabel*& part : parts_) {
        part = new QLabel(this);
        part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        part->setTextFormat(Qt::PlainText);
    }
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->hide();
    stop_ = new QToolButton(this);
    stop_->setObjectName(QStringLiteral("stopButton"));
    stop_->setAutoRaise(true);
    stop_->setFocusPolicy(Qt::NoFocus);
    stop_->hide();
    connect(stop_, &QToolButton::clicked, this, &SessionStatusBar::stopRequested);
    RetranslateUi();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SessionStatusBar::RetranslateUi() {
    stop_->setText(UiText(kTextCancel));
    stop_->setToolTip(UiText(kTipCancel));
    PlaceProgress();
}

QSize SessionStatusBar::sizeHint() const {
    return {200, fontMetrics().height() + 10};
}

std::array<int, 3> SessionStatusBar::PartEnds(int width) {
    const int first = static_cast<int>(width * 0.25);
    return {first, first + static_cast<int>(width * 0.375), width};
}

void SessionStatusBar::SetPartText(int part, const QString& text) {
    texts_[static_cast<std::size_t>(part)] = text;
    QLabel* label = parts_[static_cast<std::size_t>(part)];
    const bool centred = text.startsWith(QLatin1Char('\t'));
    label->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    label->setText(centred ? text.mid(1) : text);
}

void SessionStatusBar::resizeEvent(QResizeEvent*) {
    const std::array<int, 3> ends = PartEnds(width());
    int left = 0;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        parts_[i]->setGeometry(left, 1, std::max(0, ends[i] - left), height() - 2);
        left = ends[i];
    }
    PlaceProgress();
}

void SessionStatusBar::PlaceProgress() {
    // Over part 0, inset by 2; Cancel, when shown, at its right end.
    QRect area = parts_[0]->geometry().adjusted(2, 2, -2, -2);
    if (!stop_->isHidden()) {
        const int side = std::min(area.width() / 2, stop_->sizeHint().width());
        stop_->setGeometry(area.right() - side + 1, area.top(), side, area.height());
        area.setRight(area.right() - side - 2);
    }
    progress_->setGeometry(area);
}

void SessionStatusBar::ShowProgress(int percent, const QString& busyText) {
    progress_->setValue(std::max(percent, progress_->value()));
    if (progress_->isHidden()) {
        progress_->show();
        progress_->raise();
    }
    SetPartText(0, busyText);
}

void SessionStatusBar::ResetProgress() {
    progress_->reset();
}

void SessionStatusBar::HideProgress() {
    progress_->hide();
    SetStoppable(false);
}

bool SessionStatusBar::ProgressVisible() const {
    return !progress_->isHidden();
}

int SessionStatusBar::ProgressValue() const {
    return progress_->value();
}

void SessionStatusBar::SetStoppable(bool stoppable) {
    if (stoppable == Stoppable())
        return;
    stop_->setVisible(stoppable);
    if (stoppable)
        stop_->raise();
    PlaceProgress();
}

bool SessionStatusBar::Stoppable() const {
    return !stop_->isHidden();
}

}  // namespace halvorn
