// The settings store that stands in for the Windows registry. Two hives, each one text file in
// a .reg-like syntax:
//   HKCU  $ALBARIX_REGISTRY_USER, else $XDG_CONFIG_HOME/Corvantis/registry-user.reg
//   HKLM  $ALBARIX_REGISTRY_MACHINE, else /etc/xdg/Corvantis/registry-machine.reg (read-only)
// Key paths are separated by "\"; key and value names are case-insensitive and
// case-preserving; sub-keys are listed in the order Windows lists them (upper-cased compare).
// Every write re-reads the hive under a file lock, changes the one value and saves atomically,
// so two processes or threads never lose each other's writes to different values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegRoot { HKCU, HKLM };
enum class RegDataType { None, String, DWord, Binary };

// Raised by a typed read of a value that exists with another type.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Registry {
public:
    explicit Registry(RegRoot root = RegRoot::HKCU);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    RegRoot Root() const;

    // Opens a key (path relative to the root, a leading "\" allowed); creates it and any missing
    // parent when canCreate. False when it does not exist or cannot be created (HKLM).
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    void CloseKey();
    // The open key's path as it was opened, or empty.
    const std::string& CurrentPath() const;

    // Relative to the root, like OpenKey.
    bool KeyExists(std::string_view key) const;
    // Deletes the key with all its sub-keys and values. False when missing or read-only.
    bool DeleteKey(std::string_view key);

    // The following act on the open key; with none open they find nothing and write nothing.
    bool ValueExists(std::string_view name) const;
    RegDataType GetDataType(std::string_view name) const;
    std::vector<std::string> GetKeyNames() const;
    std::vector<std::string> GetValueNames() const;
    bool HasSubKeys() const;

    // Missing value: nothing. A value of another type: RegistryError.
    std::optional<std::string> ReadString(std::string_view name) const;
    std::optional<std::uint32_t> ReadDWord(std::string_view name) const;
    std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view name) const;

    // False when nothing is open, the hive is read-only or the file cannot be saved.
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteDWord(std::string_view name, std::uint32_t value);
    bool WriteBinary(std::string_view name, const void* data, size_t size);
    bool DeleteValue(std::string_view name);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Groups the writes of this thread to one hive: while it lives they are made under one hold of
// the file lock (other writers wait) and saved once when it ends, instead of once per value.
// Reads on this thread see them at once. A write inside reports success before the save; a
// failed save is reported by Commit. Batches may nest (the outer one saves). HKLM: no effect.
class RegistryBatch {
public:
    explicit RegistryBatch(RegRoot root = RegRoot::HKCU);
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;
    // Saves what was written so far; false when it cannot be saved.
    bool Commit();
    // Drops every write of the batch (an enclosing batch's included) that is not saved yet:
    // the hive goes back to its file as it stands.
    void Discard();

private:
    std::string path_;
    bool active_ = false;
};

// The file that holds a hive (from the environment, as above).
std::string RegistryHivePath(RegRoot root);

} // namespace platform
