// Web names of albums and pictures, and the visitor protection files of albums on the hosting
// service.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The ".htpasswd" text in Windows-1252 with CR LF lines: per login in order, the login, ":",
// "{SHA}" and the Base64 SHA-1 digest of the password in Windows-1252. A login without a
// password entry has the empty password.
std::string HtpasswdText(
    const std::vector<std::string>& logins, const std::vector<std::string>& passwords);
