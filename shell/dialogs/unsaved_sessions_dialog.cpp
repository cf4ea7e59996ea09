#include "shell/dialogs/unsaved_sessions_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "session/window/dialogs/centre_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr int kTextCaption = 41120;
constexpr int kTextSessions = 41121;
constexpr int kTextQuestion = 41122;
constexpr int kTextSaveAll = 41123;
constexpr int kTextDiscardAll = 41124;
constexpr int kTextCancel = 40662;  // "Cancel", as in the question before closing one session

}  // namespace

UnsavedSessionsDialog::UnsavedSessionsDialog(const QStringList& sessions, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(UiText(kTextCaption));
    setObjectName(QStringLiteral("unsavedSessionsDialog"));

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this)
                        .pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* intro = new QLabel(UiText(kTextSessions), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("sessionList"));
    list_->addItems(sessions);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    const QFontMetrics metrics(list_->font());
    const int rows = std::clamp(static_cast<int>(sessions.size()), 2, 8);
    list_->setFixedHeight(rows * metrics.lineSpacing() + 2 * list_->frameWidth() + 8);
    auto* question = new QLabel(UiText(kTextQuestion), this);
    question->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    saveAll_ = buttons->addButton(UiText(kTextSaveAll), QDialogButtonBox::AcceptRole);
    discardAll_ = buttons->addButton(UiText(kTextDiscardAll), QDialogButtonBox::DestructiveRole);
    cancel_ = buttons->addButton(UiText(kTextCancel), QDialogButtonBox::RejectRole);
    saveAll_->setDefault(true);
    connect(saveAll_, &QPushButton::clicked, this, [this] { Finish(QuitAnswer::SaveAll); });
    connect(discardAll_, &QPushButton::clicked, this, [this] { Finish(QuitAnswer::DiscardAll); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Finish(QuitAnswer::Cancel); });

    auto* texts = new QVBoxLayout;
    texts->addWidget(intro);
    texts->addWidget(list_);
    texts->addWidget(question);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    question->setMinimumWidth(metrics.averageCharWidth() * 56);
}

void UnsavedSessionsDialog::Finish(QuitAnswer answer) {
    answer_ = answer;
    if (answer == QuitAnswer::Cancel)
        reject();
    else
        accept();
}

QuitAnswer UnsavedSessionsDialog::Ask(const QStringList& sessions, QWidget* parent) {
    UnsavedSessionsDialog dialog(sessions, parent);
    dialog.exec();
    return dialog.Answer();
}

void UnsavedSessionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
}

}  // namespace halvorn
