// The frame's command surfaces: one action per command of the table, the menu bar, the
// toolbar, the button bar and the recent-files sub-menu, and their texts by number.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "documents/localisation/text_by_number.h"
#include "resources/icons/artwork.h"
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
    for (std::size_t i = 0; i < settings_.recentFiles.size(); ++i) {
        const int index = static_cast<int>(i);
        QAction* entry =
            recentMenu_->addAction(FromUtf8(RecentFileLabel(index, settings_.recentFiles[i])));
        entry->setData(static_cast<int>(CommandId::RecentFirst) + index);
        connect(entry, &QAction::triggered, this, [this, index] { OpenRecent(index); });
    }
}

}  // namespace halvorn
