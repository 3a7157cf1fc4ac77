// The settings store's hive: its keys and values in memory and its file syntax
//   [Key\Sub]            a key, by its path from the root ("[]" for the root's own values)
//   "Name"="text"         a string; quotes, backslashes and control characters escaped
//   "Name"=dword:0000002a a 32-bit number
//   "Name"=hex:01,02      bytes (a line ending in "\" continues on the next)
//   @=...                 the key's default (unnamed) value
// Used by the settings store only.
#pragma once

#include "Registry.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hive {

struct RegValue {
    std::string name;
    std::string folded; // upper-cased name, the lookup key
    RegDataType type = RegDataType::String;
    std::string text;
    std::uint32_t dword = 0;
    std::vector<std::uint8_t> binary;
};

struct RegKey {
    std::string name;
    std::string folded;
    std::vector<RegValue> values; // in the order they were first written
    std::vector<std::unique_ptr<RegKey>> children; // sorted by folded name, as Windows lists them

    RegKey* Child(const std::string& folded) const
    {
        auto it = std::lower_bound(children.begin(), children.end(), folded,
            [](const auto& k, const std::string& f) { return k->folded < f; });
        return it != children.end() && (*it)->folded == folded ? it->get() : nullptr;
    }

    RegKey* AddChild(const std::string& childName, const std::string& childFolded)
    {
        auto it = std::lower_bound(children.begin(), children.end(), childFolded,
            [](const auto& k, const std::string& f) { return k->folded < f; });
        if (it != children.end() && (*it)->folded == childFolded)
            return it->get();
        auto key = std::make_unique<RegKey>();
        key->name = childName;
        key->folded = childFolded;
        return children.insert(it, std::move(key))->get();
    }

    const RegValue* Value(const std::string& f) const
    {
        for (const RegValue& v : values)
            if (v.folded == f)
                return &v;
        return nullptr;
    }

    RegValue& SetValue(std::string_view valueName, const std::string& f)
    {
        for (RegValue& v : values)
            if (v.folded == f)
                return v;
        RegValue& v = values.emplace_back();
        v.name = valueName;
        v.folded = f;
        return v;
    }
};

using KeyPath = std::vector<std::string>; // components as the caller spelled them

// The lookup form of a key or value name: upper-cased.
std::string Fold(std::string_view text);

// Splits "A\B\C" (a leading "\" allowed, empty components ignored). Nothing when a component
// holds a control character, which the hive file could not keep on one line.
std::optional<KeyPath> SplitKey(std::string_view key);

template <class Key> Key* FindKey(Key& root, const KeyPath& path)
{
    Key* key = &root;
    for (const std::string& part : path) {
        key = key->Child(Fold(part));
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

// Finds or creates every key along the path.
RegKey* CreateKey(RegKey& root, const KeyPath& path);

// The hive's file text.
std::string Serialise(const RegKey& root);
// Reads what it can: damaged lines and values outside any key are skipped.
std::unique_ptr<RegKey> Parse(std::string_view text);

} // namespace platform::hive
