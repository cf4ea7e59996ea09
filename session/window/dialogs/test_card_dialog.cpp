#include "session/window/dialogs/test_card_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

#include "session/core/engraving_advice_text.h"
#include "session/window/dialogs/centre_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr int kCaption = 41633;
constexpr int kSizeGroup = 41634;
constexpr int kWidth = 41635;
constexpr int kHeight = 41636;
constexpr int kStandardSize = 41637;
constexpr int kRows = 41638;
constexpr int kRowPower = 41639;  ///< %d: the row
constexpr int kGcode = 41640;
constexpr int kSeveralRows = 41641;
constexpr int kMadeWith = 41642;  ///< %s: dpi, %s: the material
constexpr int kMeasures = 41643;  ///< %s: the size
constexpr int kBeside = 41645;
constexpr int kOk = 40690;
constexpr int kCancel = 40691;

QString UnitLabel(SizeUnit unit) {
    switch (unit) {
        case SizeUnit::Millimetres:
            return QStringLiteral("mm");
        case SizeUnit::Centimetres:
            return QStringLiteral("cm");
        default:
            return UiText(40522);  // "in"
    }
}

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TestCardDialog::TestCardDialog(const TestCardStart& start, QWidget* parent)
    : QDialog(parent), logic_(start) {
    setWindowTitle(UiText(kCaption));
    auto* layout = new QVBoxLayout(this);
    const QString material = QString::fromStdString(start.materialType + ", " + start.materialName);
    layout->addWidget(WrappedLabel(
        FillText(UiText(kMadeWith), {QString::number(std::lround(start.dpi)), material}), this));
    BuildSize(layout);
    BuildRows(layout);
    sizeLine_ = WrappedLabel(QString(), this);
    layout->addWidget(sizeLine_);
    layout->addWidget(WrappedLabel(UiText(kBeside), this));

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(UiText(kOk), QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    buttons->addButton(UiText(kCancel), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(460);
    Refresh();
}

void TestCardDialog::BuildSize(QVBoxLayout* layout) {
    auto* group = new QGroupBox(UiText(kSizeGroup), this);
    auto* row = new QHBoxLayout(group);
    const SizeUnit unit = logic_.Unit();
    const int decimals = unit == SizeUnit::Millimetres ? 1 : 2;
    const double most = unit == SizeUnit::Millimetres   ? 2000.0
                        : unit == SizeUnit::Centimetres ? 200.0
                                                        : 80.0;
    for (auto [box, text] : {std::pair{&width_, kWidth}, std::pair{&height_, kHeight}}) {
        auto* label = new QLabel(UiText(text), group);
        *box = new QDoubleSpinBox(group);
        (*box)->setDecimals(decimals);
        (*box)->setRange(1.0 / std::pow(10.0, decimals), most);
        (*box)->setSuffix(QLatin1Char(' ') + UnitLabel(unit));
        (*box)->setKeyboardTracking(false);
        label->setBuddy(*box);
        row->addWidget(label);
        row->addWidget(*box);
    }
    standard_ = new QPushButton(UiText(kStandardSize), group);
    standard_->setAutoDefault(false);
    row->addWidget(standard_);
    row->addStretch(1);
    layout->addWidget(group);
    connect(width_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (updating_)
            return;
        logic_.SetWidth(v);
        Refresh();
    });
    connect(height_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (updating_)
            return;
        logic_.SetHeight(v);
        Refresh();
    });
    connect(standard_, &QPushButton::clicked, this, [this] {
        logic_.UseStandardSize();
        Refresh();
    });
}

void TestCardDialog::BuildRows(QVBoxLayout* layout) {
    auto* form = new QFormLayout;
    rows_ = new QSpinBox(this);
    rows_->setRange(1, kMaxPowerRows);
    form->addRow(UiText(kRows), rows_);
    for (int r = 0; r < kMaxPowerRows; ++r) {
        auto* box = new QDoubleSpinBox(this);
        box->setDecimals(1);
        box->setRange(1.0, 100.0);
        box->setKeyboardTracking(false);
        auto* label = new QLabel(UiText(kRowPower)
                                     .replace(QStringLiteral("%d"), QString::number(r + 1))
                                     .replace(QStringLiteral("%%"), QStringLiteral("%")),
                                 this);
        form->addRow(label, box);
        powerLabels_[static_cast<std::size_t>(r)] = label;
        powers_[static_cast<std::size_t>(r)] = box;
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, r](double v) {
            if (updating_)
                return;
            logic_.SetPower(r, static_cast<float>(v));
            Refresh();
        });
    }
    layout->addLayout(form);
    gcode_ = new QCheckBox(UiText(kGcode), this);
    layout->addWidget(gcode_);
    rowsNote_ = WrappedLabel(UiText(kSeveralRows), this);
    layout->addWidget(rowsNote_);
    connect(rows_, &QSpinBox::valueChanged, this, [this](int rows) {
        if (updating_)
            return;
        logic_.SetRows(rows);
        Refresh();
    });
    connect(gcode_, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_)
            return;
        logic_.SetGcode(on);
        Refresh();
    });
}

void TestCardDialog::Refresh() {
    updating_ = true;
    width_->setValue(logic_.Width());
    height_->setValue(logic_.Height());
    rows_->setValue(logic_.Rows());
    for (int r = 0; r < kMaxPowerRows; ++r) {
        const bool shown = r < logic_.Rows();
        powerLabels_[static_cast<std::size_t>(r)]->setVisible(shown);
        powers_[static_cast<std::size_t>(r)]->setVisible(shown);
        if (shown)
            powers_[static_cast<std::size_t>(r)]->setValue(logic_.Power(r));
    }
    gcode_->setChecked(logic_.Gcode());
    gcode_->setEnabled(!logic_.GcodeLocked());
    rowsNote_->setVisible(logic_.GcodeLocked());
    updating_ = false;

    const std::string problem = logic_.Problem();
    if (problem.empty()) {
        const std::optional<CardSizeMm> made = logic_.MadeSize();
        const std::string size =
            made ? EngravingSizeText(made->width / 25.4, made->height / 25.4, logic_.Unit()) : "";
        sizeLine_->setText(FillText(UiText(kMeasures), {QString::fromStdString(size)}));
        sizeLine_->setStyleSheet(QString());
    } else {
        sizeLine_->setText(QString::fromStdString(problem));
        sizeLine_->setStyleSheet(QStringLiteral("color: #8b0000;"));
    }
    ok_->setEnabled(problem.empty());
    adjustSize();
}

void TestCardDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
}

}  // namespace halvorn
