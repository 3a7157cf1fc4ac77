// The main window's command enabling, checked against one table: a row per command, a column
// per window state, "x" where the command must be enabled.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "F_MainCommands.h"

namespace {

using Kind = TCurrentNodeKind;

// The columns of the table.
const std::array<TCommandState, 8> kStates = { {
    // a: nothing open
    {},
    // b: a project without albums, nothing bound
    { .Project = true },
    // c: a publish target is current; the project has changed and can be undone
    { .Project = true,
        .Modified = true,
        .Node = Kind::Other,
        .Root = true,
        .Target = true,
        .CanUndo = true },
    // d: an album without selected pictures; redo possible
    { .Project = true,
        .Node = Kind::Album,
        .Root = true,
        .Album = true,
        .Target = true,
        .CanRedo = true },
    // e: an album with two selected pictures
    { .Project = true,
        .Node = Kind::Album,
        .Root = true,
        .Album = true,
        .Target = true,
        .AlbumSelected = 2 },
    // f: a selected picture; changed, undo and redo possible
    { .Project = true,
        .Modified = true,
        .Node = Kind::Picture,
        .Root = true,
        .Album = true,
        .Target = true,
        .AlbumSelected = 1,
        .CanUndo = true,
        .CanRedo = true },
    // g: a stale record without project still naming a node and an album: nothing but Window
    { .Modified = true,
        .Node = Kind::Picture,
        .Root = true,
        .Album = true,
        .Target = true,
        .AlbumSelected = 1,
        .CanUndo = true,
        .CanRedo = true },
    // h: nothing open, but the hosting service has a web address
    { .ServicePage = true },
} };

struct Row {
    const char* name;
    const char* enabled; // one character per column: 'x' enabled, '.' disabled
};

// clang-format off
const Row kTable[] = {
    //                                       abcdefgh
    { commands::kSaveAs,                    ".xxxxx.." },
    { commands::kClose,                     ".xxxxx.." },
    { commands::kProjectProperties,         ".xxxxx.." },
    { commands::kEditMenu,                  ".xxxxx.." },
    { commands::kObjectMenu,                ".xxxxx.." },
    { commands::kActionMenu,                ".xxxxx.." },
    { commands::kProjectsMenu,              ".xxxxx.." },
    { commands::kAlbumsMenu,                ".xxxxx.." },
    { commands::kProjectMenu,               ".xxxxx.." },
    { commands::kViewMenuBar,               ".xxxxx.." },
    { commands::kTemplateMenu,              ".xxxxx.." },
    { commands::kSortMenu,                  ".xxxxx.." },
    { commands::kThumbnailPages,            ".xxxxx.." },
    { commands::kEditMode,                  ".xxxxx.." },
    { commands::kProjectImport,             ".xxxxx.." },
    { commands::kProjectProperties2,        ".xxxxx.." },
    { commands::kStructView,                ".xxxxx.." },
    { commands::kButtonPublish,             ".xxxxx.." },
    { commands::kPublish,                   ".xxxxx.." },
    { commands::kToolPublish,               ".xxxxx.." },
    { commands::kSave,                      "..x..x.." },
    { commands::kToolSave,                  "..x..x.." },
    { commands::kUndo,                      "..x..x.." },
    { commands::kRedo,                      "...x.x.." },
    { commands::kWindowMenu,                "xxxxxxxx" },
    { commands::kServer,                    "..xxxx.x" },
    { commands::kAddAlbum,                  "..xxxx.." },
    { commands::kAddSlide,                  "..xxxx.." },
    { commands::kAddMenu,                   "..xxxx.." },
    { commands::kAddVideo,                  "..xxxx.." },
    { commands::kAddVideoChannel,           "..xxxx.." },
    { commands::kAddCooliris,               "..xxxx.." },
    { commands::kTreeAlbum,                 "..xxxx.." },
    { commands::kTreeSlide,                 "..xxxx.." },
    { commands::kTreeMenu,                  "..xxxx.." },
    { commands::kTreeVideo,                 "..xxxx.." },
    { commands::kTreeVideoChannel,          "..xxxx.." },
    { commands::kTreeCooliris,              "..xxxx.." },
    { commands::kToolAddAlbum,              "..xxxx.." },
    { commands::kToolAddSlideshow,          "..xxxx.." },
    { commands::kToolAddMenu,               "..xxxx.." },
    { commands::kPhotoObjectPalette,        "..xxxx.." },
    { commands::kToolCooliris,              "..xxxx.." },
    { commands::kProjectAddObject,          "..xxxx.." },
    { commands::kAddPictures,               "...xxx.." },
    { commands::kAddFolder,                 "...xxx.." },
    { commands::kToolAddPictures,           "...xx..." },
    { commands::kToolAddFolder,             "...xx..." },
    { commands::kProjectAddPicture,         "...xx..." },
    { commands::kThumbAddPictures,          "...xxx.." },
    { commands::kThumbAddFolder,            "...xxx.." },
    { commands::kThumbPaste,                "...xxx.." },
    { commands::kPublishSelectedAlbum,      "...xxx.." },
    { commands::kToolPublishSelectedAlbum,  "...xxx.." },
    { commands::kTreeAddPictures,           "...xxx.." },
    { commands::kTreeAddFolder,             "...xxx.." },
    { commands::kThumbDelete,               "....xx.." },
    { commands::kThumbCopy,                 "....xx.." },
    { commands::kThumbCut,                  "....xx.." },
    { commands::kTreePaste,                 "..xxxx.." },
    { commands::kTreeDelete,                "..xxxx.." },
    { commands::kTreeCopy,                  "..xxxx.." },
    { commands::kTreeCut,                   "..xxxx.." },
    { commands::kTreePublishSelectedAlbum,  "..xxxx.." },
    { commands::kButtonPublishSelected,     "..xxxx.." },
    { commands::kPhotoMenu,                 ".....x.." },
    { commands::kTreeRotateClockwise,       ".....x.." },
    { commands::kTreeRotateCounterclockwise,".....x.." },
    { commands::kThumbRotateClockwise,      ".....x.." },
    { commands::kThumbRotateCounterclockwise,".....x.." },
};
// clang-format on

} // namespace

TEST(CommandState, EveryCommandFollowsItsRowInEveryState)
{
    std::set<std::string> inTable;
    for (const Row& row : kTable) {
        ASSERT_EQ(std::string(row.enabled).size(), kStates.size()) << row.name;
        inTable.insert(row.name);
    }
    // The table covers exactly the commands the window is told about.
    const std::vector<std::string>& all = AllCommandNames();
    EXPECT_EQ(inTable, std::set<std::string>(all.begin(), all.end()));
    EXPECT_EQ(inTable.size(), all.size()) << "a command name is listed twice";

    for (size_t column = 0; column < kStates.size(); ++column) {
        const std::set<std::string> enabled = UpdateCommands(kStates[column]);
        for (const Row& row : kTable)
            EXPECT_EQ(enabled.count(row.name) == 1, row.enabled[column] == 'x')
                << row.name << " in state " << static_cast<char>('a' + column);
        for (const std::string& name : enabled)
            EXPECT_TRUE(inTable.count(name)) << name << " is enabled but unknown";
    }
}
