#include "session/window/session_window.h"

#include "session/window/ui_text.h"

namespace halvorn {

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
    if (view.interactiveMode) view.lowerPanelVisible = true;
}

SessionWindow::~SessionWindow() = default;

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

bool SessionWindow::IsSessionCommand(CommandId command) {
    switch (command) {
        case CommandId::SaveSession:
        case CommandId::SaveSessionAs:
        case CommandId::OpenImage:
        case CommandId::SaveImages:
        case CommandId::PrintInfo:
        case CommandId::ExportReportPdf:
        case CommandId::SelectMaterial:
        case CommandId::SelectMachine:
        case CommandId::ResizeImage:
        case CommandId::FinalProcess:
        case CommandId::InteractiveMode:
        case CommandId::ImportParameters:
        case CommandId::ExportParameters:
        case CommandId::HideLowerPanel:
        case CommandId::DisplayInfo:
        case CommandId::CopyImage:
        case CommandId::SplitWindow:
        case CommandId::ZoomToFit:
        case CommandId::SyncZoom:
        case CommandId::ExportParametersAlt:
        case CommandId::PasteImage:
        case CommandId::RemoveBackground:
            return true;
        default:
            return false;
    }
}

void SessionWindow::RunCommand(CommandId command) {
    SessionViewState& view = session_->View();
    switch (command) {
        case CommandId::SplitWindow:
            view.splitWindow = !view.splitWindow;
            ReportState();
            break;
        case CommandId::SyncZoom:
            view.syncZoom = !view.syncZoom;
            ReportState();
            break;
        case CommandId::InteractiveMode:
            view.interactiveMode = !view.interactiveMode;
            if (view.interactiveMode) view.lowerPanelVisible = true;
            ReportState();
            break;
        case CommandId::HideLowerPanel:
            view.lowerPanelVisible = !view.lowerPanelVisible;
            ReportState();
            break;
        default:
            break;
    }
}

void SessionWindow::OpenImage(const QString& path) {
    if (path.isEmpty()) return;
    const SessionResult result = session_->OpenImage(path.toStdString(), OpenMode::Fresh);
    emit recentFileAdded(path);
    if (result.closeSession) emit closeRequested();
    ReportState();
}

void SessionWindow::OpenSession(const QString& path) {
    const AppSettings& s = session_->WorkingSettings();
    const std::string base = s.dataFolder;
    const SessionResult result = session_->LoadSession(path.toStdString(), base, base);
    if (result.closeSession) {
        emit closeRequested();
        return;
    }
    ReportState();
}

void SessionWindow::CloneFrom(const SessionWindow& source) {
    session_->CloneFrom(source.GetSession());
    ReportState();
}

void SessionWindow::ApplySettingsChange(const AppSettings& frameSettings) {
    for (AppSettings* s : {&session_->MutableWorkingSettings()}) {
        s->showDpiMismatch = frameSettings.showDpiMismatch;
        s->neverMirror = frameSettings.neverMirror;
    }
}

void SessionWindow::RetranslateUi() {}

void SessionWindow::Activated() { ReportState(); }

void SessionWindow::ReportState() { emit stateChanged(State()); }

}  // namespace halvorn
