#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/core/command_id.h"

namespace halvorn {

/// The keyboard shortcut a command carries, by its meaning; the widgets map it to the
/// platform's key sequence.
enum class CommandKey {
    None,
    New,        ///< the standard "new" key
    Open,       ///< the standard "open" key
    Save,       ///< the standard "save" key
    SaveAs,     ///< the standard "save as" key
    Print,      ///< the standard "print" key
    Copy,       ///< the standard "copy" key
    Paste,      ///< the standard "paste" key
    Quit,       ///< the standard "quit" key
    ZoomToFit,  ///< Ctrl+0
    F5,         ///< the key F5
    Close,      ///< Ctrl+W, closing the active document
    ZoomIn,     ///< the standard "zoom in" key (Ctrl++), and Ctrl+= where + needs Shift
    ZoomOut,    ///< the standard "zoom out" key (Ctrl+-)
    Undo,       ///< the standard "undo" key (Ctrl+Z)
    Redo,       ///< the standard "redo" key (Ctrl+Shift+Z), and Ctrl+Y
};

/// Who carries a command out.
enum class CommandOwner {
    Frame,            ///< the frame itself (sessions, windows, help, preferences)
    Session,          ///< forwarded to the active session; nothing without one
    FrameForSession,  ///< the frame, for the active session: a library dialog on its settings,
                      ///< or a session made first when there is none ("Open Image...")
};

/// How a command shows on the frame's surfaces and who carries it out.
struct CommandInfo {
    CommandId id = CommandId::None;
    CommandOwner owner = CommandOwner::Frame;
    int text = 0;           ///< menu text number
    int tooltip = 0;        ///< toolbar tooltip number; 0 when the command has no toolbar button
    std::string_view icon;  ///< artwork name of the toolbar or button-bar icon; empty for none
    std::string_view checkedIcon;  ///< button-bar icon while checked; empty when the same
    CommandKey key = CommandKey::None;
    bool checkable = false;
    /// The command's window is not part of the program yet: it stays disabled.
    bool unavailable = false;
};

/// Every command of the frame's menus, toolbar and button bar, each once.
std::span<const CommandInfo> CommandTable();

/// The table row of `id`; null when the command is not in the table.
const CommandInfo* FindCommand(CommandId id);

/// The top-level menus of the menu bar, in order.
enum class TopMenu { File, Edit, Session, Window, Help };

/// One entry of a menu: a command, or a separator (CommandId::None).
struct MenuEntry {
    CommandId id = CommandId::None;
};

struct MenuLayout {
    TopMenu menu;
    int text = 0;  ///< title text number
    std::vector<MenuEntry> entries;
};

/// The menu bar, menu by menu. CommandId::RecentFiles stands for the recent-files sub-menu.
/// "Remove Simple Background" only in a build with background removal.
const std::vector<MenuLayout>& MenuBarLayout();
/// The menu bar of a build with or without background removal.
std::vector<MenuLayout> MenuBarLayoutFor(bool backgroundRemoval);

/// The toolbar buttons in order; CommandId::None is a separator.
std::span<const CommandId> ToolbarLayout();

/// The button bar in order; CommandId::None is the divider.
std::span<const CommandId> ButtonBarLayout();

/// How a command of the frame looks at a moment.
struct CommandLook {
    bool enabled = false;
    bool checked = false;
};

/// What the frame shows for its commands and for the Session and Window menus.
struct FrameLook {
    bool sessionMenusEnabled = false;
    /// One entry per command of the table: its menu item, toolbar button and button-bar
    /// button share it.
    std::vector<std::pair<CommandId, CommandLook>> commands;
    /// What Undo and Redo say now ("Undo Edge Strength"): the active session's; empty
    /// without one (the menu's own texts then).
    std::string undoText;
    std::string redoText;

    /// The look of `id`; disabled and unchecked when it is not in the table.
    CommandLook Of(CommandId id) const;
};

struct SessionState;

/// The enabled and checked states of the frame's commands with no session (`active` empty) or
/// with the active session reporting `active`. Unavailable commands are always disabled.
FrameLook ComputeFrameLook(const std::optional<SessionState>& active);

}  // namespace halvorn
