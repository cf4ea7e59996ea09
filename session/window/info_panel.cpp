#include "session/window/info_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "gcode/gcode_texts.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

std::string Text(int number) {
    return UiText(number).toStdString();
}

QLineEdit* ReadOnlyField(QWidget* parent, int minimumWidth) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(minimumWidth);
    // Read-only fields sit on the panel's own colour.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
    return edit;
}

}  // namespace

InfoPanel::InfoPanel(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    const auto label = [&](int text, int row, int column) {
        auto* l = new QLabel(this);
        labels_.push_back({text, l});
        grid->addWidget(l, row, column, Qt::AlignRight);
        return l;
    };

    label(40510, 0, 0);
    path_ = ReadOnlyField(this, 420);
    grid->addWidget(path_, 0, 1, 1, 7);

    imageGroup_ = new QLabel(this);
    labels_.push_back({40513, imageGroup_});
    QFont bold = imageGroup_->font();
    bold.setBold(true);
    imageGroup_->setFont(bold);
    grid->addWidget(imageGroup_, 1, 0, 1, 4);
    machineGroup_ = new QLabel(this);
    labels_.push_back({40517, machineGroup_});
    machineGroup_->setFont(bold);
    grid->addWidget(machineGroup_, 1, 4, 1, 4);

    label(40511, 2, 0);
    pixels_ = ReadOnlyField(this, 70);
    grid->addWidget(pixels_, 2, 1);
    label(40512, 2, 2);
    lines_ = ReadOnlyField(this, 70);
    grid->addWidget(lines_, 2, 3);
    label(40514, 3, 0);
    imageSize_ = ReadOnlyField(this, 200);
    grid->addWidget(imageSize_, 3, 1, 1, 3);
    pixelSize_ = ReadOnlyField(this, 200);
    grid->addWidget(pixelSize_, 4, 1, 1, 3);
    label(40515, 5, 0);
    bits_ = ReadOnlyField(this, 70);
    grid->addWidget(bits_, 5, 1);
    label(40516, 5, 2);
    imageDpi_ = ReadOnlyField(this, 70);
    grid->addWidget(imageDpi_, 5, 3);
    label(40521, 6, 0);
    fileSize_ = ReadOnlyField(this, 120);
    grid->addWidget(fileSize_, 6, 1, 1, 3);

    machine_ = ReadOnlyField(this, 260);
    grid->addWidget(machine_, 2, 4, 1, 4);
    label(40518, 3, 4);
    spotSize_ = ReadOnlyField(this, 80);
    grid->addWidget(spotSize_, 3, 5);
    lengthUnit_ = new QLabel(this);
    grid->addWidget(lengthUnit_, 3, 6);
    label(40519, 4, 4);
    maxSpeed_ = ReadOnlyField(this, 80);
    grid->addWidget(maxSpeed_, 4, 5);
    speedUnit_ = new QLabel(this);
    grid->addWidget(speedUnit_, 4, 6);
    label(40520, 5, 4);
    machineDpi_ = ReadOnlyField(this, 80);
    grid->addWidget(machineDpi_, 5, 5);
    label(41423, 6, 4);
    engraving_ = ReadOnlyField(this, 260);
    grid->addWidget(engraving_, 6, 5, 1, 3);
    // How good the engraving will look: the readout after Final Process.
    readoutGroup_ = new QLabel(this);
    labels_.push_back({41624, readoutGroup_});
    readoutGroup_->setFont(bold);
    grid->addWidget(readoutGroup_, 1, 8, 1, 2);
    for (int i = 0; i < 4; ++i) {
        label(41625 + i, 2 + i, 8);
        readout_[static_cast<std::size_t>(i)] = ReadOnlyField(this, 190);
        grid->addWidget(readout_[static_cast<std::size_t>(i)], 2 + i, 9);
    }
    // The G-code job of the last final process, under the machine it is for.
    label(gcode_texts::kJobTime, 7, 4);
    jobTime_ = ReadOnlyField(this, 80);
    jobTime_->setObjectName(QStringLiteral("jobTime"));
    grid->addWidget(jobTime_, 7, 5, 1, 2);
    label(gcode_texts::kJobExtent, 8, 4);
    jobExtent_ = ReadOnlyField(this, 260);
    jobExtent_->setObjectName(QStringLiteral("jobExtent"));
    grid->addWidget(jobExtent_, 8, 5, 1, 3);
    grid->setColumnStretch(7, 1);

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ReloadLabels();
}

void InfoPanel::ReloadLabels() {
    for (const Row& row : labels_)
        row.label->setText(UiText(row.text));
}

void InfoPanel::FillMachineFields(const AppSettings& settings) {
    halvorn::FillMachineFields(fields_, settings, Text);
    Show();
}

void InfoPanel::FillImageFields(const ImageFacts& facts, const AppSettings& settings) {
    halvorn::FillImageFields(fields_, facts, settings, Text);
    Show();
}

void InfoPanel::FillEngravingField(const EngravingAdvice& advice, const AppSettings& settings) {
    halvorn::FillEngravingField(fields_, advice, settings, Text);
    Show();
}

void InfoPanel::FillReadoutFields(const std::optional<QualityReadout>& readout, bool pending) {
    halvorn::FillReadoutFields(fields_, readout, pending);
    Show();
}

void InfoPanel::FillJobFields(const std::optional<GcodeResult>& estimate,
                              const AppSettings& settings) {
    halvorn::FillJobFields(fields_, estimate, settings, Text);
    Show();
}

void InfoPanel::ClearImageFields(const AppSettings& settings) {
    fields_ = InfoPanelFields{};
    FillMachineFields(settings);
}

void InfoPanel::Show() {
    const auto set = [](QLineEdit* edit, const std::string& text) {
        edit->setText(QString::fromStdString(text));
        edit->setCursorPosition(0);
    };
    set(path_, fields_.path);
    set(pixels_, fields_.pixels);
    set(lines_, fields_.lines);
    set(imageSize_, fields_.imageSize);
    set(pixelSize_, fields_.pixelSize);
    set(bits_, fields_.bits);
    set(imageDpi_, fields_.imageDpi);
    set(fileSize_, fields_.fileSize);
    set(machine_, fields_.machine);
    set(spotSize_, fields_.spotSize);
    set(maxSpeed_, fields_.maxSpeed);
    set(machineDpi_, fields_.machineDpi);
    set(engraving_, fields_.engraving);
    for (std::size_t i = 0; i < readout_.size(); ++i)
        set(readout_[i], fields_.readout[i]);
    set(jobTime_, fields_.jobTime);
    set(jobExtent_, fields_.jobExtent);
    lengthUnit_->setText(QString::fromStdString(fields_.lengthUnit));
    speedUnit_->setText(QString::fromStdString(fields_.speedUnit));
}

}  // namespace halvorn
