#include "session/window/dialogs/comments_dialog.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/window/dialogs/centre_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

CommentsDialog::CommentsDialog(const QString& comments, QWidget* parent) : QDialog(parent) {
    setWindowTitle(UiText(40500));
    auto* layout = new QVBoxLayout(this);
    edit_ = new QPlainTextEdit(comments, this);
    edit_->setTabChangesFocus(true);
    layout->addWidget(edit_);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(UiText(40502), this);
    auto* ok = new QPushButton(UiText(40501), this);
    // A default button would take the Return the edit needs for new lines.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(400, 170);
    edit_->setFocus();
}

QString CommentsDialog::Comments() const {
    return edit_->toPlainText();
}

void CommentsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
}

}  // namespace halvorn
