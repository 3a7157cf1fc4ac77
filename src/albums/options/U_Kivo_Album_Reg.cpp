// The registration of the album and option node types; the option tree in the settings store:
// the writer, the reader and the reader's factory.
#include "U_Kivo_Album_Reg.h"

#include <set>

#include "AlbumKindTypes.h"
#include "StrUtils.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_KivoZarn_LangOption.h"
#include "U_KivoZarn_Options.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_Album.h"
#include "U_Kivo_Server.h"
#include "U_Log.h"

namespace {

std::string AppendComponent(const std::string& path, const std::string& component)
{
    if (path.empty() || path.back() == '\\')
        return path + component;
    return path + "\\" + component;
}

// Key names never hold "\" (see KeyNameUsable), so the last component starts after the last one.
std::string RemoveComponent(const std::string& path)
{
    std::string p = path;
    while (!p.empty() && p.back() == '\\')
        p.pop_back();
    const size_t cut = p.rfind('\\');
    return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

// Whether a node name can be its key's name as it stands: the store splits key paths at "\",
// keeps no control character in a key name and has no empty key names.
bool KeyNameUsable(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// Sibling keys differ by more than letter case: the first sibling of a usable name keeps it as
// its key, every other one gets the name made usable and a " #n" suffix that no sibling key
// holds; its own name then travels in a "Name" value. Names are chosen in one pass over all
// siblings first, so that a suffixed key never takes the plain name of a later sibling.
void ChooseChildKeys(const TKivo_Node& parent, TKivo_UD_SaveReg& data)
{
    std::set<std::string> taken; // folded key names
    std::vector<const TKivo_Node*> renamed;
    for (int i = 0; i < parent.GetChildCount(); ++i) {
        const TKivo_Node* child = parent.GetChild(i);
        if (child == nullptr)
            continue;
        const std::string name = child->GetName();
        if (KeyNameUsable(name) && taken.insert(platform::UpperCase(name)).second)
            data.KeyNames[child] = name;
        else
            renamed.push_back(child);
    }
    for (const TKivo_Node* child : renamed) {
        std::string base = child->GetName();
        for (char& c : base)
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '_';
        for (int n = 2;; ++n) {
            const std::string candidate = base + " #" + std::to_string(n);
            if (taken.insert(platform::UpperCase(candidate)).second) {
                data.KeyNames[child] = candidate;
                break;
            }
        }
    }
}

[[noreturn]] void CannotWrite(const std::string& key, const char* what)
{
    throw platform::RegistryError(
        std::string("cannot write ") + what + " of the settings key \"" + key + "\"");
}

} // namespace

void optionstore::WriteTree(TKivo_Node& node, platform::RegRoot root, const std::string& key)
{
    TKivo_UD_SaveReg data;
    data.Root = root;
    data.Key = key;
    std::string own = node.GetName();
    if (!KeyNameUsable(own))
        own = "_";
    data.KeyNames[&node] = own;
    platform::Registry reg(root);
    reg.DeleteKey(AppendComponent(key, own)); // a missing key is no error
    node.UserProc(SaveRegVisit, &data, SaveRegEnter, SaveRegLeave);
}

void SaveRegEnter(TKivo_UserData* data)
{
    auto* d = static_cast<TKivo_UD_SaveReg*>(data);
    d->Key = AppendComponent(d->Key, d->KeyNames.at(d->node));
}

void SaveRegVisit(TKivo_UserData* data)
{
    auto* d = static_cast<TKivo_UD_SaveReg*>(data);
    TKivo_Node* node = d->node;
    {
        platform::Registry reg(d->Root);
        if (!reg.OpenKey(d->Key, true))
            CannotWrite(d->Key, "the key");
        if (!reg.WriteString("Type", node->GetNodeType()))
            CannotWrite(d->Key, "the type");
        const std::string name = node->GetName();
        if (d->KeyNames.at(node) != name && !reg.WriteString("Name", name))
            CannotWrite(d->Key, "the name");
    }
    for (int i = 0; i < node->GetFieldCount(); ++i) {
        const std::string& field = node->GetFieldName(i);
        if (field != "Name")
            node->GetField(field)->SaveReg(d->Root, d->Key, field);
    }
    ChooseChildKeys(*node, *d);
}

void SaveRegLeave(TKivo_UserData* data)
{
    auto* d = static_cast<TKivo_UD_SaveReg*>(data);
    d->Key = RemoveComponent(d->Key);
}

void LoadRegEnter(TKivo_UserData* data)
{
    auto* d = static_cast<TKivo_UD_LoadReg*>(data);
    d->Key = AppendComponent(d->Key, d->node->GetName());
}

void LoadRegVisit(TKivo_UserData* data)
{
    auto* d = static_cast<TKivo_UD_LoadReg*>(data);
    TKivo_Node* node = d->node;
    std::vector<std::string> subKeys;
    {
        platform::Registry reg(d->Root);
        if (reg.OpenKeyReadOnly(d->Key))
            subKeys = reg.GetKeyNames();
    }
    for (const std::string& sub : subKeys) {
        platform::Registry reg(d->Root);
        if (!reg.OpenKeyReadOnly(AppendComponent(d->Key, sub)))
            continue;
        std::optional<std::string> type;
        try {
            type = reg.ReadString("Type");
        } catch (const platform::RegistryError&) {
            continue; // not a string value
        }
        if (!type || type->empty())
            continue;
        std::unique_ptr<TKivo_Node> child = CreateOptionNode(*type);
        if (!child)
            continue;
        child->SetName(sub);
        if (node->Accept(child.get()))
            node->Add(child); // a child refused here is freed with `child`
    }
    // "Name" too: a key whose name is not its node's carries the name as a value.
    for (int i = 0; i < node->GetFieldCount(); ++i) {
        const std::string& field = node->GetFieldName(i);
        try {
            node->GetField(field)->LoadReg(d->Root, d->Key, field);
        } catch (const platform::RegistryError&) {
            // a value of another type: the field keeps its value
        }
    }
}

void LoadRegLeave(TKivo_UserData* data)
{
    auto* d = static_cast<TKivo_UD_LoadReg*>(data);
    d->Key = RemoveComponent(d->Key);
}

bool optionstore::SaveInOneBatch(platform::RegRoot root, const std::function<void()>& write)
{
    platform::RegistryBatch batch(root);
    try {
        write();
    } catch (const platform::RegistryError& e) {
        batch.Discard();
        GlobalAddLogFmt(LK_WARNING, "The options were not saved: %s", { std::string(e.what()) });
        return false;
    }
    if (!batch.Commit()) {
        GlobalAddLog(LK_WARNING, "The options were not saved: the settings file cannot be written");
        return false;
    }
    return true;
}

bool SaveTreeReg(TKivo_Node* Node, platform::RegRoot Root, const std::string& Key)
{
    return Node != nullptr
        && optionstore::SaveInOneBatch(Root, [&] { optionstore::WriteTree(*Node, Root, Key); });
}

void LoadTreeReg(TKivo_Node* Node, platform::RegRoot Root, const std::string& Key)
{
    if (Node == nullptr)
        return;
    TKivo_UD_LoadReg data;
    data.Root = Root;
    data.Key = Key;
    Node->UserProc(LoadRegVisit, &data, LoadRegEnter, LoadRegLeave);
}

std::unique_ptr<TKivo_Node> CreateOptionNode(const std::string& NodeType)
{
    if (NodeType == "Zarn_Options")
        return New<TKivoZarn_Options>();
    if (NodeType == "Server")
        return NewPublishTarget();
    if (NodeType == "FTPServers")
        return New<TKivoZarn_FTPServers>();
    if (NodeType == "ImagePanel")
        return New<TKivoZarn_ImagePanel>();
    if (NodeType == "ImportOption")
        return New<TKivoZarn_ImportOption>();
    if (NodeType == "LangOption")
        return New<TKivoZarn_LangOption>();
    if (NodeType == "WindowsEditorOption")
        return New<TKivoZarn_WindowsEditorOption>();
    if (NodeType == "PublishOption")
        return New<TKivoZarn_PublishOption>();
    return nullptr;
}

int RegisterAlbumNodeTypes(const TCheckEntryEvent& callback)
{
    if (callback) {
        callback("Albarix");
        callback("AlbarixOption");
    }
    int registered = 0;
    registered += publishing::RegisterAlbumKinds();
    registered += RegisterNodePrototype(New<TKivoZarn_FTPServers>(), "AlbarixOption");
    registered += RegisterNodePrototype(New<TKivoZarn_ImagePanel>(), "AlbarixOption");
    registered += RegisterNodePrototype(New<TKivoZarn_ImportOption>(), "AlbarixOption");
    registered += RegisterNodePrototype(New<TKivoZarn_LangOption>(), "AlbarixOption");
    registered += RegisterNodePrototype(New<TKivoZarn_Options>(), "AlbarixOption");
    registered += RegisterNodePrototype(New<TKivoZarn_PublishOption>(), "AlbarixOption");
    registered += RegisterNodePrototype(New<TKivoZarn_WindowsEditorOption>(), "AlbarixOption");
    return registered;
}

bool IsPublishTarget(const TKivo_Node* node)
{
    return dynamic_cast<const TKivo_Server*>(node) != nullptr;
}

std::unique_ptr<TKivo_Node> NewPublishTarget()
{
    return New<TKivo_Server>();
}
