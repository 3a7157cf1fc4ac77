// The node-type registry: one per process, mapping type names to prototype nodes grouped by
// category. Every node of a registered type is made as a clone of the type's prototype.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TBitmap32;
class TKivo_Node;

// The descriptor of a node type. Every node owns exactly one, made by its InitInfo; a
// registered descriptor is the prototype's own.
class TKivo_NodeInfo {
public:
    std::string entry; // the category; empty until registered
    std::string objectName; // the display name of the type
    TBitmap32* icon32x32 = nullptr; // shared by the nodes of the class; not owned
    TKivo_Node* instance = nullptr; // the node that owns this descriptor

    // Copies entry and objectName; icon and instance stay.
    void Assign(const TKivo_NodeInfo& info);
    // A clone of `instance` whose descriptor carries this one's entry and objectName (reach it
    // through the clone's NodeInfo()); nil without an instance.
    std::unique_ptr<TKivo_Node> Clone() const;
};

// The registry. Categories stand in the order of their first registration and are found by
// name with letter case ignored; each lists its descriptors in registration order. It owns the
// registered prototypes.
class TKivo_NodeInfos {
public:
    TKivo_NodeInfos();
    ~TKivo_NodeInfos();
    TKivo_NodeInfos(const TKivo_NodeInfos&) = delete;
    TKivo_NodeInfos& operator=(const TKivo_NodeInfos&) = delete;

    // Files the descriptor under its category (no test for one already filed) and indexes its
    // prototype's class name and node type.
    void Add(TKivo_NodeInfo* info);
    // Class names first, node types second; among equal names the first in category order,
    // then registration order within a category; nil when neither matches (letter case
    // counts). One map look-up per pass.
    TKivo_NodeInfo* Find(std::string_view name) const;

    const std::vector<std::string>& CategoryNames() const { return FNameList; }
    const std::vector<TKivo_NodeInfo*>& Category(size_t index) const { return FNodeInfos[index]; }
    // Takes the prototype that a descriptor filed by Add belongs to (once per node).
    void Own(TKivo_Node* prototype);

private:
    // Where a descriptor stands in the look-up order: its category, then its place in it.
    struct Filed {
        std::size_t category;
        std::size_t position;
        TKivo_NodeInfo* info;
    };
    using NameIndex = std::map<std::string, Filed, std::less<>>;
    // Keeps the entry of `name` that stands first in the look-up order.
    static void Index(NameIndex& index, const std::string& name, const Filed& filed);

    std::vector<std::vector<TKivo_NodeInfo*>> FNodeInfos;
    std::vector<std::string> FNameList;
    std::vector<std::unique_ptr<TKivo_Node>> FPrototypes;
    // Filled by Add: the class names and the node types of the filed prototypes.
    NameIndex FByClassName;
    NameIndex FByNodeType;
};

// Creates the empty registry (program start-up, before any window). Done frees it with every
// prototype. Init on an existing registry starts a new empty one.
void KivoNodeInfosInit();
void KivoNodeInfosDone();
// The registry; nil outside Init/Done.
TKivo_NodeInfos* NodeInfos();

// Files `info` and takes its instance as a prototype: 1; 0 and nothing filed when `info` has
// no instance (or no registry exists).
int RegisterNodeInfo(TKivo_NodeInfo* info);
// Sets the category of `node`'s own descriptor and registers it; from then on `node` is the
// type's prototype and belongs to the registry.
int RegisterNodeType(std::unique_ptr<TKivo_Node> node, const std::string& category);
// The descriptor of a registered type, or nil.
TKivo_NodeInfo* FindNodeInfo(std::string_view name);

// Learns the category names of a registration list.
using TCheckEntryEvent = std::function<void(const std::string& entry)>;
