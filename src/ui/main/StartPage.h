// The start page's navigation panel: a few lines of HTML per state of the user's first steps
// (welcome, album created, project opened, album published), whose links start the matching
// commands.
#pragma once

#include <QString>
#include <string>

namespace startpage {

// The panel's states.
enum TNavState { kWelcome = 0, kAlbumCreated = 1, kProjectOpened = 2, kPublished = 3 };

// The link names the panel's anchors carry.
inline constexpr const char* kNewAlbumLink = "new_album";
inline constexpr const char* kAddPhotosLink = "add_photos";
inline constexpr const char* kOpenProjectLink = "open_project";
inline constexpr const char* kPublishLink = "publish";

// The captions of the commands the panel names, as the window shows them (menu accelerators
// are taken out).
struct NavCaptions {
    std::string createNewAlbum;
    std::string pictureList;
    std::string publish;
};

// The panel's HTML for `state` (states outside 0 to 3 are taken as 0): a title, then the
// state's paragraphs and links, every text translated.
std::string NavStateHtml(int state, const NavCaptions& captions);

// The same HTML as a Qt label reads it: a font element's size is taken as points (Qt's rich
// text would read it as one of HTML's seven sizes).
QString NavDisplayHtml(const std::string& html);

// A caption without its accelerator marks ("&Publish" -> "Publish", "&&" -> "&").
std::string StripHotKey(const std::string& caption);

} // namespace startpage
