#include "session/window/dialogs/calibration_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "calibration/calibration_text.h"
#include "session/window/dialogs/calibration_views.h"
#include "session/window/dialogs/centre_dialog.h"
#include "session/window/dialogs/file_dialogs.h"
#include "session/window/qt_post.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr int kCaption = 41650;
constexpr int kLayoutFile = 41651;
constexpr int kBrowse = 41652;
constexpr int kPhotosGroup = 41653;
constexpr int kAddPhotos = 41654;
constexpr int kRemove = 41655;
constexpr int kPower = 41656;
constexpr int kLayoutsPower = 41657;
constexpr int kMaterialGroup = 41658;
constexpr int kName = 41659;
constexpr int kType = 41660;
constexpr int kSurface = 41661;
constexpr int kReadAgainst = 41662;  ///< %s: the material
constexpr int kFit = 41663;
constexpr int kStop = 41664;
constexpr int kFitting = 41666;
constexpr int kReading = 41667;
constexpr int kFitFigures = 41675;  ///< %s four times: after mean, largest; before mean, largest
constexpr int kTone = 41687;        ///< %s: black, white, gamma
constexpr int kStopped = 41688;
constexpr int kOk = 40690;
constexpr int kCancel = 40691;

QString Qs(const std::string& text) {
    return QString::fromStdString(text);
}

QImage ImageOf(const BgrImage& image) {
    if (image.pixels.empty())
        return {};
    return QImage(image.pixels.data(), image.width, image.height, image.width * 3,
                  QImage::Format_BGR888)
        .copy();
}

}  // namespace

CalibrationDialog::CalibrationDialog(const CalibrationStart& start, QWidget* parent, bool threaded)
    : QDialog(parent), start_(start) {
    logic_ =
        std::make_unique<CalibrationDialogLogic>(start, threaded ? QtPost(this) : SideWork::Post{});
    setWindowTitle(UiText(kCaption));
    auto* top = new QHBoxLayout;
    top->addWidget(BuildInputs(), 0);
    auto* views = new QVBoxLayout;
    photoView_ = new CalibrationPhotoView(this);
    plotView_ = new CalibrationPlotView(this);
    views->addWidget(photoView_, 1);
    views->addWidget(plotView_, 1);
    top->addLayout(views, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    auto* bottom = new QHBoxLayout;
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    bottom->addWidget(problem_, 1);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(UiText(kOk), QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    buttons->addButton(UiText(kCancel), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (logic_->Result())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    resize(1080, 720);

    logic_->OnChanged([this] { Refresh(); });
    Refresh();
}

CalibrationDialog::~CalibrationDialog() = default;

QWidget* CalibrationDialog::BuildInputs() {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);

    auto* layoutRow = new QHBoxLayout;
    auto* layoutLabel = new QLabel(UiText(kLayoutFile), panel);
    layoutPath_ = new QLineEdit(panel);
    layoutPath_->setReadOnly(true);
    layoutLabel->setBuddy(layoutPath_);
    auto* browse = new QPushButton(UiText(kBrowse), panel);
    browse->setAutoDefault(false);
    layoutRow->addWidget(layoutLabel);
    layoutRow->addWidget(layoutPath_, 1);
    layoutRow->addWidget(browse);
    column->addLayout(layoutRow);
    layoutLine_ = new QLabel(panel);
    layoutLine_->setWordWrap(true);
    column->addWidget(layoutLine_);
    connect(browse, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> path = AskCardLayout(this, Qs(start_.folder)))
            ChooseLayout(*path);
    });

    auto* photoGroup = new QGroupBox(UiText(kPhotosGroup), panel);
    auto* photoColumn = new QVBoxLayout(photoGroup);
    photos_ = new QListWidget(photoGroup);
    photos_->setMinimumWidth(380);
    photoColumn->addWidget(photos_, 1);
    auto* photoButtons = new QHBoxLayout;
    auto* add = new QPushButton(UiText(kAddPhotos), photoGroup);
    remove_ = new QPushButton(UiText(kRemove), photoGroup);
    for (QPushButton* b : {add, remove_}) {
        b->setAutoDefault(false);
        photoButtons->addWidget(b);
    }
    photoButtons->addStretch(1);
    photoColumn->addLayout(photoButtons);
    auto* powerForm = new QFormLayout;
    power_ = new QDoubleSpinBox(photoGroup);
    power_->setRange(0.0, 100.0);
    power_->setDecimals(1);
    power_->setSpecialValueText(UiText(kLayoutsPower));
    power_->setKeyboardTracking(false);
    powerForm->addRow(UiText(kPower), power_);
    photoColumn->addLayout(powerForm);
    column->addWidget(photoGroup, 1);
    connect(add, &QPushButton::clicked, this,
            [this] { AddPhotos(AskCardPhotos(this, Qs(start_.folder))); });
    connect(remove_, &QPushButton::clicked, this,
            [this] { logic_->RemovePhoto(photos_->currentRow()); });
    connect(photos_, &QListWidget::currentRowChanged, this, [this] {
        if (!updating_)
            RefreshPhotoView();
    });
    connect(power_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (updating_)
            return;
        logic_->SetPhotoPower(
            photos_->currentRow(),
            value > 0.0 ? std::optional<float>(static_cast<float>(value)) : std::nullopt);
    });

    auto* materialGroup = new QGroupBox(UiText(kMaterialGroup), panel);
    auto* form = new QFormLayout(materialGroup);
    name_ = new QLineEdit(materialGroup);
    type_ = new QLineEdit(materialGroup);
    form->addRow(UiText(kName), name_);
    form->addRow(UiText(kType), type_);
    surface_ = new QCheckBox(UiText(kSurface), materialGroup);
    form->addRow(surface_);
    column->addWidget(materialGroup);
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        logic_->SetName(text.trimmed().toStdString());
        Refresh();
    });
    connect(type_, &QLineEdit::textChanged, this, [this](const QString& text) {
        logic_->SetType(text.trimmed().toStdString());
        Refresh();
    });
    connect(surface_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            logic_->SetSurfaceFromCard(on);
    });

    auto* workRow = new QHBoxLayout;
    fit_ = new QPushButton(UiText(kFit), panel);
    stop_ = new QPushButton(UiText(kStop), panel);
    for (QPushButton* b : {fit_, stop_})
        b->setAutoDefault(false);
    progress_ = new QProgressBar(panel);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    workRow->addWidget(fit_);
    workRow->addWidget(stop_);
    workRow->addWidget(progress_, 1);
    column->addLayout(workRow);
    activity_ = new QLabel(panel);
    column->addWidget(activity_);
    fitLine_ = new QLabel(panel);
    fitLine_->setWordWrap(true);
    column->addWidget(fitLine_);
    connect(fit_, &QPushButton::clicked, this, [this] { logic_->Fit(); });
    connect(stop_, &QPushButton::clicked, this, [this] { logic_->Stop(); });
    return panel;
}

void CalibrationDialog::ChooseLayout(const QString& path) {
    logic_->SetLayoutPath(path.toStdString());
    Refresh();
}

void CalibrationDialog::AddPhotos(const QStringList& paths) {
    const int before = static_cast<int>(logic_->Photos().size());
    for (const QString& path : paths)
        logic_->AddPhoto(path.toStdString());
    if (static_cast<int>(logic_->Photos().size()) > before)
        SelectPhoto(before);
    Refresh();
}

void CalibrationDialog::SelectPhoto(int index) {
    RefreshPhotos();
    photos_->setCurrentRow(index);
    RefreshPhotoView();
}

void CalibrationDialog::Refresh() {
    updating_ = true;
    const CalibrationDialogLogic& l = *logic_;
    layoutPath_->setText(Qs(l.LayoutPath()));
    QString line =
        FillText(UiText(kReadAgainst), {Qs(l.Base().record.type + ", " + l.Base().record.name)});
    if (!l.LayoutProblem().empty())
        line = Qs(l.LayoutProblem());
    else if (l.CardDiffers())
        line += QLatin1Char('\n') + Qs(CalibrationText(texts::kCardDiffers));
    layoutLine_->setText(line);
    layoutLine_->setStyleSheet(l.LayoutProblem().empty() ? QString()
                                                         : QStringLiteral("color: #8b0000;"));
    type_->setPlaceholderText(Qs(l.Base().record.type));
    surface_->setChecked(l.SurfaceFromCard());
    RefreshPhotos();
    const bool idle = l.Activity() == CalibrationActivity::Idle;
    fit_->setEnabled(l.CanFit());
    stop_->setEnabled(!idle);
    progress_->setValue(idle ? 0 : l.Progress());
    activity_->setText(idle                                           ? QString()
                       : l.Activity() == CalibrationActivity::Fitting ? UiText(kFitting)
                                                                      : UiText(kReading));
    updating_ = false;
    RefreshPhotoView();
    RefreshFit();
    const std::string problem = l.AcceptProblem();
    problem_->setText(Qs(problem));
    ok_->setEnabled(idle && problem.empty());
}

void CalibrationDialog::RefreshPhotos() {
    const bool was = updating_;
    updating_ = true;
    const std::vector<CalibrationPhoto>& list = logic_->Photos();
    const int selected = photos_->currentRow();
    while (photos_->count() > static_cast<int>(list.size()))
        delete photos_->takeItem(photos_->count() - 1);
    while (photos_->count() < static_cast<int>(list.size()))
        photos_->addItem(QString());
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const CalibrationPhoto& p = list[static_cast<std::size_t>(i)];
        QString text = QFileInfo(Qs(p.path)).fileName();
        if (p.power)
            text += QStringLiteral(" @ ") + QString::number(*p.power) + QStringLiteral(" %");
        photos_->item(i)->setText(text + QStringLiteral(" \u2014 ") + Qs(logic_->PhotoText(i)));
        photos_->item(i)->setToolTip(Qs(p.path));
    }
    if (photos_->currentRow() < 0 && !list.empty())
        photos_->setCurrentRow(std::clamp(selected, 0, static_cast<int>(list.size()) - 1));
    const int current = photos_->currentRow();
    const bool idle = logic_->Activity() == CalibrationActivity::Idle;
    remove_->setEnabled(current >= 0);
    power_->setEnabled(current >= 0 && idle);
    if (current >= 0) {
        const std::optional<float>& power = list[static_cast<std::size_t>(current)].power;
        power_->setValue(power ? *power : 0.0);
    }
    updating_ = was;
}

void CalibrationDialog::RefreshPhotoView() {
    const int current = photos_->currentRow();
    const std::vector<CalibrationPhoto>& list = logic_->Photos();
    if (current < 0 || current >= static_cast<int>(list.size())) {
        photoView_->Clear();
        return;
    }
    const CalibrationPhoto& p = list[static_cast<std::size_t>(current)];
    QPolygonF outline;
    if (p.outcome && p.outcome->card) {
        for (const PhotoPoint& point : p.outcome->card->outline)
            outline << QPointF(point.x * p.previewScale, point.y * p.previewScale);
    }
    photoView_->Show(ImageOf(p.preview), outline, Qs(logic_->PhotoText(current)));
}

void CalibrationDialog::RefreshFit() {
    const std::optional<CalibrationOutcome>& outcome = logic_->Outcome();
    if (!outcome || !logic_->Layout()) {
        plotView_->Show({});
        fitLine_->setText(logic_->FitStopped() ? UiText(kStopped) : QString());
        return;
    }
    plotView_->Show(PlotOf(*logic_->Layout(), *outcome));
    const FitReport& f = outcome->fit;
    const auto n = [](double v) { return QString::number(v, 'f', 2); };
    fitLine_->setText(
        FillText(UiText(kFitFigures),
                 {n(f.meanAfter), n(f.largestAfter), n(f.meanBefore), n(f.largestBefore)}) +
        QLatin1Char('\n') +
        FillText(UiText(kTone), {QString::number(outcome->tone.black),
                                 QString::number(outcome->tone.white), n(outcome->tone.gamma)}));
}

void CalibrationDialog::reject() {
    logic_->Stop();
    QDialog::reject();
}

void CalibrationDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
}

}  // namespace halvorn
