// The frame's command surfaces: one action per command of the table, the menu bar, the
// toolbar, the button bar and the recent-files sub-menu, and their texts by number.
#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusTipEvent>
#include <QToolBar>

#include "documents/localisation/text_by_number.h"
#include "resources/icons/artwork.h"
#include "session/window/session_status_bar.h"
#include "session/window/session_window.h"
#include "session/window/ui_text.h"
#include "shell/button_bar.h"
#include "shell/command_table.h"
#include "shell/frame_window.h"
#include "shell/shell_text.h"

namespace halvorn {

namespace {

QKeySequence KeyOf(CommandKey key) {
    switch (key) {
        case CommandKey::New:
            return QKeySequence(QKeySequence::New);
        case CommandKey::Open:
            return QKeySequence(QKeySequence::Open);
        case CommandKey::Save:
            return QKeySequence(QKeySequence::Save);
        case CommandKey::SaveAs: {
            // Not every desktop defines the standard key; Ctrl+Shift+S is what users expect.
            const QKeySequence standard(QKeySequence::SaveAs);
            return standard.isEmpty() ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) : standard;
        }
        case CommandKey::Print:
            return QKeySequence(QKeySequence::Print);
        case CommandKey::Copy:
            return QKeySequence(QKeySequence::Copy);
        case CommandKey::Paste:
            return QKeySequence(QKeySequence::Paste);
        case CommandKey::Quit:
            return QKeySequence(QKeySequence::Quit);
        case CommandKey::ZoomToFit:
            return QKeySequence(Qt::CTRL | Qt::Key_0);
        case CommandKey::F5:
            return QKeySequence(Qt::Key_F5);
        case CommandKey::Close:
            return QKeySequence(Qt::CTRL | Qt::Key_W);
        case CommandKey::ZoomIn:
            return QKeySequence(QKeySequence::ZoomIn);
        case CommandKey::ZoomOut:
            return QKeySequence(QKeySequence::ZoomOut);
        case CommandKey::Undo:
            return QKeySequence(QKeySequence::Undo);
        case CommandKey::Redo:
            return QKeySequence(QKeySequence::Redo);
        case CommandKey::None:
            break;
    }
    return {};
}

/// More keys of a command, where keyboards and desktops differ: Ctrl+= zooms in where "+"
/// needs Shift; Redo is Ctrl+Shift+Z and Ctrl+Y whichever the desktop names first.
QList<QKeySequence> OtherKeysOf(CommandKey key) {
    switch (key) {
        case CommandKey::ZoomIn:
            return {QKeySequence(Qt::CTRL | Qt::Key_Equal)};
        case CommandKey::Redo:
            return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                    QKeySequence(Qt::CTRL | Qt::Key_Y)};
        default:
            return {};
    }
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void FrameWindow::CreateActions() {
    for (const CommandInfo& info : CommandTable()) {
        auto* action = new QAction(this);
        action->setData(static_cast<int>(info.id));
        // The program's own menu texts stand until the language's replace them.
        action->setText(BuiltInUiText(info.text));
        action->setIcon(ArtworkIcon(info.icon));
        action->setIconVisibleInMenu(false);
        action->setCheckable(info.checkable);
        QList<QKeySequence> keys = {KeyOf(info.key)};
        for (const QKeySequence& other : OtherKeysOf(info.key)) {
            if (!keys.contains(other))
                keys.append(other);
        }
        keys.removeAll(QKeySequence());
        action->setShortcuts(keys);
        if (info.id != CommandId::RecentFiles) {
            const CommandId id = info.id;
            connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        }
        addAction(action);
        actions_[info.id] = action;
    }
}

void FrameWindow::CreateMenus() {
    for (const MenuLayout& layout : MenuBarLayout()) {
        QMenu* menu = menuBar()->addMenu(BuiltInUiText(layout.text));
        for (const MenuEntry& entry : layout.entries) {
            if (entry.id == CommandId::None) {
                menu->addSeparator();
            } else if (entry.id == CommandId::RecentFiles) {
                recentMenu_ = new QMenu(menu);
                QAction* item = Action(CommandId::RecentFiles);
                item->setMenu(recentMenu_);
                menu->addAction(item);
            } else {
                menu->addAction(Action(entry.id));
            }
        }
        menus_.push_back(menu);
    }
    // The Window menu ends with the list of the open sessions.
    QMenu* window = MenuOf(TopMenu::Window);
    windowListSeparator_ = window->addSeparator();
    windowListSeparator_->setVisible(false);
    windowList_ = new QActionGroup(this);
    windowList_->setExclusive(true);
    connect(window, &QMenu::aboutToShow, this, &FrameWindow::RebuildWindowList);
    connect(MenuOf(TopMenu::Help), &QMenu::aboutToShow, this, &FrameWindow::UpdateHelpMenu);
    recentMenu_->setToolTipsVisible(true);
}

QMenu* FrameWindow::MenuOf(TopMenu menu) const {
    const std::vector<MenuLayout>& layout = MenuBarLayout();
    for (std::size_t i = 0; i < layout.size() && i < menus_.size(); ++i)
        if (layout[i].menu == menu)
            return menus_[i];
    return nullptr;
}

QList<QAction*> FrameWindow::WindowListActions() const {
    return windowList_->actions();
}

void FrameWindow::RebuildWindowList() {
    QMenu* menu = MenuOf(TopMenu::Window);
    for (QAction* entry : windowList_->actions()) {
        menu->removeAction(entry);
        delete entry;
    }
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    windowListSeparator_->setVisible(!windows.isEmpty());
    const QMdiSubWindow* active = mdi_->activeSubWindow();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* sub = windows[i];
        std::string photo;
        if (const auto* session = qobject_cast<SessionWindow*>(sub->widget());
            session && session->GetSession().HasImage())
            photo = session->GetSession().ImagePath();
        QAction* entry = menu->addAction(FromUtf8(
            WindowListLabel(static_cast<int>(i), sub->windowTitle().toStdString(), photo)));
        entry->setCheckable(true);
        entry->setChecked(sub == active);
        windowList_->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(sub)] {
            if (window)
                mdi_->setActiveSubWindow(window);
        });
    }
}

void FrameWindow::CreateBars() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("toolbar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->toggleViewAction()->setVisible(false);
    for (const CommandId id : ToolbarLayout()) {
        if (id == CommandId::None)
            toolBar_->addSeparator();
        else
            toolBar_->addAction(Action(id));
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    addToolBarBreak(Qt::TopToolBarArea);

    buttonBar_ = new ButtonBar(this);
    for (const CommandId id : ButtonBarLayout()) {
        if (id == CommandId::None) {
            buttonBar_->AddDivider();
            continue;
        }
        const CommandInfo* info = FindCommand(id);
        buttonBar_->AddButton(new BarButton(Action(id), id, ArtworkIcon(info->icon),
                                            ArtworkIcon(info->checkedIcon), buttonBar_));
    }
    buttonBarHolder_ = new QToolBar(this);
    buttonBarHolder_->setObjectName(QStringLiteral("buttonbar"));
    buttonBarHolder_->setMovable(false);
    buttonBarHolder_->setFloatable(false);
    buttonBarHolder_->toggleViewAction()->setVisible(false);
    buttonBarHolder_->addWidget(buttonBar_);
    addToolBar(Qt::TopToolBarArea, buttonBarHolder_);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void FrameWindow::ApplyMenuTexts() {
    const Localisation& localisation = ProcessLocalisation();
    const auto apply = [&](QAction* action, int number) {
        const std::string text = localisation.MenuText(static_cast<std::uint32_t>(number));
        if (!text.empty())
            action->setText(QString::fromStdString(text));
    };
    const std::vector<MenuLayout>& layout = MenuBarLayout();
    for (std::size_t i = 0; i < menus_.size() && i < layout.size(); ++i)
        apply(menus_[i]->menuAction(), layout[i].text);
    for (const CommandInfo& info : CommandTable()) {
        if (info.id == CommandId::RecentFiles)
            continue;  // set with the sub-menu
        QAction* action = Action(info.id);
        apply(action, info.text);
        action->setToolTip(info.tooltip ? UiText(info.tooltip) : QString());
    }
}

void FrameWindow::ApplyButtonTexts() {
    for (BarButton* button : buttonBar_->Buttons()) {
        const CommandInfo* info = FindCommand(button->Command());
        button->setText(FromUtf8(ButtonCaption(UiText(info->text).toStdString())));
    }
    buttonBar_->updateGeometry();
    buttonBar_->update();
}

void FrameWindow::RebuildRecentMenu() {
    Action(CommandId::RecentFiles)->setText(UiText(40409));
    recentMenu_->clear();
    if (settings_.recentFiles.empty()) {
        recentMenu_->addAction(UiText(40740))->setEnabled(false);
        return;
    }
    const std::vector<std::string> labels = RecentFileLabels(settings_.recentFiles);
    for (std::size_t i = 0; i < settings_.recentFiles.size(); ++i) {
        const int index = static_cast<int>(i);
        QAction* entry = recentMenu_->addAction(FromUtf8(labels[i]));
        entry->setData(static_cast<int>(CommandId::RecentFirst) + index);
        const QString path = FromUtf8(settings_.recentFiles[i]);
        entry->setStatusTip(path);
        entry->setToolTip(path);
        connect(entry, &QAction::triggered, this, [this, index] { OpenRecent(index); });
    }
}

bool FrameWindow::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        ShowStatusTip(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void FrameWindow::ShowStatusTip(const QString& tip) {
    SessionWindow* session = ActiveSession();
    if (!session)
        return;
    SessionStatusBar* bar = session->StatusBar();
    if (!tip.isEmpty()) {
        if (shownTip_.isEmpty())
            coveredStatus_ = bar->PartText(0);
        shownTip_ = tip;
        bar->SetPartText(0, tip);
        return;
    }
    // The covered text comes back unless the session has written its own meanwhile.
    if (!shownTip_.isEmpty() && bar->PartText(0) == shownTip_)
        bar->SetPartText(0, coveredStatus_);
    shownTip_.clear();
    coveredStatus_.clear();
}

}  // namespace halvorn
