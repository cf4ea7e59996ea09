#include "session/window/dialogs/resize_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/window/dialogs/centre_dialog.h"
#include "session/window/text_format.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

QLineEdit* ReadOnlyEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignRight);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    return edit;
}

QLineEdit* NumberEdit(QWidget* parent, bool digitsOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignRight);
    if (digitsOnly)
        edit->setValidator(new QIntValidator(0, 999999999, edit));
    return edit;
}

constexpr int kEngravingTitle = 41418;
constexpr int kEngravingHint = 41419;

constexpr std::array<ImageMemoryKind, 4> kMemoryRows = {
    ImageMemoryKind::Original, ImageMemoryKind::Grayscale, ImageMemoryKind::Engraved,
    ImageMemoryKind::Simulated};

}  // namespace

ResizeDialog::ResizeDialog(std::uint32_t width, std::uint32_t height, double dpi, SizeUnit unit,
                           QWidget* parent)
    : QDialog(parent), calc_(width, height, dpi, unit) {
    setWindowTitle(UiText(40660));
    auto* layout = new QVBoxLayout(this);
    engravingHint_ = new QLabel(this);
    engravingHint_->setWordWrap(true);
    engravingHint_->setTextFormat(Qt::PlainText);
    engravingHint_->setVisible(false);
    layout->addWidget(engravingHint_);

    // Image size.
    auto* sizeGroup = new QGroupBox(UiText(40664), this);
    auto* sizeGrid = new QGridLayout(sizeGroup);
    originalWidth_ = ReadOnlyEdit(sizeGroup);
    originalHeight_ = ReadOnlyEdit(sizeGroup);
    newWidth_ = NumberEdit(sizeGroup, false);
    newHeight_ = NumberEdit(sizeGroup, false);
    widthPercent_ = NumberEdit(sizeGroup, true);
    heightPercent_ = NumberEdit(sizeGroup, true);
    unit_ = new QComboBox(sizeGroup);
    for (int text : {40681, 40682, 40683, 40684})
        unit_->addItem(UiText(text));
    unit_->setCurrentIndex(static_cast<int>(unit));
    sizeGrid->addWidget(new QLabel(UiText(40667), sizeGroup), 0, 0);
    sizeGrid->addWidget(originalWidth_, 0, 1);
    sizeGrid->addWidget(newWidth_, 0, 2);
    sizeGrid->addWidget(widthPercent_, 0, 3);
    sizeGrid->addWidget(new QLabel(QStringLiteral("%"), sizeGroup), 0, 4);
    sizeGrid->addWidget(new QLabel(UiText(40668), sizeGroup), 1, 0);
    sizeGrid->addWidget(originalHeight_, 1, 1);
    sizeGrid->addWidget(newHeight_, 1, 2);
    sizeGrid->addWidget(heightPercent_, 1, 3);
    sizeGrid->addWidget(new QLabel(QStringLiteral("%"), sizeGroup), 1, 4);
    sizeGrid->addWidget(unit_, 2, 2);
    layout->addWidget(sizeGroup);

    // Resolution.
    auto* dpiGroup = new QGroupBox(UiText(40665), this);
    auto* dpiGrid = new QGridLayout(dpiGroup);
    originalDpiX_ = ReadOnlyEdit(dpiGroup);
    originalDpiY_ = ReadOnlyEdit(dpiGroup);
    dpiX_ = NumberEdit(dpiGroup, true);
    dpiY_ = NumberEdit(dpiGroup, true);
    identical_ = new QCheckBox(UiText(40678), dpiGroup);
    identical_->setChecked(true);
    identical_->setEnabled(false);
    dpiGrid->addWidget(new QLabel(UiText(40669), dpiGroup), 0, 0);
    dpiGrid->addWidget(originalDpiX_, 0, 1);
    dpiGrid->addWidget(dpiX_, 0, 2);
    dpiGrid->addWidget(new QLabel(UiText(40677), dpiGroup), 0, 3);
    dpiGrid->addWidget(new QLabel(UiText(40670), dpiGroup), 1, 0);
    dpiGrid->addWidget(originalDpiY_, 1, 1);
    dpiGrid->addWidget(dpiY_, 1, 2);
    dpiGrid->addWidget(new QLabel(UiText(40677), dpiGroup), 1, 3);
    dpiGrid->addWidget(identical_, 2, 2, 1, 2);
    layout->addWidget(dpiGroup);

    // Memory of the four images.
    auto* memoryGroup = new QGroupBox(UiText(40666), this);
    auto* memoryGrid = new QGridLayout(memoryGroup);
    auto* originalHeading = new QLabel(UiText(40675), memoryGroup);
    auto* newHeading = new QLabel(UiText(40676), memoryGroup);
    originalHeading->setAlignment(Qt::AlignRight);
    newHeading->setAlignment(Qt::AlignRight);
    memoryGrid->addWidget(originalHeading, 0, 1);
    memoryGrid->addWidget(newHeading, 0, 2);
    const int rowTexts[] = {40671, 40672, 40673, 40674};
    for (int row = 0; row < 4; ++row) {
        memoryGrid->addWidget(new QLabel(UiText(rowTexts[row]), memoryGroup), row + 1, 0);
        originalMemory_[static_cast<std::size_t>(row)] = ReadOnlyEdit(memoryGroup);
        newMemory_[static_cast<std::size_t>(row)] = ReadOnlyEdit(memoryGroup);
        memoryGrid->addWidget(originalMemory_[static_cast<std::size_t>(row)], row + 1, 1);
        memoryGrid->addWidget(newMemory_[static_cast<std::size_t>(row)], row + 1, 2);
    }
    originalPixels_ = ReadOnlyEdit(memoryGroup);
    newPixels_ = ReadOnlyEdit(memoryGroup);
    memoryGrid->addWidget(originalPixels_, 5, 1);
    memoryGrid->addWidget(newPixels_, 5, 2);
    layout->addWidget(memoryGroup);

    keepAspect_ = new QCheckBox(UiText(40679), this);
    keepPixels_ = new QCheckBox(UiText(40680), this);
    layout->addWidget(keepAspect_);
    layout->addWidget(keepPixels_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* reset = buttons->addButton(UiText(40663), QDialogButtonBox::ResetRole);
    buttons->addButton(UiText(40661), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(UiText(40662), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(reset, &QPushButton::clicked, this, [this] {
        calc_.Reset();
        Refresh(true);
    });
    connect(unit_, &QComboBox::currentIndexChanged, this, [this](int index) {
        calc_.SetUnit(static_cast<SizeUnit>(index));
        Refresh(false);
    });
    connect(keepAspect_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            calc_.SetKeepAspect(on);
    });
    connect(keepPixels_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            calc_.SetKeepPixels(on);
    });
    using Field = ResizeCalculator::Field;
    const std::pair<QLineEdit*, Field> edits[] = {{newWidth_, Field::Width},
                                                  {newHeight_, Field::Height},
                                                  {widthPercent_, Field::WidthPercent},
                                                  {heightPercent_, Field::HeightPercent},
                                                  {dpiX_, Field::Dpi},
                                                  {dpiY_, Field::Dpi}};
    for (const auto& [edit, field] : edits) {
        connect(edit, &QLineEdit::textChanged, this,
                [this, edit = edit, field = field] { Edited(field, edit); });
    }
    Refresh(true);
}

void ResizeDialog::StartForEngraving(std::uint32_t width, std::uint32_t height, double dpi) {
    forEngraving_ = true;
    setWindowTitle(UiText(kEngravingTitle));
    engravingHint_->setText(
        QString::fromStdString(FormatText(UiText(kEngravingHint).toStdString(), {dpi})));
    engravingHint_->setVisible(true);
    calc_.StartAt(width, height, dpi);
    Refresh(true);
}

void ResizeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
    if (forEngraving_) {
        newWidth_->setFocus(Qt::OtherFocusReason);
        newWidth_->selectAll();
    }
}

void ResizeDialog::Edited(ResizeCalculator::Field field, QLineEdit* edit) {
    if (updating_)
        return;
    if (calc_.Edit(field, edit->text().toStdString()))
        Refresh(false);
}

void ResizeDialog::Refresh(bool forced) {
    updating_ = true;
    auto set = [forced](QLineEdit* edit, const std::string& text) {
        // The edit being typed in keeps its text.
        if (forced || !edit->hasFocus())
            edit->setText(QString::fromStdString(text));
    };
    set(newWidth_, calc_.NewWidthText());
    set(newHeight_, calc_.NewHeightText());
    originalWidth_->setText(QString::fromStdString(calc_.OriginalWidthText()));
    originalHeight_->setText(QString::fromStdString(calc_.OriginalHeightText()));
    set(dpiX_, calc_.NewDpiText());
    set(dpiY_, calc_.NewDpiText());
    set(widthPercent_, calc_.WidthPercentText());
    set(heightPercent_, calc_.HeightPercentText());
    originalDpiX_->setText(QString::fromStdString(calc_.OriginalDpiXText()));
    originalDpiY_->setText(QString::fromStdString(calc_.OriginalDpiYText()));
    keepAspect_->setChecked(calc_.KeepAspect());
    keepPixels_->setChecked(calc_.KeepPixels());
    const ResizeSizes& s = calc_.Sizes();
    for (std::size_t row = 0; row < kMemoryRows.size(); ++row) {
        originalMemory_[row]->setText(QString::fromStdString(
            FormatMemory(ImageMemoryBytes(kMemoryRows[row], s.originalWidth, s.originalHeight))));
        newMemory_[row]->setText(QString::fromStdString(
            FormatMemory(ImageMemoryBytes(kMemoryRows[row], s.newWidth, s.newHeight))));
    }
    originalPixels_->setText(QString::fromStdString(calc_.OriginalPixelsText()));
    newPixels_->setText(QString::fromStdString(calc_.NewPixelsText()));
    updating_ = false;
}

}  // namespace halvorn
