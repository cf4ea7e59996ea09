#include "session/window/session_status_bar.h"

#include <QLabel>
#include <QProgressBar>

namespace halvorn {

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
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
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
    progress_->setGeometry(parts_[0]->geometry().adjusted(2, 2, -2, -2));
}

void SessionStatusBar::ShowProgress(int percent, const QString& busyText) {
    progress_->setValue(percent);
    progress_->show();
    progress_->raise();
    SetPartText(0, busyText);
    repaint();
    progress_->repaint();
}

void SessionStatusBar::HideProgress(const QString& readyText) {
    progress_->hide();
    SetPartText(0, readyText);
}

bool SessionStatusBar::ProgressVisible() const {
    return !progress_->isHidden();
}

int SessionStatusBar::ProgressValue() const {
    return progress_->value();
}

}  // namespace halvorn
