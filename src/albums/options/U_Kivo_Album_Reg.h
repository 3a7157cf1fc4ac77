// The registration of the album and option node types, and the option tree's storage in the
// settings store: its writer, its reader and the reader's factory.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Registry.h"
#include "U_Kivo_Node.h"
#include "U_Kivo_NodeInfo.h"

// Tells `callback` (when given) the groups "Albarix" and "AlbarixOption", then registers one
// prototype of each album and option class, and answers how many were registered.
int RegisterAlbumNodeTypes(const TCheckEntryEvent& callback = nullptr);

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
