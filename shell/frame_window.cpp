#include "shell/frame_window.h"

#include <QAction>
#include <QDropEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "dialogs/library/machine_properties_dialog.h"
#include "dialogs/library/select_material_dialog.h"
#include "dialogs/library/system_preferences_dialog.h"
#include "documents/localisation/text_by_number.h"
#include "documents/preferences_file.h"
#include "documents/user_libraries.h"
#include "engine/memory_reuse.h"
#include "resources/icons/artwork.h"
#include "session/window/session_window.h"
#include "session/window/ui_text.h"
#include "shell/button_bar.h"
#include "shell/command_table.h"
#include "shell/shell_text.h"
#include "shell/window_arrangement.h"

namespace halvorn {

FrameWindow::FrameWindow(AppSettings settings, std::string appFolder, QWidget* parent)
    : QMainWindow(parent), settings_(std::move(settings)), appFolder_(std::move(appFolder)) {
    setWindowTitle(UiText(40743));
    setWindowIcon(ArtworkIcon("halvorn"));
    CreateActions();
    CreateMenus();
    ApplyMenuTexts();
    RebuildRecentMenu();
    CreateBars();
    mdi_ = new QMdiArea(this);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (!sub)
            return;
        if (auto* session = qobject_cast<SessionWindow*>(sub->widget()))
            session->Activated();
        UpdateCommandLooks();
    });
    ApplyButtonTexts();
    setAcceptDrops(true);
    UpdateHelpMenu();
    UpdateCommandLooks();
    NewSession();
}

FrameWindow::~FrameWindow() = default;

QAction* FrameWindow::Action(CommandId id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

int FrameWindow::WidthForSessions() const {
    const SessionWindow* session = ActiveSession();
    return session ? session->NaturalWidth() + 2 * mdi_->frameWidth() : 0;
}

SessionWindow* FrameWindow::ActiveSession() const {
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    return sub ? qobject_cast<SessionWindow*>(sub->widget()) : nullptr;
}

std::vector<SessionWindow*> FrameWindow::Sessions() const {
    std::vector<SessionWindow*> sessions;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (auto* session = qobject_cast<SessionWindow*>(sub->widget()))
            sessions.push_back(session);
    return sessions;
}

QMdiSubWindow* FrameWindow::SubWindowOf(const SessionWindow* session) const {
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub->widget() == session)
            return sub;
    return nullptr;
}

QString FrameWindow::SessionTitle(int number) const {
    return QStringLiteral("HV ") + UiText(40411) + QLatin1Char(' ') + QString::number(number);
}

void FrameWindow::RunCommand(CommandId id) {
    const CommandInfo* info = FindCommand(id);
    if (!info || info->unavailable)
        return;
    switch (info->owner) {
        case CommandOwner::Frame:
            RunFrameCommand(id);
            return;
        case CommandOwner::FrameForSession:
            RunForSession(id);
            return;
        case CommandOwner::Session:
            if (SessionWindow* session = ActiveSession())
                session->RunCommand(id);
            // A checkable action has toggled itself; the session's state decides what it shows.
            UpdateCommandLooks();
            return;
    }
}

void FrameWindow::RunFrameCommand(CommandId id) {
    switch (id) {
        case CommandId::NewSession:
            NewSession();
            return;
        case CommandId::OpenSession:
            OpenSessionDialog();
            return;
        case CommandId::Exit:
            close();
            return;
        case CommandId::Cascade:
            Cascade();
            return;
        case CommandId::TileHorizontal:
            Tile(true);
            return;
        case CommandId::TileVertical:
            Tile(false);
            return;
        case CommandId::IntroVideo:
            OpenIntroVideo();
            return;
        case CommandId::GettingStarted:
            OpenGettingStarted();
            return;
        case CommandId::CloseSession:
            CloseActiveSession();
            return;
        case CommandId::About:
            ShowAbout();
            return;
        case CommandId::SelectLanguage:
            SelectLanguage();
            return;
        case CommandId::SystemPreferences:
            SystemPreferences();
            return;
        default:
            // The recent-files entry is a sub-menu; its entries come through OpenRecent.
            return;
    }
}

void FrameWindow::RunForSession(CommandId id) {
    if (id == CommandId::OpenImage && !ActiveSession())
        NewSession();
    SessionWindow* session = ActiveSession();
    if (!session)
        return;
    switch (id) {
        case CommandId::OpenImage:
            session->RunCommand(id);
            return;
        case CommandId::SelectMaterial:
            SelectSessionMaterial(*session);
            return;
        case CommandId::SelectMachine:
            SelectSessionMachine(*session);
            return;
        default:
            return;
    }
}

SessionWindow* FrameWindow::NewSession(const AppSettings* settings) {
    const int number = nextNumber_++;
    auto* session = new SessionWindow(settings ? *settings : settings_, appFolder_, number);
    mdi_->setUpdatesEnabled(false);
    // A session is maximised, restored or closed, never minimised: its title bar and system
    // menu have no minimise box.
    QMdiSubWindow* sub =
        mdi_->addSubWindow(session, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                        Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(SessionTitle(number));
    sub->setWindowIcon(windowIcon());
    sub->resize(800, 600);

    connect(session, &SessionWindow::stateChanged, this, [this, session](const SessionState& s) {
        if (session != ActiveSession())
            return;
        settings_.backgroundRemovalAvailable = s.backgroundRemovalAvailable;
        UpdateCommandLooks();
    });
    connect(session, &SessionWindow::recentFileAdded, this, &FrameWindow::AddRecent);
    connect(session, &SessionWindow::recentFileGone, this, [this](const QString& path) {
        RemoveRecentFile(settings_, path.toStdString(),
                         [this](const AppSettings&) { RebuildRecentMenu(); });
    });
    connect(session, &SessionWindow::cloneRequested, this, &FrameWindow::CloneSession,
            Qt::QueuedConnection);
    connect(session, &SessionWindow::dpiWarningTurnedOff, this, &FrameWindow::DpiWarningTurnedOff);
    connect(session, &SessionWindow::gcodeSettingsStored, this,
            [this, session] { ReloadGcodeSettings(session); });
    connect(session, &SessionWindow::sessionFileDropped, this, &FrameWindow::OpenInNewSession,
            Qt::QueuedConnection);
    connect(session, &SessionWindow::closeRequested, sub, &QMdiSubWindow::close,
            Qt::QueuedConnection);
    // A session that is gone leaves the frame to update its commands once it is out of the
    // MDI area's list.
    connect(sub, &QObject::destroyed, this, &FrameWindow::SessionsChanged, Qt::QueuedConnection);
    // A closed session's images are freed: the memory the heap kept for the next preview goes
    // back to the system.
    connect(
        sub, &QObject::destroyed, this, [] { ReturnFreedBuffers(); }, Qt::QueuedConnection);

    sub->showMaximized();
    mdi_->setActiveSubWindow(sub);
    mdi_->setUpdatesEnabled(true);
    session->Activated();
    UpdateCommandLooks();
    return session;
}

void FrameWindow::SessionsChanged() {
    if (closing_)
        return;
    if (mdi_->subWindowList().isEmpty())
        nextNumber_ = 1;
    UpdateCommandLooks();
}

void FrameWindow::UpdateCommandLooks() {
    std::optional<SessionState> state;
    if (const SessionWindow* session = ActiveSession())
        state = session->State();
    const FrameLook look = ComputeFrameLook(state);
    for (const auto& [id, commandLook] : look.commands) {
        QAction* action = Action(id);
        if (!action)
            continue;
        action->setEnabled(commandLook.enabled);
        if (action->isCheckable())
            action->setChecked(commandLook.checked);
    }
    for (const TopMenu menu : {TopMenu::Session, TopMenu::Window})
        MenuOf(menu)->menuAction()->setEnabled(look.sessionMenusEnabled);
    // Undo and Redo name the step they take back or again.
    for (const auto& [id, named] :
         {std::pair{CommandId::Undo, look.undoText}, std::pair{CommandId::Redo, look.redoText}}) {
        Action(id)->setText(named.empty() ? UiText(FindCommand(id)->text)
                                          : QString::fromStdString(named));
    }
}

void FrameWindow::OpenInNewSession(const QString& path) {
    if (path.isEmpty())
        return;
    SessionWindow* session = NewSession();
    if (IsSessionFilePath(path.toStdString()))
        session->OpenSession(path);
    else
        session->OpenImage(path);
}

void FrameWindow::OpenDropped(const QString& path) {
    if (path.isEmpty())
        return;
    if (IsSessionFilePath(path.toStdString())) {
        NewSession()->OpenSession(path);
        return;
    }
    SessionWindow* session = ActiveSession();
    if (!session)
        session = NewSession();
    session->OpenImage(path);
}

void FrameWindow::OpenRecent(int index) {
    if (index < 0 || index >= kRecentFileCommands ||
        static_cast<std::size_t>(index) >= settings_.recentFiles.size())
        return;
    const QString path = QString::fromStdString(settings_.recentFiles[index]);
    SessionWindow* session = ActiveSession();
    if (!session)
        session = NewSession();
    if (!session)
        return;
    // The session reports the photograph for the head of the list once it opened, or as gone.
    session->OpenImage(path);
}

void FrameWindow::AddRecent(const QString& path) {
    AddRecentFile(settings_, path.toStdString(),
                  [this](const AppSettings&) { RebuildRecentMenu(); });
}

void FrameWindow::OpenSessionDialog() {
    QString caption = UiText(40402);
    if (caption.endsWith(QStringLiteral("...")))
        caption.chop(3);
    const QString filter = UiText(40792) + QStringLiteral(";;") + UiText(40793);
    QFileDialog dialog(this, caption, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("hvs"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    NewSession()->OpenSession(dialog.selectedFiles().constFirst());
}

void FrameWindow::SystemPreferences() {
    const bool accepted = RunSystemPreferencesDialog(this, settings_);
    // The machine dialog inside writes a machine's G-code settings at once, kept or not.
    ReloadGcodeSettings();
    if (!accepted)
        return;
    WritePreferences(PreferencesPath(settings_), settings_);
    for (SessionWindow* session : Sessions())
        session->ApplySettingsChange(settings_);
}

void FrameWindow::ReloadGcodeSettings(const SessionWindow* except) {
    for (SessionWindow* session : Sessions()) {
        if (session != except)
            session->ReloadGcodeSettings();
    }
}

void FrameWindow::SelectSessionMaterial(SessionWindow& session) {
    AppSettings working = session.GetSession().WorkingSettings();
    if (RunSelectMaterialDialog(this, working))
        session.SelectMaterial(working.material);
}

void FrameWindow::SelectSessionMachine(SessionWindow& session) {
    AppSettings working = session.GetSession().WorkingSettings();
    if (RunMachinePropertiesDialog(this, working, MachineDialogMode::Selection))
        session.SelectMachine(working.machineName, working.model);
    ReloadGcodeSettings();
}

void FrameWindow::SwitchLanguage(int number) {
    const SettingsFolders folders{appFolder_, settings_.dataFolder};
    const SelectLanguageResult result = ProcessLocalisation().SelectLanguage(
        number,
        [&folders](const std::string& baseName) { EnsureUserLibraries(baseName, folders); });
    switch (result.outcome) {
        case SelectLanguageOutcome::NotFound:
            return;
        case SelectLanguageOutcome::LoadFailed:
            QMessageBox::critical(this, BuiltInUiText(40343), BuiltInUiText(40749));
            return;
        case SelectLanguageOutcome::Loaded:
            RetranslateUi();
            return;
    }
}

void FrameWindow::RetranslateUi() {
    ApplyMenuTexts();
    ApplyButtonTexts();
    RebuildRecentMenu();
    setWindowTitle(UiText(40743));
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        if (auto* session = qobject_cast<SessionWindow*>(sub->widget())) {
            session->RetranslateUi();
            sub->setWindowTitle(session->windowTitle());
        }
    }
    UpdateCommandLooks();
}

void FrameWindow::Tile(bool horizontal) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (!sub->isMinimized())
            windows.push_back(sub);
    const QRect area = mdi_->viewport()->rect();
    const std::vector<ScreenRect> rects =
        TileRectangles(static_cast<int>(windows.size()),
                       {area.left(), area.top(), area.width(), area.height()}, horizontal);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const ScreenRect& r = rects[static_cast<std::size_t>(i)];
        windows[i]->showNormal();
        windows[i]->setGeometry(r.left, r.top, r.width, r.height);
    }
}

void FrameWindow::Cascade() {
    // Back to front, so that the active session ends in front, the last of the cascade.
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::StackingOrder);
    if (windows.isEmpty())
        return;
    QMdiSubWindow* active = mdi_->activeSubWindow();
    for (QMdiSubWindow* sub : windows)
        sub->showNormal();
    const QRect area = mdi_->viewport()->rect();
    const int step =
        windows.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.first());
    const std::vector<ScreenRect> rects =
        CascadeRectangles(static_cast<int>(windows.size()),
                          {area.left(), area.top(), area.width(), area.height()}, step);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const ScreenRect& r = rects[static_cast<std::size_t>(i)];
        windows[i]->setGeometry(r.left, r.top, r.width, r.height);
        windows[i]->raise();
    }
    if (active)
        mdi_->setActiveSubWindow(active);
}

void FrameWindow::CloneSession(SessionWindow* source) {
    if (!source || !SubWindowOf(source))
        return;
    const AppSettings working = source->GetSession().WorkingSettings();
    mdi_->setUpdatesEnabled(false);
    SessionWindow* copy = NewSession(&working);
    copy->CloneFrom(*source);
    mdi_->setUpdatesEnabled(true);
    UpdateCommandLooks();
}

void FrameWindow::DpiWarningTurnedOff() {
    settings_.showDpiMismatch = false;
    WritePreferences(PreferencesPath(settings_), settings_);
    for (SessionWindow* session : Sessions())
        session->ApplySettingsChange(settings_);
}

void FrameWindow::BringToFront() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void FrameWindow::ShowStartWarnings(std::vector<StartWarning> warnings) {
    if (warnings.empty())
        return;
    QTimer::singleShot(0, this, [this, warnings = std::move(warnings)] {
        for (const StartWarning& warning : warnings)
            QMessageBox::warning(this, warning.caption, warning.text);
    });
}

void FrameWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().constFirst().isLocalFile())
        event->acceptProposedAction();
}

void FrameWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return;
    event->acceptProposedAction();
    OpenDropped(urls.constFirst().toLocalFile());
}

}  // namespace halvorn
