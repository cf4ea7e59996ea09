#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "session/core/build_features.h"
#include "session/window/session_state.h"
#include "shell/command_table.h"
#include "shell/shell_text.h"

namespace halvorn {
namespace {

TEST(ButtonCaption, ShapesMenuTextsIntoTwoLines) {
    const struct {
        const char* text;
        const char* caption;
    } cases[] = {
        {"Open Image...", "Open\nImage"},
        {"Final Process", "Final\nProcess"},
        {"Zoom to Fit", "Zoom\nto Fit"},  // only the first space breaks
        {"Display", "Display"},
        {"...", ""},
        {"..", ".."},  // two characters: no cut
        {"Save...Images Now", "Save"},
        {"[MISSING STRING]", "[MISSING\nSTRING]"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ButtonCaption(c.text), c.caption);
    }
}

TEST(RecentFileLabel, NumbersNamesWithAccessKeys) {
    const struct {
        int index;
        const char* path;
        const char* label;
    } cases[] = {
        {0, "/home/u/photo.jpg", "&1 photo.jpg"},
        {8, "/a/b/c.png", "&9 c.png"},
        {9, "/a/ten.png", "1&0 ten.png"},
        {10, "/a/eleven.png", "&11 eleven.png"},
        {0, "bare.jpg", "&1 bare.jpg"},
        {1, "C:\\photos\\win.bmp", "&2 win.bmp"},
        {2, "/a/fish & chips.jpg", "&3 fish && chips.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RecentFileLabel(c.index, c.path), c.label);
    }
}

TEST(RecentFileLabels, SameNamesShowTheFoldersThatPartThem) {
    const struct {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> labels;
    } cases[] = {
        {"different names stay plain",
         {"/p/holiday/boats.jpg", "/p/work/cat.jpg"},
         {"&1 boats.jpg", "&2 cat.jpg"}},
        {"the last folder parts them",
         {"/p/holiday/boats.jpg", "/p/cat.jpg", "/p/work/boats.jpg"},
         {"&1 boats.jpg \u2013 holiday", "&2 cat.jpg", "&3 boats.jpg \u2013 work"}},
        {"same last folder: as many as it takes",
         {"/a/x/photos/boats.jpg", "/b/x/photos/boats.jpg"},
         {"&1 boats.jpg \u2013 a/x/photos", "&2 boats.jpg \u2013 b/x/photos"}},
        {"one group of three, one depth for all",
         {"/a/p/b.jpg", "/c/p/b.jpg", "/d/q/b.jpg"},
         {"&1 b.jpg \u2013 a/p", "&2 b.jpg \u2013 c/p", "&3 b.jpg \u2013 d/q"}},
        {"folders run out: the whole folder",
         {"/boats.jpg", "/home/boats.jpg", "/x/home/boats.jpg"},
         {"&1 boats.jpg \u2013 /", "&2 boats.jpg \u2013 /home", "&3 boats.jpg \u2013 x/home"}},
        {"an & of a folder shows",
         {"/fish & chips/a.png", "/salt/a.png"},
         {"&1 a.png \u2013 fish && chips", "&2 a.png \u2013 salt"}},
        {"the same path twice (a hand-edited list) ends",
         {"/p/a.png", "/p/a.png"},
         {"&1 a.png \u2013 /p", "&2 a.png \u2013 /p"}},
        {"a relative path", {"a.png", "/p/a.png"}, {"&1 a.png \u2013 .", "&2 a.png \u2013 p"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecentFileLabels(c.paths), c.labels);
    }
}

TEST(WindowListLabel, NumberTitleAndPhotoName) {
    EXPECT_EQ(WindowListLabel(0, "HV Session 2", "/p/boats.jpg"), "&1 HV Session 2 (boats.jpg)");
    EXPECT_EQ(WindowListLabel(9, "HV Session 10", ""), "1&0 HV Session 10");
    EXPECT_EQ(WindowListLabel(1, "Session: R&D.hvs", "/p/a&b.png"),
              "&2 Session: R&&D.hvs (a&&b.png)");
}

TEST(IsSessionFilePath, OnlyTheSessionExtensionInAnyCase) {
    const struct {
        const char* path;
        bool session;
    } cases[] = {
        {"/a/work.hvs", true},       {"/a/work.HVS", true}, {"/a/work.HvS", true},
        {"/a/work.hvsx", false},     {"/a/work.hv", false}, {"/a/work", false},
        {"/a.hvs/photo.jpg", false}, {"/a/.hvs", true},     {"/a/photo.jpg.hvs", true},
        {"/a/work.hvs.jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsSessionFilePath(c.path), c.session);
    }
}

TEST(FrameRectangle, ThreeQuartersByNineTenthsCentred) {
    const ScreenRect r = FrameRectangle({0, 0, 1920, 1040});
    EXPECT_EQ(r.width, 1440);
    EXPECT_EQ(r.height, 936);
    EXPECT_EQ(r.left, 240);
    EXPECT_EQ(r.top, 52);
    const ScreenRect odd = FrameRectangle({100, 30, 1366, 738});
    EXPECT_EQ(odd.width, 1024);  // 1024.5 truncated
    EXPECT_EQ(odd.height, 664);  // 664.2 truncated
    EXPECT_EQ(odd.left, 100 + 171);
    EXPECT_EQ(odd.top, 30 + 37);
}

TEST(FrameRectangle, WidensToShowASessionWholeAsFarAsTheScreenAllows) {
    struct Case {
        const char* name;
        ScreenRect work;
        int needed;
        int width, left;
    };
    const Case cases[] = {
        {"less than three quarters", {0, 0, 1600, 1000}, 1000, 1200, 200},
        {"more, and it fits", {0, 0, 1600, 1000}, 1451, 1451, 74},
        {"wider than the screen", {0, 0, 1280, 800}, 1451, 1280, 0},
        {"a work area that does not start at 0", {50, 20, 1280, 780}, 1451, 1280, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenRect r = FrameRectangle(c.work, c.needed);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.height, static_cast<int>(static_cast<float>(c.work.height) * 0.9f));
    }
}

TEST(CommandTable, EveryCommandOnceAndSessionCommandsNeedASession) {
    std::set<CommandId> seen;
    const FrameLook noSession = ComputeFrameLook(std::nullopt);
    for (const CommandInfo& info : CommandTable()) {
        EXPECT_TRUE(seen.insert(info.id).second) << static_cast<int>(info.id);
        EXPECT_GT(info.text, 0);
        // A command forwarded to the active session cannot run without one: its button is
        // greyed then, or it would do nothing.
        if (info.owner == CommandOwner::Session) {
            EXPECT_FALSE(noSession.Of(info.id).enabled) << static_cast<int>(info.id);
        }
    }
    for (const MenuLayout& menu : MenuBarLayout())
        for (const MenuEntry& entry : menu.entries)
            if (entry.id != CommandId::None) {
                EXPECT_TRUE(FindCommand(entry.id));
            }
    for (const CommandId id : ToolbarLayout())
        if (id != CommandId::None) {
            EXPECT_GT(FindCommand(id)->tooltip, 0);
        }
    for (const CommandId id : ButtonBarLayout())
        if (id != CommandId::None) {
            EXPECT_FALSE(FindCommand(id)->icon.empty());
        }
}

TEST(CommandTable, ABuildWithoutBackgroundRemovalLeavesItsCommandOutOfTheMenus) {
    auto commands = [](const std::vector<MenuLayout>& layout) {
        std::vector<CommandId> ids;
        for (const MenuLayout& menu : layout)
            for (const MenuEntry& entry : menu.entries)
                ids.push_back(entry.id);
        return ids;
    };
    std::vector<CommandId> with = commands(MenuBarLayoutFor(true));
    const std::vector<CommandId> without = commands(MenuBarLayoutFor(false));
    EXPECT_EQ(std::count(with.begin(), with.end(), CommandId::RemoveBackground), 1);
    std::erase(with, CommandId::RemoveBackground);
    EXPECT_EQ(without, with);
    EXPECT_EQ(commands(MenuBarLayout()), commands(MenuBarLayoutFor(kBackgroundRemovalBuilt)));
}

TEST(ComputeFrameLook, HideLowerPanelIsCheckedWhenThePanelIsHidden) {
    SessionState state;
    state.lowerPanelVisible = false;
    state.syncZoom = false;
    state.hasImage = true;
    const FrameLook look = ComputeFrameLook(state);
    EXPECT_TRUE(look.Of(CommandId::HideLowerPanel).checked);
    EXPECT_FALSE(look.Of(CommandId::SyncZoom).checked);
    EXPECT_TRUE(look.Of(CommandId::SyncZoom).enabled);
    EXPECT_FALSE(look.Of(CommandId::RemoveBackground).enabled);
    state.backgroundRemovalAvailable = true;
    EXPECT_TRUE(ComputeFrameLook(state).Of(CommandId::RemoveBackground).enabled);
    state.displayInfo = true;
    EXPECT_FALSE(ComputeFrameLook(state).Of(CommandId::RemoveBackground).enabled);
}

}  // namespace
}  // namespace halvorn
