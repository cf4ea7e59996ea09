#include "session/window/dialogs/dpi_mismatch_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/window/dialogs/centre_dialog.h"
#include "session/window/text_format.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {
constexpr int kResizeText = 41420;
}  // namespace

std::string DpiMismatchMessage(const DpiMismatchParameters& parameters, const std::string& format) {
    return FormatText(format, {static_cast<long long>(parameters.imageDpi),
                               static_cast<long long>(parameters.engraverDpi)});
}

DpiMismatchDialog::DpiMismatchDialog(const DpiMismatchParameters& parameters, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(UiText(40773));
    auto* layout = new QVBoxLayout(this);
    const auto paragraph = [&](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    };
    paragraph(QString::fromStdString(DpiMismatchMessage(parameters, UiText(40774).toStdString())));
    paragraph(UiText(40775));
    paragraph(UiText(40776));
    doNotShow_ = new QCheckBox(UiText(40777), this);
    doNotShow_->setChecked(parameters.doNotShowAgain);
    layout->addWidget(doNotShow_);

    auto* buttons = new QHBoxLayout;
    auto* resize = new QPushButton(UiText(kResizeText), this);
    resize->setObjectName(QStringLiteral("resize"));
    resize->setAutoDefault(false);
    buttons->addWidget(resize);
    buttons->addStretch();
    auto* yes = new QPushButton(UiText(40779), this);
    auto* no = new QPushButton(UiText(40780), this);
    yes->setDefault(true);
    yes->setObjectName(QStringLiteral("yes"));
    no->setObjectName(QStringLiteral("no"));
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
    connect(yes, &QPushButton::clicked, this, [this] { done(kYes); });
    connect(no, &QPushButton::clicked, this, [this] { done(kNo); });
    connect(resize, &QPushButton::clicked, this, [this] { done(kResize); });
    // As high as the wrapped paragraphs need at this width, which the layout's own size hint
    // (made for a wider box) underestimates for longer translations.
    ensurePolished();
    setFixedSize(450, heightForWidth(450));
}

bool DpiMismatchDialog::DoNotShowAgain() const {
    return doNotShow_->isChecked();
}

void DpiMismatchDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
}

}  // namespace halvorn
