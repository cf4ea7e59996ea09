#include "session/window/session_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

#include "session/window/advice_bar.h"
#include "session/window/dialogs/session_dialogs.h"
#include "session/window/info_panel.h"
#include "session/window/lower_panel_area.h"
#include "session/window/parameter_panel.h"
#include "session/window/qt_post.h"
#include "session/window/report_print.h"
#include "session/window/session_canvas.h"
#include "session/window/session_status_bar.h"
#include "session/window/text_format.h"
#include "session/window/ui_text.h"
#include "session/window/window_clipboard.h"

namespace halvorn {

namespace {

constexpr int kTextComments = 40570;
constexpr int kTipComments = 40300;
constexpr int kTipZoom = 40301;
constexpr int kTextWatts = 40617;
constexpr const char* kSessionExtension = "hvs";

}  // namespace

SessionWindow::SessionWindow(const AppSettings& settings, std::string appFolder, int number,
                             QWidget* parent)
    : QWidget(parent),
      session_(std::make_unique<Session>(settings, std::move(appFolder))),
      number_(number) {
    setWindowTitle(UntitledTitle(number));
    SessionViewState& view = session_->View();
    view.splitWindow = settings.showSplit;
    view.interactiveMode = settings.showInteractive;
    if (view.interactiveMode)
        view.lowerPanelVisible = true;
    savedLowerPanelVisible_ = view.lowerPanelVisible;

    PreviewDemand demand;
    demand.displayForms = true;
    session_->SetPreviewDemand(demand);

    BuildControls();
    dialogs_ = std::make_unique<SessionDialogs>(this);
    clipboard_ = std::make_unique<WindowClipboard>(*canvas_);
    SessionObserver& observer = *this;
    // The heavy work runs on the controller's worker; what it hands back comes through this
    // window's event queue, and is dropped with the window.
    controller_ = std::make_unique<SessionController>(*session_, *dialogs_, *clipboard_, observer,
                                                      QtPost(this));
    BuildWorkControls();
    controller_->SetUntitledName(windowTitle().toStdString());
    // The quality readout after Final Process is made beside the operations.
    controller_->RunSideWorkWith(QtPost(this));
    SetTexts();
    infoPanel_->FillMachineFields(session_->WorkingSettings());
    setAcceptDrops(true);
    FollowSession();
    BuildParameterPanel();
    ApplyLowerPanel();
    FollowAdvice();
    // The history starts with the window as built (the panel's first update is no step).
    BuildHistory();
}

SessionWindow::~SessionWindow() {
    // The steps go before the session and its controller they refer to; then the work stops
    // and its thread ends before the session it reads from goes.
    undoStack_->disconnect(this);
    controller_->SetSteps(nullptr);
    delete undoStack_;
    controller_.reset();
}

void SessionWindow::BuildParameterPanel() {
    auto* panel = new ParameterPanel(lowerArea_->Holder());
    parameterPanel_ = panel;
    connect(panel, &ParameterPanel::parameterUpdate, this, &SessionWindow::ApplyParameterUpdate);
    connect(panel, &ParameterPanel::parameterDraft, this, &SessionWindow::PreviewDraft);
    connect(this, &SessionWindow::histogramChanged, panel, &ParameterPanel::ShowHistogram);
    connect(panel, &ParameterPanel::importRequested, this,
            [this] { controller_->ImportParameters(); });
    connect(panel, &ParameterPanel::exportRequested, this,
            [this] { controller_->ExportParameters(); });
    // Every record the session takes in goes through the panel's reload, which applies the
    // panel's loading rules and sends the one update that regenerates the previews.
    connect(this, &SessionWindow::parametersReloaded, panel,
            [this, panel] { panel->LoadFromSession(*session_); });
    panel->LoadFromSession(*session_);
}

void SessionWindow::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    adviceBar_ = new AdviceBar(this);
    layout->addWidget(adviceBar_);
    connect(adviceBar_, &AdviceBar::resizeRequested, this,
            [this] { controller_->ResizeForEngraving(); });

    canvas_ = new SessionCanvas(this);
    layout->addWidget(canvas_, 1);

    lowerArea_ = new LowerPanelArea(this);
    infoPanel_ = new InfoPanel(lowerArea_->Holder());
    layout->addWidget(lowerArea_);

    statusBar_ = new SessionStatusBar(this);
    layout->addWidget(statusBar_);

    commentsButton_ = new QPushButton(canvas_);
    leftZoomEdit_ = new QLineEdit(canvas_);
    rightZoomEdit_ = new QLineEdit(canvas_);
    for (QLineEdit* edit : {leftZoomEdit_, rightZoomEdit_}) {
        edit->setAlignment(Qt::AlignCenter);
        edit->setText(QStringLiteral("100%"));
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, QColor(230, 216, 255));
        palette.setColor(QPalette::Text, Qt::black);
        edit->setPalette(palette);
        edit->installEventFilter(this);
    }
    connect(leftZoomEdit_, &QLineEdit::returnPressed, this, [this] { ApplyZoomEdit(0); });
    connect(rightZoomEdit_, &QLineEdit::returnPressed, this, [this] { ApplyZoomEdit(1); });
    connect(commentsButton_, &QPushButton::clicked, this, [this] { controller_->EditComments(); });
    connect(canvas_, &SessionCanvas::slotClicked, this, &SessionWindow::OnSlotClicked);
    connect(canvas_, &SessionCanvas::zoomChanged, this, &SessionWindow::RefreshZoomEdits);
    connect(canvas_, &SessionCanvas::laidOut, this, &SessionWindow::PlaceChildControls);
}

void SessionWindow::SetTexts() {
    commentsButton_->setText(UiText(kTextComments));
    commentsButton_->setToolTip(UiText(kTipComments));
    leftZoomEdit_->setToolTip(UiText(kTipZoom));
    rightZoomEdit_->setToolTip(UiText(kTipZoom));
    statusBar_->RetranslateUi();
    RefreshWorkText();
    RefreshStatusTexts();
}

void SessionWindow::RefreshStatusTexts() {
    const AppSettings& s = session_->WorkingSettings();
    const QString dot = QStringLiteral(" \u25CF ");
    statusBar_->SetPartText(1, QLatin1Char('\t') + QString::fromStdString(s.material.type) + dot +
                                   QString::fromStdString(s.material.name));
    const std::string format =
        "\t%.0f " + UiText(kTextWatts).toStdString() + " \u25CF %s \u25CF %s";
    const std::string text =
        FormatText(format, {static_cast<double>(s.model.power), s.machineName, s.model.name});
    statusBar_->SetPartText(2, QString::fromStdString(text).left(255));
}

QString SessionWindow::UntitledTitle(int number) {
    return QStringLiteral("HV ") + UiText(40411) + QLatin1Char(' ') + QString::number(number);
}

int SessionWindow::NaturalWidth() const {
    return std::max(parameterPanel_->sizeHint().width(), infoPanel_->sizeHint().width());
}

SessionState SessionWindow::State() const {
    const SessionViewState& view = session_->View();
    SessionState state;
    state.splitWindow = view.splitWindow;
    state.syncZoom = view.syncZoom;
    state.displayInfo = view.displayInfo;
    state.backgroundRemovalAvailable = session_->WorkingSettings().backgroundRemovalAvailable;
    state.hasImage = session_->HasImage();
    state.lowerPanelVisible = view.lowerPanelVisible;
    state.interactiveMode = view.interactiveMode;
    FillHistoryState(state);
    return state;
}

void SessionWindow::RunCommand(CommandId command) {
    SessionViewState& view = session_->View();
    switch (command) {
        case CommandId::SplitWindow:
            ToggleSplit();
            break;
        case CommandId::SyncZoom:
            ToggleSync();
            break;
        case CommandId::InteractiveMode:
            view.interactiveMode = !view.interactiveMode;
            if (view.interactiveMode)
                view.lowerPanelVisible = true;
            ApplyLowerPanel();
            ReportState();
            break;
        case CommandId::HideLowerPanel:
            view.lowerPanelVisible = !view.lowerPanelVisible;
            ApplyLowerPanel();
            ReportState();
            break;
        case CommandId::DisplayInfo:
            ToggleDisplayInfo();
            break;
        case CommandId::ZoomToFit:
            ZoomToFit();
            break;
        case CommandId::Undo:
            Undo();
            break;
        case CommandId::Redo:
            Redo();
            break;
        case CommandId::ZoomIn:
        case CommandId::ZoomOut:
            canvas_->Geometry().ZoomStep(command == CommandId::ZoomIn);
            RefreshZoomEdits();
            canvas_->update();
            break;
        case CommandId::FinalProcess:
            controller_->FinalProcess();
            break;
        case CommandId::RemoveBackground:
            controller_->RemoveBackground();
            break;
        case CommandId::OpenImage:
            controller_->ChooseImage();
            break;
        case CommandId::Comments:
            controller_->EditComments();
            break;
        case CommandId::CloneSession:
            emit cloneRequested(this);
            break;
        case CommandId::PrintInfo:
            PrintReport(this, *session_);
            break;
        case CommandId::ExportReportPdf:
            ExportReportPdfWithDialog(this, *session_);
            break;
        case CommandId::PasteImage:
            controller_->PasteImage();
            break;
        case CommandId::CopyImage:
            controller_->CopyImage();
            break;
        case CommandId::SaveImages:
            controller_->SaveImages();
            break;
        case CommandId::ExportGcode:
            controller_->ExportGcode();
            break;
        case CommandId::SaveSession:
        case CommandId::SaveSessionAs:
            controller_->SaveSession(command == CommandId::SaveSessionAs);
            break;
        case CommandId::ImportParameters:
        case CommandId::ImportParametersPanel:
            controller_->ImportParameters();
            break;
        case CommandId::ExportParameters:
        case CommandId::ExportParametersAlt:
        case CommandId::ExportParametersPanel:
            controller_->ExportParameters();
            break;
        case CommandId::ResizeImage:
            controller_->ResizeImage();
            break;
        case CommandId::ResizeForEngraving:
            controller_->ResizeForEngraving();
            break;
        case CommandId::MakeTestCard:
            controller_->MakeTestCard();
            break;
        case CommandId::CalibrateMaterial:
            controller_->CalibrateMaterial();
            break;
        default:
            // The library dialogs are carried out by the parts that own them.
            break;
    }
}

void SessionWindow::OpenImage(const QString& path) {
    controller_->OpenImage(path.toStdString());
}

void SessionWindow::OpenSession(const QString& path) {
    controller_->OpenSession(path.toStdString());
}

void SessionWindow::CloneFrom(const SessionWindow& source) {
    controller_->CloneFrom(source.GetSession());
    savedLowerPanelVisible_ = source.savedLowerPanelVisible_;
    // Each view shows the image point at the centre of the source's view at the source's
    // relative zoom, whatever the sizes of the two windows.
    ViewGeometry& geometry = canvas_->Geometry();
    const ViewGeometry& from = source.canvas_->Geometry();
    if (geometry.HasImage()) {
        for (ViewSide side : {ViewSide::Left, ViewSide::Right}) {
            if (!from.Rect(side).HasArea() || from.Zoom(side).zoom <= 0.0)
                continue;
            geometry.ShowAt(side, from.Zoom(side).relativeZoom, from.CentrePoint(side));
        }
    }
    if (session_->View().displayInfo)
        geometry.ZoomToFit();
    canvas_->update();
    RefreshZoomEdits();
}

void SessionWindow::ApplyParameterUpdate(const ParameterUpdate& update) {
    controller_->ApplyParameters(update);
}

void SessionWindow::SelectMaterial(const MaterialRecord& material) {
    controller_->SelectMaterial(material);
}

void SessionWindow::SelectMachine(const std::string& make, const MachineModel& model) {
    controller_->SelectMachine(make, model);
}

void SessionWindow::SessionChanged(const SessionChanges& changes) {
    if (changes.layout)
        savedLowerPanelVisible_ = session_->View().lowerPanelVisible;
    if (changes.images && canvas_->HasDraft()) {
        canvas_->ClearDraft();
        RefreshWorkText();
    }
    // What the operation showed before it was over is not done twice (a second fit would undo
    // a zoom made meanwhile); its images are taken again, they have grown since.
    SessionChanges rest = changes;
    if (partShown_) {
        rest.newImage = rest.newImage && !partShown_->newImage;
        rest.histogram = rest.histogram && !partShown_->histogram;
        rest.parameters = rest.parameters && !partShown_->parameters;
        rest.facts = rest.facts && !partShown_->facts;
        rest.state = rest.state && !partShown_->state;
        rest.fit = rest.fit && !partShown_->fit;
        partShown_.reset();
    }
    FollowChanges(rest);
}

void SessionWindow::FollowChanges(const SessionChanges& changes) {
    FollowBars(changes);
    FollowInfoPanel(changes);
    if (changes.images)
        FollowSession();
    else if (changes.page || changes.estimate)
        RefreshReportPage();
    if (changes.histogram)
        HandOverHistogram();
    if (changes.parameters)
        emit parametersReloaded(session_->WorkingSettings());
    if (changes.layout)
        ApplyLowerPanel();
    if (changes.choice || changes.newImage || changes.layout)
        RefreshStatusTexts();
    if (changes.state)
        ReportState();
    if (changes.fit)
        ZoomToFit();
    FollowAdvice();
    FollowReadout(changes);
    ShowTitle();
}

void SessionWindow::FollowBars(const SessionChanges& changes) {
    const bool image = session_->HasImage();
    if (changes.newImage && image)
        canvas_->Bars().EnableForOpenedImage();
    if (changes.layout || (changes.newImage && !image)) {
        EnableBarsForSession();
    } else if (changes.images) {
        canvas_->Bars().FollowPreviews(session_->HasImageOf(ImageKind::Engraved),
                                       session_->HasImageOf(ImageKind::Simulated),
                                       session_->View().splitWindow);
    }
}

void SessionWindow::FollowInfoPanel(const SessionChanges& changes) {
    if (changes.choice)
        infoPanel_->FillMachineFields(session_->WorkingSettings());
    if (changes.layout || changes.facts)
        RefillInfoPanel();
    // Any change may make the engraved file current or outdated.
    infoPanel_->FillJobFields(session_->JobEstimate(), session_->WorkingSettings());
}

void SessionWindow::ImageOpened(const std::string& path) {
    emit recentFileAdded(QString::fromStdString(path));
}

void SessionWindow::PhotographGone(const std::string& path) {
    emit recentFileGone(QString::fromStdString(path));
}

void SessionWindow::CloseRequested() {
    closeConfirmed_ = true;
    emit closeRequested();
}

void SessionWindow::ResolutionWarningTurnedOff() {
    emit dpiWarningTurnedOff();
}

void SessionWindow::GcodeSettingsStored() {
    emit gcodeSettingsStored();
}

void SessionWindow::ReloadGcodeSettings() {
    controller_->ReloadGcodeSettings();
}

void SessionWindow::EnableBarsForSession() {
    canvas_->Bars().EnableForSession(session_->HasImage(),
                                     session_->HasImageOf(ImageKind::Engraved),
                                     session_->HasImageOf(ImageKind::Simulated));
}

void SessionWindow::RefillInfoPanel() {
    if (session_->HasImage())
        infoPanel_->FillImageFields(session_->Facts(), session_->WorkingSettings());
    else
        infoPanel_->ClearImageFields(session_->WorkingSettings());
}

void SessionWindow::HandOverHistogram() {
    if (const std::optional<Histogram> corrected = session_->CorrectedHistogram())
        emit histogramChanged(*corrected);
}

bool SessionWindow::ConfirmClose() {
    const bool close = controller_->ConfirmClose();
    if (close) {
        // The frame asks every session before it closes any; the answer holds for the close
        // that follows at once, not for a later one (another session may have cancelled).
        closeConfirmed_ = true;
        QTimer::singleShot(0, this, [this] { closeConfirmed_ = false; });
    }
    return close;
}

void SessionWindow::closeEvent(QCloseEvent* event) {
    if (closeConfirmed_ || ConfirmClose())
        event->accept();
    else
        event->ignore();
}

void SessionWindow::ApplySettingsChange(const AppSettings& frameSettings) {
    session_->ApplyPreferences(frameSettings.showDpiMismatch, frameSettings.neverMirror,
                               frameSettings.units);
    // Lengths follow the units at once, on the information panel and the report page.
    RefillInfoPanel();
    RefreshReportPage();
    canvas_->update();
}

void SessionWindow::RetranslateUi() {
    controller_->SetUntitledName(UntitledTitle(number_).toStdString());
    ShowTitle();
    ReportState();
    infoPanel_->ReloadLabels();
    parameterPanel_->RetranslateUi();
    RefillInfoPanel();
    infoPanel_->FillJobFields(session_->JobEstimate(), session_->WorkingSettings());
    adviceBar_->RetranslateUi();
    FollowAdvice();
    FollowReadout({});
    SetTexts();
    // Texts of another length: the panel and the bar's controls take the room they need now.
    lowerArea_->Refit();
    PlaceChildControls();
    RefreshReportPage();
    canvas_->update();
}

void SessionWindow::Activated() {
    RefreshStatusTexts();
    ReportState();
    update();
}

void SessionWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A maximized session that is resized again (the frame changed size) fits its views anew.
    // The MDI area reports the maximized state only once its own resizing is over.
    QTimer::singleShot(0, this, [this] {
        const bool maximized = parentWidget() && parentWidget()->isMaximized();
        if (maximized && wasMaximized_ && size() != maximizedSize_)
            ZoomToFit();
        wasMaximized_ = maximized;
        maximizedSize_ = maximized ? size() : QSize();
    });
}

void SessionWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().front().isLocalFile())
        event->acceptProposedAction();
}

void SessionWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile())
        return;
    const QString path = urls.front().toLocalFile();
    event->acceptProposedAction();
    if (QFileInfo(path).suffix().toLower() == QLatin1String(kSessionExtension))
        emit sessionFileDropped(path);
    else
        OpenImage(path);
}

void SessionWindow::ReportState() {
    emit stateChanged(State());
}

}  // namespace halvorn
