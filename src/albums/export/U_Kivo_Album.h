// Web names of albums and pictures, the visitor protection files of albums on the hosting
// service, and the node prototypes and icons of the album and option classes. The registration
// of those classes and the option tree's storage are in U_Kivo_Album_Reg.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "U_Kivo_Node.h"

class TBitmap32;
class TKivo_BoxList;

// Every character other than "a"-"z", "A"-"Z", "0"-"9", "_" and "-" becomes one "_"; a
// character written with several UTF-8 bytes is still one character and gives one "_".
std::string SanitizeWebName(std::string_view text);

// The text taken through Windows-1252 (characters it lacks become "?"), then SanitizeWebName.
// Holds no state: the run thread calls it while albums queue their output.
std::string SanitizeWebNameAnsi(std::string_view text);

// The path with a "/" added when it does not end with one.
std::string IncludePathDelimiter(std::string_view path);

// An album writes its protection files only when visitors are switched on and it has at
// least one login; otherwise it deletes them.
bool VisitorProtectionWanted(bool passwordEnabled, const std::vector<std::string>& logins);

// The folder on the hosting service that the album's ".htpasswd" goes to, relative to the
// user's home there: the target's start folder (when it has one), then the album's folder.
std::string HtpasswdFolder(std::string_view startFolder, std::string_view folderName);

// The ".htaccess" text in Windows-1252 with CR LF lines: basic authentication against the
// ".htpasswd" in `folder` (see HtpasswdFolder) below the hosting root folder and the user's
// home, whose first letter and whole name are written in lower case. The path is written in
// double quotes when it holds a blank.
std::string HtaccessText(
    std::string_view rootFolder, std::string_view userName, std::string_view folder);

// What keeps a visitor's login or password out of the ".htpasswd" file, which holds
// Windows-1252 text with one "login:digest" line per visitor: a character Windows-1252 lacks
// would be written as "?" (and "?" would then open the album), a ":" in the login or a line
// break in either would break the file.
enum class TVisitorProblem {
    None,
    LoginSeparator,
    LoginCharacter,
    PasswordLineBreak,
    PasswordCharacter,
};
TVisitorProblem VisitorProblem(std::string_view login, std::string_view password);
// The problem as the user reads it, in English (the dialog passes it through Localise); empty
// for None.
std::string VisitorProblemText(TVisitorProblem problem);

// The ".htpasswd" text in Windows-1252 with CR LF lines: per login in order, the login, ":",
// "{SHA}" and the Base64 SHA-1 digest of the password in Windows-1252. A login without a
// password entry has the empty password.
std::string HtpasswdText(
    const std::vector<std::string>& logins, const std::vector<std::string>& passwords);

namespace publishing {

// The web name of a picture file: its base name through Windows-1252 with every character
// other than letters, digits, "_" and "-" made "_". Published as that name + ".jpg".
std::string PictureWebName(const std::string& fileName);

// The names the album's children are published under, one per child: every picture its own,
// so that pictures of the same file name from different folders do not overwrite each other.
// The first picture in album order with a web name keeps it; each later one gets "_2", "_3"...
// (the first not taken; letter case ignored, as some servers do). A child that is no picture
// gets the name of an empty file name.
std::vector<std::string> PictureWebNames(const TKivo_BoxList& album);

} // namespace publishing

// ---------------------------------------------------------------------------------------------
// Node types of the albums and the options

// Sets the prototype's category to `group` and registers it: 1 when it was added, else 0.
int RegisterNodePrototype(std::unique_ptr<TKivo_Node> prototype, const std::string& group);

// The icons of the album and option classes, by class name, loaded by one start-up step
// (failures ignored: the icon stays nil) and freed at the end. Shared; not owned by callers.
void LoadAlbumNodeIcons();
void FreeAlbumNodeIcons();
TBitmap32* AlbumNodeIcon(std::string_view className);
