/*
 * Files prototype nodes by category and finds them again by class name or node type.
 * RegisterNodeType writes the category into the node's own descriptor and passes it to
 * RegisterNodeInfo, which files the descriptor and takes ownership of the node. Descriptors are
 * held as bare pointers, so they are valid only while their prototypes live. KivoNodeInfosInit
 * must come first: without a registry, registrations return 0 and look-ups nil.
 */
#include "U_Kivo_NodeInfo.h"

#include <algorithm>

#include "StrUtils.h"
#include "U_Kivo_Node.h"

void TKivo_NodeInfo::Assign(const TKivo_NodeInfo& info)
{
    entry = info.entry;
    objectName = info.objectName;
}

std::unique_ptr<TKivo_Node> TKivo_NodeInfo::Clone() const
{
    if (instance == nullptr)
        return nullptr;
    // The clone has a descriptor of its own. Only the category and display name are copied into
    // it, so its `instance` is not redirected to the prototype.
    std::unique_ptr<TKivo_Node> node = instance->Clone();
    if (node && node->NodeInfo() != nullptr)
        node->NodeInfo()->Assign(*this);
    return node;
}

TKivo_NodeInfos::TKivo_NodeInfos() = default;

// Prototypes go in reverse registration order; each frees its own descriptor.
TKivo_NodeInfos::~TKivo_NodeInfos()
{
    while (!FPrototypes.empty())
        FPrototypes.pop_back();
}

void TKivo_NodeInfos::Add(TKivo_NodeInfo* info)
{
    if (info == nullptr)
        return;
    size_t i = 0;
    // The spelling registered first is kept: after "Shapes", a node registered under "shapes" is
    // filed in "Shapes".
    while (i < FNameList.size() && !platform::SameText(FNameList[i], info->entry))
        ++i;
    if (i == FNameList.size()) {
        FNameList.push_back(info->entry);
        FNodeInfos.emplace_back();
    }
    FNodeInfos[i].push_back(info);
    // Categories and their lists only grow, so a descriptor's place never changes.
    if (info->instance != nullptr) {
        const Filed filed { i, FNodeInfos[i].size() - 1, info };
        Index(FByClassName, info->instance->ClassName(), filed);
        Index(FByNodeType, info->instance->GetNodeType(), filed);
    }
}

void TKivo_NodeInfos::Index(NameIndex& index, const std::string& name, const Filed& filed)
{
    auto [it, added] = index.try_emplace(name, filed);
    // A later registration may land in an earlier category and then stands first.
    if (!added && filed.category < it->second.category)
        it->second = filed;
}

void TKivo_NodeInfos::Own(TKivo_Node* prototype)
{
    if (prototype == nullptr)
        return;
    // A second owning pointer to the same node would delete it twice.
    for (const auto& p : FPrototypes)
        if (p.get() == prototype)
            return;
    FPrototypes.emplace_back(prototype);
}

TKivo_NodeInfo* TKivo_NodeInfos::Find(std::string_view name) const
{
    if (auto it = FByClassName.find(name); it != FByClassName.end())
        return it->second.info;
    if (auto it = FByNodeType.find(name); it != FByNodeType.end())
        return it->second.info;
    return nullptr;
}

namespace {

// Lives from start-up to shut-down; touched by the main thread only.
std::unique_ptr<TKivo_NodeInfos> gNodeInfos;

} // namespace

void KivoNodeInfosInit()
{
    gNodeInfos = std::make_unique<TKivo_NodeInfos>();
}

void KivoNodeInfosDone()
{
    gNodeInfos.reset();
}

TKivo_NodeInfos* NodeInfos()
{
    return gNodeInfos.get();
}

int RegisterNodeInfo(TKivo_NodeInfo* info)
{
    if (info == nullptr || info->instance == nullptr || !gNodeInfos)
        return 0;
    gNodeInfos->Add(info);
    gNodeInfos->Own(info->instance);
    return 1;
}

int RegisterNodeType(std::unique_ptr<TKivo_Node> node, const std::string& category)
{
    if (!node || node->NodeInfo() == nullptr || !gNodeInfos)
        return 0;
    TKivo_NodeInfo* info = node->NodeInfo();
    // RegisterNodeInfo takes ownership of info->instance, not of `node`. If the two differed, the
    // release below would leave `node` without an owner.
    if (info->instance != node.get())
        return 0;
    info->entry = category;
    node.release(); // the registry owns it from here (RegisterNodeInfo takes it)
    return RegisterNodeInfo(info);
}

TKivo_NodeInfo* FindNodeInfo(std::string_view name)
{
    return gNodeInfos ? gNodeInfos->Find(name) : nullptr;
}
