/*
 * Holds one table of the English texts that the window library looks up, and hands it out.
 * LocaliseFrame and LocaliseFormButtons pass the same strings to Localise, so a wording changed on
 * one side has to be changed on the other, down to the letter case and the "&". The function keeps
 * no changing state and can be called at any time.
 */
#include "UiInCodeTexts.h"

namespace uikit {

// A text used by several controls has one row: "Name" serves ln_name, ln_lname and ln_albumname,
// and "Password" serves the visitor list as well as the target captions. The long visitor hint is
// written in LocaliseFrame as two adjacent literals, which C++ joins into the single string given
// here.
localisation::InCodeTexts InCodeTexts()
{
    // Every text below is passed to Localise by the window library, as it stands here.
    static constexpr localisation::InCodeText kTexts[] = {
        // the colour button's menu
        { "&Other...", 1, "ui" },
        // dialog buttons
        { "Cancel", 1, "ui" },
        { "OK", 1, "ui" },
        // the shared texts of the editor frames: tabs, groups, album texts, visitors, targets
        { "General", 1, "ui" },
        { "Frame", 1, "ui" },
        { "Navigation", 1, "ui" },
        { "Security", 1, "ui" },
        { "Video", 1, "ui" },
        { "Comments", 1, "ui" },
        { "Image", 1, "ui" },
        { "Rotation", 1, "ui" },
        { "Filters", 1, "ui" },
        { "None", 1, "ui" },
        { "Black & White", 1, "ui" },
        { "Sepia", 1, "ui" },
        { "Auto level", 1, "ui" },
        { "Effects", 1, "ui" },
        { "PerfectlyClear", 1, "ui" },
        { "Red-eye removal", 1, "ui" },
        { "Template", 1, "ui" },
        { "Name", 1, "ui" },
        { "Title", 1, "ui" },
        { "Bottom of page", 1, "ui" },
        { "Filename", 1, "ui" },
        { "Open picture by right-click", 1, "ui" },
        { "Text color", 1, "ui" },
        { "Background color", 1, "ui" },
        { "Frame color", 1, "ui" },
        { "Frame width", 1, "ui" },
        { "JPEG Quality (%)", 1, "ui" },
        { "Max width", 1, "ui" },
        { "Max height", 1, "ui" },
        { "Photo duration in slide show", 1, "ui" },
        { "seconds", 1, "ui" },
        { "Stage padding", 1, "ui" },
        { "Thumbnail columns", 1, "ui" },
        { "Thumbnail rows", 1, "ui" },
        { "Navigation position", 1, "ui" },
        { "Bottom", 1, "ui" },
        { "Left", 1, "ui" },
        { "Right", 1, "ui" },
        { "Top", 1, "ui" },
        { "Activate security", 1, "ui" },
        { "If checked, visitors have to enter a user name and password to access this album.", 1,
            "ui" },
        { "Add visitor", 1, "ui" },
        { "Remove visitor", 1, "ui" },
        { "Remove all visitors", 1, "ui" },
        { "Edit visitor", 1, "ui" },
        { "Login", 1, "ui" },
        { "Password", 1, "ui" },
        { "Albarix", 1, "ui" },
        { "FTP Server", 1, "ui" },
        { "Local Folder", 1, "ui" },
        { "Servers", 1, "ui" },
        { "User", 1, "ui" },
        { "Create account", 1, "ui" },
        { "Lost password", 1, "ui" },
        { "Web URL", 1, "ui" },
        { "Server", 1, "ui" },
        { "Host", 1, "ui" },
        { "Port", 1, "ui" },
        { "Folder", 1, "ui" },
        { "Passive mode", 1, "ui" },
        { "Add main menu", 1, "ui" },
        { "Path", 1, "ui" },
        { "Server name", 1, "ui" },
    };
    // The array is static, so a result that refers to it rather than copying it stays valid after
    // the return.
    return kTexts;
}

} // namespace uikit
