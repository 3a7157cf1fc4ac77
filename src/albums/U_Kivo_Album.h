// Web names of albums and pictures, the visitor protection files of albums on the hosting
// service, the registration of the album and option node types and the option tree's storage
// in the settings store.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Registry.h"
#include "U_Kivo_Node.h"
#include "U_Kivo_NodeInfo.h"

class TBitmap32;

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

// ---------------------------------------------------------------------------------------------
// Node types of the albums and the options

// Sets the prototype's category to `group` and registers it: 1 when it was added, else 0.
int RegisterNodePrototype(std::unique_ptr<TKivo_Node> prototype, const std::string& group);

// Tells `callback` (when given) the groups "Albarix" and "AlbarixOption", then registers one
// prototype of each album and option class, and answers how many were registered.
int RegisterAlbumNodeTypes(const TCheckEntryEvent& callback = nullptr);

// The icons of the album and option classes, by class name, loaded by one start-up step
// (failures ignored: the icon stays nil) and freed at the end. Shared; not owned by callers.
void LoadAlbumNodeIcons();
void FreeAlbumNodeIcons();
TBitmap32* AlbumNodeIcon(std::string_view className);

// Whether `node` is a publish target (the saved-target list takes nothing else), and a new one
// for the option tree's reader.
bool IsPublishTarget(const TKivo_Node* node);
std::unique_ptr<TKivo_Node> NewPublishTarget();

// ---------------------------------------------------------------------------------------------
// The option tree in the settings store: one key per node, named after it, holding "Type" (the
// node type) and one value per field.

// Walk data of the writer and the reader.
class TKivo_UD_SaveReg : public TKivo_UserData {
public:
    platform::RegRoot Root = platform::RegRoot::HKCU;
    std::string Key; // the current node's key below Root
    // The key names of the nodes met so far, chosen by their parent's visit: sibling names
    // the store cannot tell apart get keys of their own.
    std::map<const TKivo_Node*, std::string> KeyNames;
};

class TKivo_UD_LoadReg : public TKivo_UserData {
public:
    platform::RegRoot Root = platform::RegRoot::HKCU;
    std::string Key;
};

// Writes Node's subtree as the key Key\<Node's name> (its old content deleted first). Every
// write goes into one save: false, with the store as it was, when any part cannot be written.
bool SaveTreeReg(TKivo_Node* Node, platform::RegRoot Root, const std::string& Key);
// Reads the subtree of the existing Node from the key Key\<Node's name>: children made from
// the sub-keys' "Type" values, fields from the values. What cannot be read keeps its value.
void LoadTreeReg(TKivo_Node* Node, platform::RegRoot Root, const std::string& Key);
namespace optionstore {
// SaveTreeReg's writer, for callers that write more in the same save: raises
// platform::RegistryError on the first failure.
void WriteTree(TKivo_Node& node, platform::RegRoot root, const std::string& key);
// Runs `write` inside one RegistryBatch and saves it: false, with every write of it dropped and
// the cause logged, when `write` raises platform::RegistryError or the save fails.
bool SaveInOneBatch(platform::RegRoot root, const std::function<void()>& write);
} // namespace optionstore

// The reader's factory: a new node of an option type or the publish target; nil for any other
// text (letter case counts).
std::unique_ptr<TKivo_Node> CreateOptionNode(const std::string& NodeType);

// The walk callbacks.
void SaveRegEnter(TKivo_UserData* data);
void SaveRegVisit(TKivo_UserData* data);
void SaveRegLeave(TKivo_UserData* data);
void LoadRegEnter(TKivo_UserData* data);
void LoadRegVisit(TKivo_UserData* data);
void LoadRegLeave(TKivo_UserData* data);
