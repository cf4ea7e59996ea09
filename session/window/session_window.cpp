#include "session/window/session_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "documents/app_folders.h"
#include "documents/localisation/text_by_number.h"
#include "session/core/background_removal.h"
#include "session/window/comments_dialog.h"
#include "session/window/display_image.h"
#include "session/window/dpi_mismatch_dialog.h"
#include "session/window/file_dialogs.h"
#include "session/window/info_panel.h"
#include "session/window/parameter_panel.h"
#include "session/window/report_print.h"
#include "session/window/resize_dialog.h"
#include "session/window/save_options_dialog.h"
#include "session/window/session_canvas.h"
#include "session/window/session_status_bar.h"
#include "session/window/text_format.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr int kTextReady = 40311;
constexpr int kTextBusy = 40310;
constexpr int kTextComments = 40570;
constexpr int kTipComments = 40300;
constexpr int kTipZoom = 40301;
constexpr int kTextWatts = 40617;
constexpr const char* kSessionExtension = "hvs";

/// The strip under the views that holds the shown lower panel: as high as the panel, which
/// keeps its own size and is centred (at x = 0 when the strip is narrower). The strip never
/// makes the window wider than the user wants it.
class LowerPanelArea : public QWidget {
  public:
    explicit LowerPanelArea(QWidget* parent) : QWidget(parent) {
        setAutoFillBackground(true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void SetShown(QWidget* panel) {
        shown_ = panel;
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->setVisible(child == panel);
        if (panel)
            panel->resize(panel->sizeHint());
        setFixedHeight(panel ? panel->height() : 0);
        Place();
    }
    QSize sizeHint() const override { return {0, shown_ ? shown_->height() : 0}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void resizeEvent(QResizeEvent*) override { Place(); }

  private:
    /// The panel keeps its natural size where the window is wide enough; in a narrower window
    /// it gives up what its layout can spare (down to its minimum), centred either way.
    void Place() {
        if (!shown_)
            return;
        const int natural = shown_->sizeHint().width();
        const int least = shown_->minimumSizeHint().width();
        const int w = std::max(least, std::min(natural, width()));
        shown_->resize(w, shown_->height());
        shown_->move(std::max(0, (width() - w) / 2), 0);
    }
    QWidget* shown_ = nullptr;
};

}  // namespace

/// A long operation on the UI thread: the wait cursor and the progress bar at 10 for its
/// length; the session's progress reports move the bar and paint it at once.
class SessionWindow::LongOperation {
  public:
    explicit LongOperation(SessionWindow* window) : window_(window) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        window_->statusBar_->ShowProgress(10, UiText(kTextBusy));
    }
    ~LongOperation() {
        window_->statusBar_->HideProgress(UiText(kTextReady));
        QApplication::restoreOverrideCursor();
    }
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;

  private:
    SessionWindow* window_;
};

SessionWindow::SessionWindow(const AppSettings& settings, std::string appFolder, int number,
                             QWidget* parent)
    : QWidget(parent),
      session_(std::make_unique<Session>(settings, std::move(appFolder))),
      number_(number) {
    setWindowTitle(QStringLiteral("HV ") + UiText(40411) + QLatin1Char(' ') +
                   QString::number(number));
    SessionViewState& view = session_->View();
    view.splitWindow = settings.showSplit;
    view.interactiveMode = settings.showInteractive;
    if (view.interactiveMode)
        view.lowerPanelVisible = true;
    savedLowerPanelVisible_ = view.lowerPanelVisible;

    BuildControls();
    session_->SetProgressCallback(
        [this](int percent) { statusBar_->ShowProgress(percent, UiText(kTextBusy)); });
    SetTexts();
    infoPanel_->FillMachineFields(session_->WorkingSettings());
    setAcceptDrops(true);
    FollowSession(true);
    BuildParameterPanel();
    ApplyLowerPanel();
}

SessionWindow::~SessionWindow() = default;

void SessionWindow::BuildParameterPanel() {
    auto* panel = new ParameterPanel(lowerArea_);
    parameterPanel_ = panel;
    connect(panel, &ParameterPanel::parameterUpdate, this, &SessionWindow::ApplyParameterUpdate);
    connect(this, &SessionWindow::histogramChanged, panel, &ParameterPanel::ShowHistogram);
    connect(panel, &ParameterPanel::importRequested, this, [this] { ImportParameters(); });
    connect(panel, &ParameterPanel::exportRequested, this, [this] { ExportParameters(); });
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

    canvas_ = new SessionCanvas(this);
    layout->addWidget(canvas_, 1);

    lowerArea_ = new LowerPanelArea(this);
    infoPanel_ = new InfoPanel(lowerArea_);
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
    connect(commentsButton_, &QPushButton::clicked, this, [this] { EditComments(); });
    connect(canvas_, &SessionCanvas::slotClicked, this, &SessionWindow::OnSlotClicked);
    connect(canvas_, &SessionCanvas::zoomChanged, this, &SessionWindow::RefreshZoomEdits);
    connect(canvas_, &SessionCanvas::laidOut, this, &SessionWindow::PlaceChildControls);
}

void SessionWindow::SetTexts() {
    commentsButton_->setText(UiText(kTextComments));
    commentsButton_->setToolTip(UiText(kTipComments));
    leftZoomEdit_->setToolTip(UiText(kTipZoom));
    rightZoomEdit_->setToolTip(UiText(kTipZoom));
    statusBar_->SetPartText(0, UiText(statusBar_->ProgressVisible() ? kTextBusy : kTextReady));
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
    return state;
}

void SessionWindow::RunCommand(CommandId command) {
    SessionViewState& view = session_->View();
    ViewGeometry& geometry = canvas_->Geometry();
    switch (command) {
        case CommandId::SplitWindow:
            view.splitWindow = !view.splitWindow;
            geometry.SetSplit(view.splitWindow);
            if (view.splitWindow && session_->HasImage()) {
                canvas_->Bars().FollowPreviews(session_->HasImageOf(ImageKind::Engraved),
                                               session_->HasImageOf(ImageKind::Simulated), true);
            }
            canvas_->Relayout();
            RefreshReportPage();
            if (view.displayInfo)
                geometry.ZoomToFit();
            RefreshZoomEdits();
            ReportState();
            break;
        case CommandId::SyncZoom:
            view.syncZoom = !view.syncZoom;
            geometry.SetSync(view.syncZoom);
            if (view.syncZoom)
                geometry.SyncFrom(ViewSide::Left);
            RefreshZoomEdits();
            canvas_->update();
            ReportState();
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
        case CommandId::FinalProcess:
            FinalProcess();
            break;
        case CommandId::RemoveBackground:
            RemoveBackground();
            break;
        case CommandId::OpenImage:
            ChooseImage();
            break;
        case CommandId::Comments:
            EditComments();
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
            PasteImage();
            break;
        case CommandId::CopyImage:
            CopyImage();
            break;
        case CommandId::SaveImages:
            SaveImages();
            break;
        case CommandId::SaveSession:
            SaveSession(false);
            break;
        case CommandId::SaveSessionAs:
            SaveSession(true);
            break;
        case CommandId::ImportParameters:
        case CommandId::ImportParametersPanel:
            ImportParameters();
            break;
        case CommandId::ExportParameters:
        case CommandId::ExportParametersAlt:
        case CommandId::ExportParametersPanel:
            ExportParameters();
            break;
        case CommandId::ResizeImage:
            ResizeImage();
            break;
        default:
            // The library dialogs are carried out by the parts that own them.
            break;
    }
}

void SessionWindow::ToggleDisplayInfo() {
    SessionViewState& view = session_->View();
    view.displayInfo = !view.displayInfo;
    if (view.displayInfo) {
        savedLowerPanelVisible_ = view.lowerPanelVisible;
        view.lowerPanelVisible = false;
    } else {
        view.lowerPanelVisible = savedLowerPanelVisible_;
    }
    canvas_->Geometry().SetDisplayInfo(view.displayInfo);
    RefreshReportPage();
    ApplyLowerPanel();
    ZoomToFit();
    ReportState();
}

QWidget* SessionWindow::ShownLowerPanel() const {
    if (session_->View().interactiveMode)
        return parameterPanel_;
    return infoPanel_;
}

QWidget* SessionWindow::VisibleLowerPanel() const {
    if (lowerArea_->isHidden())
        return nullptr;
    return ShownLowerPanel();
}

void SessionWindow::ApplyLowerPanel() {
    const SessionViewState& view = session_->View();
    canvas_->Bars().SetLowerPanel(view.lowerPanelVisible, !view.displayInfo);
    static_cast<LowerPanelArea*>(lowerArea_)->SetShown(ShownLowerPanel());
    lowerArea_->setVisible(view.lowerPanelVisible);
    layout()->activate();
    canvas_->Relayout();
}

void SessionWindow::PlaceChildControls() {
    const int bar = static_cast<int>(ViewGeometry::kBarHeight);
    commentsButton_->setGeometry(212, 4, 85, bar - 8);
    leftZoomEdit_->setGeometry(300, 6, 50, bar - 12);
    const ViewGeometry& geometry = canvas_->Geometry();
    if (geometry.Split()) {
        rightZoomEdit_->setGeometry(static_cast<int>(geometry.Rect(ViewSide::Right).left) + 150, 6,
                                    50, bar - 12);
        rightZoomEdit_->show();
    } else {
        rightZoomEdit_->hide();
    }
    RefreshZoomEdits();
}

void SessionWindow::RefreshZoomEdits() {
    const ViewGeometry& geometry = canvas_->Geometry();
    leftZoomEdit_->setText(QString::fromStdString(geometry.ZoomText(ViewSide::Left)));
    rightZoomEdit_->setText(QString::fromStdString(geometry.ZoomText(ViewSide::Right)));
}

void SessionWindow::ApplyZoomEdit(int view) {
    QLineEdit* edit = view == 0 ? leftZoomEdit_ : rightZoomEdit_;
    canvas_->Geometry().ApplyZoomText(view == 0 ? ViewSide::Left : ViewSide::Right,
                                      edit->text().toStdString());
    RefreshZoomEdits();
    edit->selectAll();
    canvas_->update();
}

bool SessionWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn &&
        (watched == leftZoomEdit_ || watched == rightZoomEdit_)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    return QWidget::eventFilter(watched, event);
}

void SessionWindow::ZoomToFit() {
    canvas_->Geometry().ZoomToFit();
    RefreshZoomEdits();
    canvas_->update();
}

void SessionWindow::FollowSession(bool original) {
    const SessionViewState& view = session_->View();
    ViewGeometry& geometry = canvas_->Geometry();
    geometry.SetImageSize(session_->ImageWidth(), session_->ImageHeight());
    geometry.SetSplit(view.splitWindow);
    geometry.SetSync(view.syncZoom);
    geometry.SetDisplayInfo(view.displayInfo);
    for (int i = 0; i < kImageKindCount; ++i) {
        const auto kind = static_cast<ImageKind>(i);
        if (kind == ImageKind::Original && !original && session_->HasImageOf(kind) &&
            !canvas_->Image(kind).IsNull()) {
            continue;
        }
        canvas_->SetImage(kind, session_->HasImageOf(kind) ? DisplayImage(session_->ImageView(kind))
                                                           : DisplayImage());
    }
    canvas_->Bars().MarkImages(view.leftImage, view.rightImage);
    canvas_->Bars().SetLowerPanel(view.lowerPanelVisible, !view.displayInfo);
    canvas_->SetShown(view.leftImage, view.rightImage);
    canvas_->Relayout();
    RefreshReportPage();
}

void SessionWindow::RefreshReportPage() {
    if (session_->View().displayInfo)
        canvas_->SetReportPage(CollectReportPage(*session_, kReportScreenScale));
}

void SessionWindow::OnSlotClicked(bool rightBar, int slot) {
    SessionViewState& view = session_->View();
    if (!rightBar) {
        switch (slot) {
            case 0:
                emit cloneRequested(this);
                return;
            case 1:
                RunCommand(CommandId::HideLowerPanel);
                return;
            case 7:
                ShowImage(false, SessionBars::CycleFrom(view.leftImage));
                return;
            default:
                if (slot >= 3 && slot <= 6)
                    ShowImage(false, static_cast<ImageKind>(slot - 3));
                return;
        }
    }
    if (slot == 4)
        ShowImage(true, SessionBars::CycleFrom(view.rightImage));
    else if (slot >= 0 && slot <= 3)
        ShowImage(true, static_cast<ImageKind>(slot));
}

void SessionWindow::ShowImage(bool rightBar, ImageKind kind) {
    SessionViewState& view = session_->View();
    (rightBar ? view.rightImage : view.leftImage) = kind;
    canvas_->Bars().MarkImages(view.leftImage, view.rightImage);
    canvas_->SetShown(view.leftImage, view.rightImage);
    RefreshReportPage();
}

void SessionWindow::ShowFailure(const SessionResult& result) {
    if (result.message.Empty())
        return;
    // A failed image save is the one message whose caption has no number.
    const QString caption = result.message.caption ? UiText(result.message.caption)
                                                   : QString::fromLatin1(texts::kSaveErrorCaption);
    const QString text =
        UiText(result.message.text) + QString::fromStdString(result.message.detail);
    if (result.message.warning)
        QMessageBox::warning(this, caption, text);
    else
        QMessageBox::critical(this, caption, text);
}

void SessionWindow::OpenImage(const QString& given) {
    if (given.isEmpty())
        return;
    // Session files and the recent files keep where the photograph is, not where it was
    // seen from.
    const QString path = QFileInfo(given).absoluteFilePath();
    SessionResult result = SessionResult::Success();
    {
        LongOperation operation(this);
        result = session_->OpenImage(path.toStdString(), OpenMode::Fresh);
    }
    emit recentFileAdded(path);
    ShowFailure(result);
    if (result.closeSession) {
        closeConfirmed_ = true;
        emit closeRequested();
        return;
    }
    SessionBars& bars = canvas_->Bars();
    SessionViewState& view = session_->View();
    if (session_->HasImage()) {
        bars.EnableForOpenedImage();
        view.leftImage = ImageKind::Original;
        view.rightImage = ImageKind::Grayscale;
        bars.FollowPreviews(session_->HasImageOf(ImageKind::Engraved),
                            session_->HasImageOf(ImageKind::Simulated), view.splitWindow);
        infoPanel_->FillImageFields(session_->Facts(), session_->WorkingSettings());
    } else {
        bars.EnableForSession(false, false, false);
    }
    FollowSession(true);
    HandOverHistogram();
    ReloadParameters();
    RefreshStatusTexts();
    ReportState();
    ZoomToFit();
}

void SessionWindow::OpenSession(const QString& path) {
    const AppSettings& s = session_->WorkingSettings();
    const std::string baseName = ProcessLocalisation().BaseName(false);
    SessionResult result = SessionResult::Success();
    {
        LongOperation operation(this);
        result = session_->LoadSession(
            path.toStdString(), LibraryPath(s.dataFolder, baseName, kMachineLibraryExtension),
            LibraryPath(s.dataFolder, baseName, kMaterialLibraryExtension));
    }
    ShowFailure(result);
    if (result.closeSession) {
        closeConfirmed_ = true;
        emit closeRequested();
        return;
    }
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(UiText(texts::kSessionTitle) + name);
    EnableBarsForSession();
    RefillInfoPanel();
    savedLowerPanelVisible_ = session_->View().lowerPanelVisible;
    FollowSession(true);
    HandOverHistogram();
    emit parametersReloaded(session_->WorkingSettings());
    ApplyLowerPanel();
    RefreshStatusTexts();
    ReportState();
    ZoomToFit();
    // What the load and the panel's reload made is the state as saved.
    session_->RememberSavedState();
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
        infoPanel_->FillMachineFields(session_->WorkingSettings());
}

void SessionWindow::CloneFrom(const SessionWindow& source) {
    {
        LongOperation operation(this);
        session_->CloneFrom(source.GetSession());
    }
    savedLowerPanelVisible_ = source.savedLowerPanelVisible_;
    EnableBarsForSession();
    RefillInfoPanel();
    FollowSession(true);
    HandOverHistogram();
    ApplyLowerPanel();
    emit parametersReloaded(session_->WorkingSettings());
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
    RefreshStatusTexts();
    RefreshZoomEdits();
    ReportState();
}

void SessionWindow::ApplyParameterUpdate(const ParameterUpdate& update) {
    const int polarity = session_->WorkingSettings().params.polarity;
    {
        LongOperation operation(this);
        session_->RegeneratePreviews(&update);
    }
    canvas_->Bars().FollowPreviews(session_->HasImageOf(ImageKind::Engraved),
                                   session_->HasImageOf(ImageKind::Simulated),
                                   session_->View().splitWindow);
    const bool polarityChanged = polarity != session_->WorkingSettings().params.polarity;
    FollowSession(polarityChanged);
    if (polarityChanged)
        HandOverHistogram();
}

void SessionWindow::HandOverHistogram() {
    if (const std::optional<Histogram> corrected = session_->CorrectedHistogram())
        emit histogramChanged(*corrected);
}

void SessionWindow::SelectMaterial(const MaterialRecord& material) {
    {
        LongOperation operation(this);
        session_->SelectMaterial(material);
    }
    FollowChoice();
    HandOverHistogram();
}

void SessionWindow::SelectMachine(const std::string& make, const MachineModel& model) {
    session_->SelectMachine(make, model);
    FollowChoice();
}

void SessionWindow::FollowChoice() {
    ReloadParameters();
    RefreshStatusTexts();
    infoPanel_->FillMachineFields(session_->WorkingSettings());
    canvas_->Bars().FollowPreviews(session_->HasImageOf(ImageKind::Engraved),
                                   session_->HasImageOf(ImageKind::Simulated),
                                   session_->View().splitWindow);
    FollowSession(true);
}

void SessionWindow::FinalProcess() {
    const AppSettings& working = session_->WorkingSettings();
    const ResolutionCheck check = session_->CheckResolution();
    if (working.showDpiMismatch && check.mismatch) {
        DpiMismatchDialog dialog({check.imageDpi, check.machineDpi, false}, this);
        const int answer = dialog.exec();
        if (dialog.DoNotShowAgain()) {
            session_->DisableResolutionWarning();
            emit dpiWarningTurnedOff();
        }
        if (answer != DpiMismatchDialog::kYes)
            return;
    }
    SessionResult result = SessionResult::Success();
    {
        LongOperation operation(this);
        result = session_->FinalProcess();
    }
    ShowFailure(result);
    canvas_->Bars().FollowPreviews(session_->HasImageOf(ImageKind::Engraved),
                                   session_->HasImageOf(ImageKind::Simulated),
                                   session_->View().splitWindow);
    FollowSession(false);
}

void SessionWindow::RemoveBackground() {
    if (!session_->HasImage())
        return;
    const BackgroundRemovalFiles files = DefaultBackgroundRemovalFiles(session_->AppFolder());
    SessionResult result = SessionResult::Success();
    {
        LongOperation operation(this);
        result = session_->RemoveBackground(files.model, files.runtime);
    }
    ShowFailure(result);
    if (result.ok) {
        canvas_->Bars().FollowPreviews(session_->HasImageOf(ImageKind::Engraved),
                                       session_->HasImageOf(ImageKind::Simulated),
                                       session_->View().splitWindow);
        FollowSession(true);
    }
    // A failure that wrote the marker turns the command off at once.
    ReportState();
}

void SessionWindow::EditComments() {
    CommentsDialog dialog(QString::fromStdString(session_->Comments()), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    session_->Comments() = dialog.Comments().toStdString();
    RefreshReportPage();
}

void SessionWindow::ChooseImage() {
    QString folder;
    const QFileInfo photo(QString::fromStdString(session_->ImagePath()));
    if (photo.isAbsolute() && photo.dir().exists())
        folder = photo.absolutePath();
    // The session's engraved file goes with the image it was made from (the open discards it).
    if (const std::optional<QString> path = AskImageToOpen(this, folder))
        OpenImage(*path);
}

void SessionWindow::PasteImage() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QImage image;
    if (data && data->hasImage())
        image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull() && data && data->hasUrls()) {
        // A file copied in a file manager: the first local file that decodes as an image.
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            QImageReader reader(url.toLocalFile());
            reader.setAutoTransform(true);
            image = reader.read();
            if (!image.isNull())
                break;
        }
    }
    if (image.isNull()) {
        QMessageBox::warning(this, UiText(texts::kPasteError), UiText(texts::kNoImageOnClipboard));
        return;
    }
    // Straight BGRA in memory; the session sets every alpha to opaque.
    const QImage bgra = image.convertToFormat(QImage::Format_ARGB32);
    PixelView view;
    view.data = bgra.constBits();
    view.width = bgra.width();
    view.height = bgra.height();
    view.stride = bgra.bytesPerLine();
    view.layout = PixelLayout::Bgra32;
    SessionResult result = SessionResult::Success();
    {
        LongOperation operation(this);
        result = session_->PasteImage(view);
    }
    ShowFailure(result);
    if (!result)
        return;
    FollowNewImage();
    HandOverHistogram();
    ReloadParameters();
    ReportState();
    ZoomToFit();
}

void SessionWindow::FollowNewImage() {
    SessionBars& bars = canvas_->Bars();
    SessionViewState& view = session_->View();
    bars.EnableForOpenedImage();
    view.leftImage = ImageKind::Original;
    view.rightImage = ImageKind::Grayscale;
    bars.FollowPreviews(session_->HasImageOf(ImageKind::Engraved),
                        session_->HasImageOf(ImageKind::Simulated), view.splitWindow);
    infoPanel_->FillImageFields(session_->Facts(), session_->WorkingSettings());
    FollowSession(true);
    RefreshStatusTexts();
}

void SessionWindow::ReloadParameters() {
    emit parametersReloaded(session_->WorkingSettings());
}

void SessionWindow::CopyImage() {
    if (!session_->HasImage())
        return;
    const ImageKind kind = session_->View().leftImage;
    if (!session_->HasImageOf(kind))
        return;
    // The view's own copy of the image (alpha already dropped); made anew when the view
    // has none.
    const DisplayImage& shown = canvas_->Image(kind);
    const DisplayImage made =
        shown.IsNull() ? DisplayImage(session_->ImageView(kind)) : DisplayImage();
    const DisplayImage& image = shown.IsNull() ? made : shown;
    if (image.IsNull())
        return;
    QApplication::clipboard()->setImage(image.Level(0).convertToFormat(QImage::Format_ARGB32));
}

void SessionWindow::SaveImages() {
    if (const SessionResult allowed = session_->CheckCanSaveImages(); !allowed) {
        ShowFailure(allowed);
        return;
    }
    const AppSettings& working = session_->WorkingSettings();
    SaveOptionsDialog options(working.params.mirrorEnabled != 0, working.neverMirror, this);
    if (options.exec() != QDialog::Accepted)
        return;
    const SaveOptionsChoice choice = options.Choice();
    const std::optional<QString> path = AskImageSavePath(this, session_->ProposeSave(choice.image));
    if (!path)
        return;
    SessionResult result = SessionResult::Success();
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = session_->SaveImage(choice.image, path->toStdString(), choice.flipHorizontal,
                                     choice.flipVertical);
        QApplication::restoreOverrideCursor();
    }
    ShowFailure(result);
}

QString SessionWindow::DocumentFolder() const {
    for (const std::string& file : {session_->SessionPath(), session_->ImagePath()}) {
        const QFileInfo info(QString::fromStdString(file));
        if (!file.empty() && info.isAbsolute() && info.dir().exists())
            return info.absolutePath();
    }
    return QString::fromStdString(session_->WorkingSettings().dataFolder);
}

bool SessionWindow::SaveSession(bool askName) {
    QString path = QString::fromStdString(session_->SessionPath());
    if (askName || path.isEmpty()) {
        const QString initialName =
            session_->HasImage()
                ? QFileInfo(QString::fromStdString(session_->ImagePath())).completeBaseName()
                : windowTitle();
        const std::optional<QString> chosen =
            AskSessionSavePath(this, DocumentFolder(), initialName);
        if (!chosen)
            return false;
        path = *chosen;
    }
    const SessionResult result = session_->SaveSession(path.toStdString());
    if (!result) {
        ShowFailure(result);
        return false;
    }
    setWindowTitle(UiText(texts::kSessionTitle) + QFileInfo(path).fileName());
    return true;
}

void SessionWindow::ImportParameters() {
    const std::optional<QString> path = AskParametersToImport(this, DocumentFolder());
    if (!path)
        return;
    const int polarity = session_->WorkingSettings().params.polarity;
    SessionResult result = SessionResult::Success();
    {
        LongOperation operation(this);
        result = session_->ImportParameters(path->toStdString());
    }
    if (!result) {
        ShowFailure(result);
        return;
    }
    // The session has regenerated its previews from the record read.
    ReloadParameters();
    canvas_->Bars().FollowPreviews(session_->HasImageOf(ImageKind::Engraved),
                                   session_->HasImageOf(ImageKind::Simulated),
                                   session_->View().splitWindow);
    const bool polarityChanged = polarity != session_->WorkingSettings().params.polarity;
    FollowSession(polarityChanged);
    if (polarityChanged)
        HandOverHistogram();
    if (session_->HasImage())
        infoPanel_->FillImageFields(session_->Facts(), session_->WorkingSettings());
}

void SessionWindow::ExportParameters() {
    const std::optional<QString> path = AskParametersExportPath(this, DocumentFolder());
    if (!path)
        return;
    ShowFailure(session_->ExportParameters(path->toStdString()));
}

void SessionWindow::ResizeImage() {
    if (!session_->HasImage())
        return;
    const AppSettings& working = session_->WorkingSettings();
    ResizeDialog dialog(static_cast<std::uint32_t>(session_->ImageWidth()),
                        static_cast<std::uint32_t>(session_->ImageHeight()),
                        working.params.imageDpiX, SizeUnitFromText(working.units), this);
    if (dialog.exec() != QDialog::Accepted || !dialog.Sizes().Changed())
        return;
    const ResizeSizes sizes = dialog.Sizes();
    SessionResult result = SessionResult::Success();
    {
        LongOperation operation(this);
        result = session_->Resample(static_cast<int>(sizes.newWidth),
                                    static_cast<int>(sizes.newHeight), sizes.newDpiX);
    }
    ShowFailure(result);
    if (!result)
        return;
    canvas_->Bars().FollowPreviews(session_->HasImageOf(ImageKind::Engraved),
                                   session_->HasImageOf(ImageKind::Simulated),
                                   session_->View().splitWindow);
    infoPanel_->FillImageFields(session_->Facts(), session_->WorkingSettings());
    FollowSession(true);
    HandOverHistogram();
    ReloadParameters();
    ZoomToFit();
}

bool SessionWindow::ConfirmClose() {
    bool close = !session_->HasUnsavedChanges();
    if (!close) {
        switch (AskToSaveBeforeClosing(this, windowTitle())) {
            case CloseAnswer::Save:
                close = SaveSession(false);
                break;
            case CloseAnswer::Discard:
                close = true;
                break;
            case CloseAnswer::Cancel:
                break;
        }
    }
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
    session_->ApplyPreferences(frameSettings.showDpiMismatch, frameSettings.neverMirror);
}

void SessionWindow::RetranslateUi() {
    if (!session_->SessionPath().empty()) {
        setWindowTitle(UiText(texts::kSessionTitle) +
                       QFileInfo(QString::fromStdString(session_->SessionPath())).fileName());
    }
    infoPanel_->ReloadLabels();
    parameterPanel_->RetranslateUi();
    RefillInfoPanel();
    SetTexts();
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
