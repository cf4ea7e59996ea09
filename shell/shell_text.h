#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/window/dialogs/centre_dialog.h"

namespace halvorn {

/// A button-bar caption from a menu text: a text longer than two characters that holds "..."
/// is cut before the first "..."; then the first space, if any, becomes a line feed.
/// "Open Image..." gives "Open\nImage".
std::string ButtonCaption(std::string_view text);

/// The label of recent-files entry `index` (from 0) for `path`: the name after the path's last
/// "/" or "\" (the whole path when it has none, every "&" of it doubled so that it shows), after
/// "&" + (index + 1) + " " for every index but 9, which gives "1&0 ".
std::string RecentFileLabel(int index, std::string_view path);

/// The labels of the whole recent-files list, entry by entry as RecentFileLabel, except that
/// entries whose file names are the same also show as many of their last folders as tell them
/// apart: "&1 boats.jpg – holiday" and "&2 boats.jpg – work" for /p/holiday/boats.jpg and
/// /p/work/boats.jpg. Folders are joined with "/"; a file whose folders run out shows its whole
/// folder from the root ("/" for one at the root, "." for a bare name). Names and folders
/// compare as they are spelt.
std::vector<std::string> RecentFileLabels(const std::vector<std::string>& paths);

/// The label of entry `index` (from 0) of the Window menu's session list: the access-key
/// prefix of RecentFileLabel and SessionListName: "&1 HV Session 2 (boats.jpg)". An "&" of the
/// title or name shows as it is.
std::string WindowListLabel(int index, std::string_view title, std::string_view photoPath);

/// The name of a session in lists: its title, and the name of its photograph in brackets when
/// it has one: "HV Session 2 (boats.jpg)".
std::string SessionListName(std::string_view title, std::string_view photoPath);

/// The pages of the guide to getting started to try, in order, in `appFolder` (ends in "/"):
/// the page of the language `baseName` ("HV_DEU"), then the English one.
std::vector<std::string> GettingStartedPages(std::string_view appFolder, std::string_view baseName);

/// Whether a file named on the command line, handed over or dropped opens as a session file:
/// its extension (from the last "." of its name) is ".hvs" in any letter case. Everything else
/// opens as a photograph.
bool IsSessionFilePath(std::string_view path);

/// The frame's first rectangle: 3/4 of the work area's width and 9/10 of its height (single
/// precision, truncated), centred on the work area with integer division. The width grows to
/// `neededWidth` (what shows a session whole) as far as the work area allows.
ScreenRect FrameRectangle(const ScreenRect& workArea, int neededWidth = 0);

}  // namespace halvorn
