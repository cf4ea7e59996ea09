#include "session/window/parameter_panel.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSvgRenderer>
#include <QToolButton>

#include <functional>
#include <optional>
#include <string_view>

#include "session/core/session.h"
#include "session/window/histogram_control.h"
#include "session/window/ui_text.h"

static void InitPanelResources() {
    Q_INIT_RESOURCE(panel_icons);
}

namespace halvorn {

namespace {

// The widgets place sliders in the groups that hold slider rows, and check boxes on lines of
// their own in "Other Parameters" only.
constexpr bool RowsHaveTheirPlace() {
    for (const PanelSliderRow& row : kPanelSliders) {
        if (row.group == PanelGroup::Levels || row.group == PanelGroup::Other)
            return false;
    }
    for (const PanelFlagRow& row : kPanelFlags) {
        if (row.place == FlagPlace::Line && row.group != PanelGroup::Other)
            return false;
    }
    return true;
}
static_assert(RowsHaveTheirPlace(), "a panel row stands in a group that does not place it");

QLatin1String Latin1(std::string_view text) {
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

/// The check box at a group's title, if the group has one.
std::optional<PanelFlag> TitleFlagOf(PanelGroup group) {
    for (const PanelFlagRow& row : kPanelFlags) {
        if (row.group == group && row.place == FlagPlace::GroupTitle)
            return row.flag;
    }
    return std::nullopt;
}

/// A label text as the string table writes it: "&&" is an ampersand, a single "&" marks a
/// mnemonic the panel does not use.
QString LabelText(int number) {
    const QString text = UiText(number);
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        plain += text[i];
    }
    return plain;
}

QIcon PanelIcon(const QString& name) {
    InitPanelResources();
    QSvgRenderer renderer(QStringLiteral(":/panel/%1.svg").arg(name));
    QIcon icon;
    for (int side : {16, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

const QIcon& CheckedIcon() {
    static const QIcon icon = PanelIcon(QStringLiteral("check-on"));
    return icon;
}
const QIcon& UncheckedIcon() {
    static const QIcon icon = PanelIcon(QStringLiteral("check-off"));
    return icon;
}
const QIcon& ResetIcon() {
    static const QIcon icon = PanelIcon(QStringLiteral("reset"));
    return icon;
}

/// A slider that reports the end of each gesture: the mouse button or a key released, a wheel
/// step taken.
class GestureSlider : public QSlider {
  public:
    using QSlider::QSlider;
    std::function<void()> onGestureEnd;

    /// As long as the panel has room for it; narrower where the window is (the edit beside
    /// it takes exact values), so that the whole panel fits a smaller screen.
    static constexpr int kNaturalWidth = 104;
    static constexpr int kLeastWidth = 56;
    QSize sizeHint() const override {
        return {std::max(kNaturalWidth, QSlider::sizeHint().width()), QSlider::sizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        return {kLeastWidth, QSlider::minimumSizeHint().height()};
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QSlider::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            End();
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        QSlider::keyReleaseEvent(event);
        switch (event->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
                if (!event->isAutoRepeat())
                    End();
                break;
            default:
                break;
        }
    }
    void wheelEvent(QWheelEvent* event) override {
        const int before = value();
        QSlider::wheelEvent(event);
        if (value() != before)
            End();
    }

  private:
    void End() {
        if (onGestureEnd)
            onGestureEnd();
    }
};

}  // namespace

ParameterPanel::ParameterPanel(QWidget* parent) : QWidget(parent) {
    BuildLayout();
    RetranslateUi();
    ShowAll();
}

ParameterPanel::~ParameterPanel() = default;

QToolButton* ParameterPanel::MakeFlagButton(int flag) {
    auto* button = new QToolButton(this);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    flagButtons_[flag] = button;
    button->setObjectName(Latin1(kPanelFlags[flag].name) + QLatin1String("Check"));
    connect(button, &QToolButton::clicked, this, [this, flag](bool on) {
        logic_.SetFlag(static_cast<PanelFlag>(flag), on);
        ShowFlag(flag);
        SendUpdate();
    });
    return button;
}

QToolButton* ParameterPanel::MakeResetButton() {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(ResetIcon());
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLineEdit* ParameterPanel::MakeReadOnlyEdit(int characters) {
    auto* edit = new QLineEdit(this);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setFocusPolicy(Qt::NoFocus);
    const int width = edit->fontMetrics().horizontalAdvance(QString(characters, u'0')) + 12;
    edit->setFixedWidth(width);
    // Read-only values sit on the button face, as the labels do.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
    return edit;
}

int ParameterPanel::MakeFlagHeight() const {
    QToolButton probe;
    probe.setAutoRaise(true);
    probe.setIconSize(QSize(16, 16));
    probe.setIcon(CheckedIcon());
    return probe.sizeHint().height();
}

QGroupBox* ParameterPanel::MakeGroup(PanelGroup which, QGridLayout*& grid) {
    auto* group = new QGroupBox(this);
    grid = new QGridLayout(group);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    if (const std::optional<PanelFlag> flag = TitleFlagOf(which))
        header->addWidget(MakeFlagButton(static_cast<int>(*flag)));
    QLabel*& title = groupTitles_[static_cast<int>(which)];
    title = new QLabel(group);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    // Titles line up whether or not the group has a check box.
    const int headerHeight = std::max(MakeFlagHeight(), title->sizeHint().height());
    title->setMinimumHeight(headerHeight);
    grid->addLayout(header, 0, 0, 1, 4);
    return group;
}

void ParameterPanel::AddSliderRows(QGridLayout* grid, PanelGroup group) {
    int row = 1;
    for (const PanelSliderRow& control : kPanelSliders) {
        if (control.group != group)
            continue;
        const PanelSlider which = control.slider;
        SliderRow& r = sliders_[static_cast<int>(which)];
        r.label = new QLabel(this);
        auto* slider = new GestureSlider(Qt::Horizontal, this);
        slider->setRange(control.minimum, control.maximum);
        slider->setTickPosition(QSlider::NoTicks);
        slider->setPageStep(control.pageStep);
        slider->onGestureEnd = [this] { SendUpdate(); };
        r.slider = slider;
        r.edit = new QLineEdit(this);
        r.edit->setAlignment(Qt::AlignRight);
        r.edit->setFixedWidth(r.edit->fontMetrics().horizontalAdvance(QStringLiteral("-000")) + 12);
        if (control.DigitsOnly()) {
            r.edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), r.edit));
        }
        r.edit->installEventFilter(this);
        r.reset = MakeResetButton();
        const QLatin1String name = Latin1(control.name);
        r.slider->setObjectName(name + QLatin1String("Slider"));
        r.edit->setObjectName(name + QLatin1String("Edit"));
        r.reset->setObjectName(name + QLatin1String("Reset"));

        grid->addWidget(r.label, row, 0, 1, 4);
        grid->addWidget(r.slider, row + 1, 0, 1, 2);
        grid->addWidget(r.edit, row + 1, 2);
        grid->addWidget(r.reset, row + 1, 3);
        row += 2;

        connect(r.slider, &QSlider::valueChanged, this, [this, which](int value) {
            logic_.SetSliderPosition(which, value);
            sliders_[static_cast<int>(which)].edit->setText(
                QString::fromStdString(logic_.SliderText(which)));
            emit parameterDraft(logic_.Update());
        });
        connect(r.reset, &QToolButton::clicked, this, [this, which] { ResetSlider(which); });
    }
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

QGroupBox* ParameterPanel::BuildLevelsGroup() {
    // Tone levels: the histogram with its markers and the values they stand for.
    QGridLayout* grid = nullptr;
    QGroupBox* levels = MakeGroup(PanelGroup::Levels, grid);
    levelsReset_ = MakeResetButton();
    static_cast<QHBoxLayout*>(grid->itemAtPosition(0, 0)->layout())->addWidget(levelsReset_);
    histogram_ = new HistogramControl(logic_, this);
    grid->addWidget(histogram_, 1, 0, 1, 4);
    auto* values = new QHBoxLayout;
    values->setSpacing(4);
    blackLabel_ = new QLabel(this);
    gammaLabel_ = new QLabel(this);
    whiteLabel_ = new QLabel(this);
    blackEdit_ = MakeReadOnlyEdit(3);
    gammaEdit_ = MakeReadOnlyEdit(5);
    whiteEdit_ = MakeReadOnlyEdit(3);
    values->addWidget(blackLabel_);
    values->addWidget(blackEdit_);
    values->addStretch(1);
    values->addWidget(gammaLabel_);
    values->addWidget(gammaEdit_);
    values->addStretch(1);
    values->addWidget(whiteLabel_);
    values->addWidget(whiteEdit_);
    grid->addLayout(values, 2, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    connect(levelsReset_, &QToolButton::clicked, this, [this] {
        if (!committed_)
            return;
        logic_.ResetLevels(committed_->params);
        ShowLevels();
        histogram_->update();
        SendUpdate();
    });
    connect(histogram_, &HistogramControl::levelsDragged, this, [this] {
        ShowLevels();
        emit parameterDraft(logic_.Update());
    });
    connect(histogram_, &HistogramControl::levelsReleased, this, [this] {
        ShowLevels();
        SendUpdate();
    });

    return levels;
}

QGroupBox* ParameterPanel::BuildOtherGroup() {
    QGridLayout* grid = nullptr;
    // Other parameters: three switches beside the two resolutions, the file buttons below.
    QGroupBox* other = MakeGroup(PanelGroup::Other, grid);
    int line = 1;
    for (const PanelFlagRow& row : kPanelFlags) {
        if (row.group != PanelGroup::Other || row.place != FlagPlace::Line)
            continue;
        const int flag = static_cast<int>(row.flag);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(MakeFlagButton(flag));
        flagLabels_[flag] = new QLabel(this);
        pair->addWidget(flagLabels_[flag]);
        pair->addStretch(1);
        grid->addLayout(pair, line++, 0);
    }
    machineDpiLabel_ = new QLabel(this);
    machineDpiEdit_ = new QLineEdit(this);
    machineDpiEdit_->setAlignment(Qt::AlignRight);
    machineDpiEdit_->setFixedWidth(
        machineDpiEdit_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    machineDpiEdit_->installEventFilter(this);
    machineDpiReset_ = MakeResetButton();
    imageDpiLabel_ = new QLabel(this);
    imageDpiEdit_ = MakeReadOnlyEdit(5);
    machineDpiLabel_->setContentsMargins(10, 0, 0, 0);
    imageDpiLabel_->setContentsMargins(10, 0, 0, 0);
    grid->addWidget(machineDpiLabel_, 1, 1);
    grid->addWidget(machineDpiEdit_, 1, 2);
    grid->addWidget(machineDpiReset_, 1, 3);
    grid->addWidget(imageDpiLabel_, 2, 1);
    grid->addWidget(imageDpiEdit_, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    importButton_ = new QPushButton(this);
    exportButton_ = new QPushButton(this);
    restoreButton_ = new QPushButton(this);
    for (QPushButton* b : {importButton_, exportButton_, restoreButton_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 4, 0, 1, 4);
    grid->setRowStretch(5, 1);
    grid->setColumnMinimumWidth(0, 8);
    connect(machineDpiEdit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { logic_.SetMachineDpiText(text.toStdString()); });
    connect(machineDpiReset_, &QToolButton::clicked, this, [this] {
        if (!committed_)
            return;
        logic_.ResetMachineDpi(committed_->params);
        machineDpiEdit_->setText(QString::fromStdString(logic_.MachineDpiText()));
        SendUpdate();
    });
    connect(importButton_, &QPushButton::clicked, this, &ParameterPanel::importRequested);
    connect(exportButton_, &QPushButton::clicked, this, &ParameterPanel::exportRequested);
    connect(restoreButton_, &QPushButton::clicked, this, &ParameterPanel::Restore);

    return other;
}

void ParameterPanel::BuildLayout() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);

    for (const PanelGroupRow& group : kPanelGroups) {
        switch (group.group) {
            case PanelGroup::Levels:
                row->addWidget(BuildLevelsGroup());
                break;
            case PanelGroup::Other:
                row->addWidget(BuildOtherGroup());
                break;
            default: {
                QGridLayout* grid = nullptr;
                QGroupBox* box = MakeGroup(group.group, grid);
                AddSliderRows(grid, group.group);
                row->addWidget(box);
            }
        }
    }

    const std::pair<QWidget*, const char*> named[] = {
        {levelsReset_, "levelsReset"},       {blackEdit_, "blackEdit"},
        {gammaEdit_, "gammaEdit"},           {whiteEdit_, "whiteEdit"},
        {machineDpiEdit_, "machineDpiEdit"}, {machineDpiReset_, "machineDpiReset"},
        {imageDpiEdit_, "imageDpiEdit"},     {importButton_, "importButton"},
        {exportButton_, "exportButton"},     {restoreButton_, "restoreButton"}};
    for (const auto& [widget, name] : named)
        widget->setObjectName(QLatin1String(name));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ParameterPanel::RetranslateUi() {
    for (const PanelGroupRow& group : kPanelGroups)
        groupTitles_[static_cast<int>(group.group)]->setText(LabelText(group.titleText));
    for (const PanelSliderRow& row : kPanelSliders)
        sliders_[static_cast<int>(row.slider)].label->setText(LabelText(row.labelText));
    for (const PanelFlagRow& row : kPanelFlags) {
        if (row.place == FlagPlace::Line)
            flagLabels_[static_cast<int>(row.flag)]->setText(LabelText(row.labelText));
    }
    blackLabel_->setText(LabelText(panel_texts::kBlack));
    gammaLabel_->setText(LabelText(panel_texts::kGamma));
    whiteLabel_->setText(LabelText(panel_texts::kWhite));
    machineDpiLabel_->setText(LabelText(panel_texts::kMachineDpi));
    imageDpiLabel_->setText(LabelText(panel_texts::kImageDpi));
    importButton_->setText(LabelText(panel_texts::kImport));
    exportButton_->setText(LabelText(panel_texts::kExport));
    restoreButton_->setText(LabelText(panel_texts::kRestore));
}

void ParameterPanel::ShowLevels() {
    blackEdit_->setText(QString::fromStdString(logic_.BlackText()));
    gammaEdit_->setText(QString::fromStdString(logic_.GammaText()));
    whiteEdit_->setText(QString::fromStdString(logic_.WhiteText()));
}

void ParameterPanel::ShowSlider(PanelSlider which) {
    SliderRow& r = sliders_[static_cast<int>(which)];
    const QSignalBlocker block(r.slider);
    r.slider->setValue(logic_.SliderPosition(which));
    r.edit->setText(QString::fromStdString(logic_.SliderText(which)));
}

void ParameterPanel::ShowFlag(int flag) {
    const bool on = logic_.Flag(static_cast<PanelFlag>(flag));
    flagButtons_[flag]->setChecked(on);
    flagButtons_[flag]->setIcon(on ? CheckedIcon() : UncheckedIcon());
}

void ParameterPanel::ShowAll() {
    ShowLevels();
    for (int i = 0; i < kPanelSliderCount; ++i)
        ShowSlider(static_cast<PanelSlider>(i));
    for (int i = 0; i < kPanelFlagCount; ++i)
        ShowFlag(i);
    machineDpiEdit_->setText(QString::fromStdString(logic_.MachineDpiText()));
    imageDpiEdit_->setText(QString::fromStdString(logic_.ImageDpiText()));
    histogram_->update();
}

void ParameterPanel::SendUpdate() {
    const ParameterUpdate update = logic_.Update();
    emit parameterUpdate(update);
}

void ParameterPanel::Load(const AppSettings& settings) {
    logic_.Load(settings.params);
    ShowAll();
    SendUpdate();
}

void ParameterPanel::SetImageDpi(double dpi) {
    logic_.SetImageDpi(dpi);
    imageDpiEdit_->setText(QString::fromStdString(logic_.ImageDpiText()));
}

void ParameterPanel::SetHistogram(const Histogram* corrected) {
    logic_.SetHistogram(corrected);
    histogram_->InvalidateBackground();
}

void ParameterPanel::LoadFromSession(const Session& session) {
    SetCommittedSettings(&session.CommittedSettings());
    SetImageDpi(session.HasImage() ? session.Facts().dpiX
                                   : session.WorkingSettings().params.imageDpiX);
    const std::optional<Histogram> corrected = session.CorrectedHistogram();
    SetHistogram(corrected ? &*corrected : nullptr);
    Load(session.WorkingSettings());
}

void ParameterPanel::ResetSlider(PanelSlider which) {
    if (!committed_)
        return;
    logic_.ResetSlider(which, committed_->params);
    ShowSlider(which);
    SendUpdate();
}

void ParameterPanel::Restore() {
    if (!committed_)
        return;
    Load(logic_.RestoreRecord(*committed_));
}

void ParameterPanel::EnterInEdit(QLineEdit* edit) {
    const std::string text = edit->text().toStdString();
    if (edit == machineDpiEdit_) {
        logic_.EnterMachineDpiText(text);
        edit->setText(QString::fromStdString(logic_.MachineDpiText()));
        SendUpdate();
    } else {
        for (int i = 0; i < kPanelSliderCount; ++i) {
            if (sliders_[i].edit != edit)
                continue;
            const auto which = static_cast<PanelSlider>(i);
            const bool taken = logic_.EnterSliderText(which, text);
            ShowSlider(which);
            if (taken)
                SendUpdate();
        }
    }
    edit->selectAll();
}

bool ParameterPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
                EnterInEdit(edit);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace halvorn
