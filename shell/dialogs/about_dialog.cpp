#include "shell/dialogs/about_dialog.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cstdlib>

#include "resources/icons/artwork.h"
#include "session/window/dialogs/centre_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr QSize kPictureSize(260, 389);

}  // namespace

AboutPicture::AboutPicture(QWidget* parent)
    : QWidget(parent), animation_([] { return std::rand(); }) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kPictureSize);
    LoadPictures();
}

void AboutPicture::LoadPictures() {
    const qreal ratio = devicePixelRatioF();
    base_ = ArtworkPixmap("about-wood", kPictureSize, ratio);
    engraved_ = ArtworkPixmap("about-engraved", kPictureSize, ratio);
    head_ = ArtworkPixmap("laser-head", QSize(AboutAnimation::kHeadSize, AboutAnimation::kHeadSize),
                          ratio);
}

QSize AboutPicture::sizeHint() const {
    return kPictureSize;
}

void AboutPicture::showEvent(QShowEvent*) {
    if (!animation_.Finished())
        tick_.start(AboutAnimation::kTickMs, this);
}

void AboutPicture::hideEvent(QHideEvent*) {
    tick_.stop();
    rest_.stop();
}

void AboutPicture::timerEvent(QTimerEvent* event) {
    if (event->timerId() == tick_.timerId()) {
        if (animation_.Tick(width(), height()))
            rest_.start(AboutAnimation::kRestMs, this);
        update();
    } else if (event->timerId() == rest_.timerId()) {
        rest_.stop();
        animation_.Rest();
        update();
    }
}

void AboutPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    if (animation_.Click(height()))
        rest_.stop();
    update();
}

void AboutPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!base_.isNull())
        p.drawPixmap(rect(), base_);
    const int y = animation_.ScanY();
    if (y > 0 && !engraved_.isNull()) {
        const qreal ratio = engraved_.devicePixelRatio();
        const int pictureHeight = static_cast<int>(engraved_.height() / ratio);
        const int rows = animation_.SourceRows(pictureHeight, h);
        p.drawPixmap(QRectF(0, 0, w, y), engraved_, QRectF(0, 0, engraved_.width(), rows * ratio));
    }
    const int x = animation_.HeadX();
    if (animation_.BeamVisible(h)) {
        p.setPen(QPen(QColor(255, 30, 30), 2));
        p.drawLine(x, AboutAnimation::kBeamTop, x, y);
        p.fillRect(QRect(x - 1, y - 1, 3, 3), QColor(255, 255, 100));
        p.setPen(QPen(QColor(255, 255, 0), 1));
        for (const AboutAnimation::Spark& spark : animation_.Sparks())
            p.drawLine(x, y, x + spark.dx, y + spark.dy);
    }
    const int half = AboutAnimation::kHeadSize / 2;
    if (!head_.isNull())
        p.drawPixmap(x - half, 0, head_);
}

namespace {

constexpr int kTextCaption = 40440;
constexpr int kTextVersion = 40442;
constexpr int kTextName = 40773;
constexpr int kTextClose = 41130;
constexpr int kTextCopyright = 41131;
constexpr int kTextNoticesHeading = 41132;
constexpr int kTextNoticesMissing = 41133;
constexpr int kTextSystemLibraries = 41134;

/// The text of the notices file, or the line that says it is missing.
QString ReadNotices(const std::string& appFolder) {
    QFile file(QString::fromStdString(appFolder) + QString::fromLatin1(kThirdPartyNoticesFile));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return UiText(kTextNoticesMissing);
    return QString::fromUtf8(file.readAll());
}

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

AboutDialog::AboutDialog(const std::string& appFolder, QWidget* parent) : QDialog(parent) {
    setWindowTitle(UiText(kTextCaption));

    auto* icon = new QLabel(this);
    icon->setPixmap(ArtworkPixmap("halvorn", QSize(32, 32), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* name = new QLabel(UiText(kTextName), this);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    name->setFont(bold);
    auto* version = new QLabel(UiText(kTextVersion), this);
    version->setObjectName(QStringLiteral("version"));

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addWidget(WrappedLabel(UiText(kTextCopyright), this));
    auto* head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addLayout(texts, 1);

    auto* heading = new QLabel(UiText(kTextNoticesHeading), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    notices_ = new QPlainTextEdit(this);
    notices_->setObjectName(QStringLiteral("notices"));
    notices_->setReadOnly(true);
    notices_->setPlainText(ReadNotices(appFolder));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(fixed.pointSizeF() * 0.9);
    notices_->setFont(fixed);
    // Wide enough for the notices' lines of text; only their long checksums wrap.
    notices_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const int columns = notices_->fontMetrics().horizontalAdvance(QString(94, QLatin1Char('0')));
    const int chrome = 2 * notices_->frameWidth() +
                       2 * static_cast<int>(notices_->document()->documentMargin()) +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, notices_);
    notices_->setMinimumWidth(columns + chrome);

    auto* close = new QPushButton(UiText(kTextClose), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* left = new QVBoxLayout;
    left->addLayout(head);
    left->addSpacing(6);
    left->addWidget(heading);
    left->addWidget(WrappedLabel(UiText(kTextSystemLibraries), this));
    left->addWidget(notices_, 1);
    left->addWidget(close, 0, Qt::AlignLeft | Qt::AlignBottom);

    picture_ = new AboutPicture(this);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(picture_, 0, Qt::AlignTop);
    // A box of fixed size: nothing in it gains from more room, and window managers then offer
    // no maximise.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    close->setFocus();
}

QString AboutDialog::NoticesText() const {
    return notices_->toPlainText();
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
}

}  // namespace halvorn
