// The localiser's two tables of translatable texts: the in-code table (one entry per English
// text the code passes to Localise) and the component table (one entry per translatable
// property value of a window, addressed by component path and property name). Each entry keeps
// the English text, its translation, the revisions that tell whether the translation still
// fits, an obsolete flag and an optional protection key; each table finds entries by key
// through a 512-bucket hash index.
//
// Tables and entries are created, loaded and changed on the main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Component.h"

namespace platform {
class IniFile;
}

class TStored_string;
class TStored_Strings;
class Tin_code_strings;

namespace localisation {

enum class TableAction { Added, Extracting, Deleting };

// What a table needs of the localiser that owns it.
class TableOwner {
public:
    virtual ~TableOwner() = default;
    // The catalogue revision that new entries and renewed English texts take.
    virtual std::int32_t CatalogueRevision() const = 0;
    // A translation changed since the last load or save.
    virtual void SetModified() = 0;
    // An entry of either table was added or is leaving it.
    virtual void DoStoredStringNotify(TStored_string& item, TableAction action) = 0;
    // An entry was bound to `component`: the owner asks to be told when it is destroyed.
    virtual void WatchComponent(components::Component* component) = 0;
    // The in-code table, where a component text loaded for editing may find its translation.
    virtual Tin_code_strings* InCodeTable() = 0;
};

// The letters of the format specifiers of a text, upper-cased and in order ("%d of %s" gives
// "DS"); at most 255 letters.
std::string FormatSignature(std::string_view text);

} // namespace localisation

// Whether a translation may be used.
enum TStored_string_status {
    STS_NEW_STRING, // no translation yet
    STS_INVALID, // the format specifiers differ from those of the English text
    STS_NEED_UPDATE, // the English text changed after the translation was made
    STS_NEED_KEY, // protected, and the key does not match the translation
    STS_CHECK_UPDATE, // the translation claims a newer English text than the table holds
    STS_UP_TO_DATE, // the translation may be used
    STS_OBSOLETE, // the entry is no longer used
};

// A component that supplies an indexed list of its own translatable texts; the component walk
// collects them under the property name "@".
class ITranslatableTexts {
public:
    virtual ~ITranslatableTexts() = default;
    // Whether the component's published properties are collected too.
    virtual bool CollectTranslatableProperties() = 0;
    // Whether the components it owns are walked.
    virtual bool WalkTranslatableChildren() = 0;
    virtual int TranslatableTextCount() = 0;
    virtual std::string GetTranslatableText(int index) = 0;
    virtual void SetTranslatableText(int index, const std::string& text) = 0;
};

// One entry of a table.
class TStored_string {
public:
    virtual ~TStored_string() = default;
    TStored_string(const TStored_string&) = delete;
    TStored_string& operator=(const TStored_string&) = delete;

    TStored_Strings* Collection() const { return collection_; }
    // Position in the table.
    int Index() const { return index_; }

    const std::string& original() const { return original_; }
    // When the text differs, the entry is re-indexed under its new key (in-code entries).
    virtual void set_original(std::string value);
    const std::string& locale() const { return locale_; }
    void set_locale(std::string value);
    std::int32_t locale_rev() const { return localeRev_; }
    void set_locale_rev(std::int32_t value);
    const std::string& key() const { return key_; }
    void set_key(std::string value);
    bool ValidationRequired() const { return validationRequired_; }
    void set_ValidationRequired(bool value);

    std::string comment; // a note for translators
    std::int32_t revision = 0; // catalogue revision at which `original` last changed
    bool obsolete = false;

    // The lookup key in the table's index.
    virtual std::string StringForSorting() const = 0;
    virtual void SetStringForSorting(std::string_view key) = 0;

    TStored_string_status status() const;
    // True for an unprotected entry; else whether `key` matches the translation.
    virtual bool KeyValid() const;
    // The key that protects the present translation: 8 upper-case hexadecimal digits.
    std::string BuildKey() const;
    // When `S` differs from `original`: `original` becomes S and `revision` the catalogue's,
    // true. The index is not touched (component entries do not key on their text).
    bool update_original(std::string S);
    // Whether the translation is used: force, or the status is STS_UP_TO_DATE.
    virtual bool update_locale(bool force);
    // Copies the translatable state to an in-code entry; other destinations get nothing.
    virtual void AssignTo(TStored_string& dest) const;
    // Writes the entry's section of a translation file; without locale, the translation, its
    // revision and the key are left out.
    virtual void Save(platform::IniFile& ini, bool with_locale) const = 0;
    // Writes the entry's section of an original-strings file.
    virtual void SaveOriginal(platform::IniFile& ini) const = 0;

protected:
    explicit TStored_string(TStored_Strings* collection);
    // Moves the entry in the index from `oldKey` to its present key.
    void Reindex(const std::string& oldKey);
    // The section this entry is saved in: position in four hexadecimal digits and the suffix.
    std::string SectionName() const;
    void MarkModified();

    std::string original_;

private:
    friend class TStored_Strings;
    TStored_Strings* collection_;
    int index_ = -1;
    std::string locale_;
    std::int32_t localeRev_ = 0;
    std::string key_;
    bool validationRequired_ = false;
};

// An English text of the program's code.
class Tin_code_string : public TStored_string {
public:
    explicit Tin_code_string(TStored_Strings* collection);

    const std::string& tag() const { return tag_; }
    void set_tag(std::string value) { tag_ = std::move(value); }
    // Localise may return the translation. Read from any thread.
    bool OkToApply() const { return okToApply_.load(std::memory_order_acquire); }
    void SetOkToApply(bool value) { okToApply_.store(value, std::memory_order_release); }

    std::string StringForSorting() const override { return original_; }
    void SetStringForSorting(std::string_view key) override { set_original(std::string(key)); }
    bool update_locale(bool force) override;
    void AssignTo(TStored_string& dest) const override;
    void Save(platform::IniFile& ini, bool with_locale) const override;
    void SaveOriginal(platform::IniFile& ini) const override;

private:
    std::string tag_;
    std::atomic<bool> okToApply_ { false };
};

// A translatable property value of a component.
class Tin_comp_string : public TStored_string {
public:
    explicit Tin_comp_string(TStored_Strings* collection);

    const std::string& name() const { return name_; }
    void set_name(std::string value);
    const std::string& prop_name() const { return propName_; }
    void set_prop_name(std::string value);
    std::int32_t prop_index() const { return propIndex_; }
    void set_prop_index(std::int32_t value);
    components::Component* source() const { return source_; }
    void set_source(components::Component* component);

    // Only stores the text: the key does not depend on it.
    void set_original(std::string value) override { original_ = std::move(value); }
    // name.prop_name, then ".index" for an index of 0 or more; empty when name is empty.
    std::string StringForSorting() const override;
    // Splits at the last "." (and the one before it when the last part is a number).
    void SetStringForSorting(std::string_view key) override;
    // Writes the translation (or, when it may not be used, the English text) into the bound
    // property; false when not bound or not written.
    bool update_locale(bool force) override;
    // Writes the English text back into the bound property.
    bool restore_original();
    // Writes a text into the bound property; false when the property, line, item or object
    // does not exist or the text does not suit it.
    bool apply_text(std::string_view value);
    // The text form apply_text reads back for an object.
    std::string BuildClassProp(const components::Persistent* object) const;
    void Save(platform::IniFile& ini, bool with_locale) const override;
    void SaveOriginal(platform::IniFile& ini) const override;

private:
    bool ApplyToStrings(components::StringList& list, std::string_view value);
    bool ApplyToObject(components::Persistent& object, std::string_view value);

    std::string name_;
    std::string propName_;
    std::int32_t propIndex_ = -1;
    components::Component* source_ = nullptr; // not owned; cleared when the component goes
};

// The index of one table: 512 buckets of links from a key to an entry (not owned).
class TStored_StringHash {
public:
    static constexpr std::size_t kBuckets = 512;

    explicit TStored_StringHash(std::size_t size = kBuckets);
    virtual ~TStored_StringHash() = default;

    // Adds a link without looking for an equal key: the newest link of a key is found first.
    void Add(std::string key, TStored_string* value);
    // Unlinks the link of `key` that refers to `value`; other entries of that key stay.
    void Remove(std::string_view key, const TStored_string* value);
    // The entry of the newest link with exactly that key, or none.
    TStored_string* ValueOf(std::string_view key) const;
    void Clear();
    // Rotates left by 2 and exclusive-ors each UTF-16 code unit of the key.
    virtual std::uint32_t KeyHash(std::string_view key) const;

private:
    struct TStored_stringHashItem {
        std::string Key;
        TStored_string* Value;
    };
    // Each bucket's chain, oldest first; the head of the chain is the back.
    std::vector<std::vector<TStored_stringHashItem>> buckets_;
};

// A table of entries with its index.
class TStored_Strings {
public:
    explicit TStored_Strings(localisation::TableOwner* owner);
    virtual ~TStored_Strings();
    TStored_Strings(const TStored_Strings&) = delete;
    TStored_Strings& operator=(const TStored_Strings&) = delete;

    localisation::TableOwner* Owner() const { return owner_; }
    std::size_t Count() const { return items_.size(); }
    TStored_string& Items(std::size_t i) const { return *items_[i]; }
    TStored_StringHash& FHash_List() { return hash_; }
    // Entries the last update_locale found usable.
    std::int32_t nb_valid_locales() const { return nbValidLocales_; }

    // Appends a new entry with an empty key.
    TStored_string& Add();
    void Delete(std::size_t index);
    void Clear();

    // Appends an entry under key S without searching first.
    TStored_string& direct_add(std::string_view S);
    TStored_string* Find(std::string_view S) const;
    bool Find(std::string_view S, int& index) const;
    TStored_string& Find_or_add(std::string_view S);
    TStored_string& Find_or_add(std::string_view S, bool& found);
    // The first entry whose English text is S (a scan).
    TStored_string* Find_original(std::string_view S) const;
    // Deletes every obsolete entry; returns how many went.
    int remove_obsolete();
    void Set_obsolete(bool value);
    int update_locale(bool force);
    // Drops every translation (component entries also write their English text back).
    virtual void restore_original();
    void clear_localisation();

    // Writes the count key and every entry's section, in table order.
    void Save(platform::IniFile& ini, bool with_locale) const;
    // Reads the translations of a translation file (For_Edition: missing entries are added).
    virtual void Load(const platform::IniFile& ini, bool For_Edition) { }
    // Writes and reads the entry sections of an original-strings file.
    void Save_original(platform::IniFile& ini) const;
    virtual void Load_original(const platform::IniFile& ini) = 0;

    // "Tin_code_string_count" or "Tin_comp_string_count".
    virtual const char* CountKey() const = 0;
    // "_INCODE" or "_INCOMP".
    virtual const char* SectionSuffix() const = 0;

protected:
    // A new entry of the table's entry class.
    virtual std::unique_ptr<TStored_string> MyItemClass() = 0;
    // How many sections a file's count key announces (0 when missing or negative).
    int SectionCount(const platform::IniFile& ini) const;
    void ResetTranslations();

private:
    friend class TStored_string;
    void Notify(TStored_string& item, localisation::TableAction action);
    void Renumber(std::size_t from);

    localisation::TableOwner* owner_;
    TStored_StringHash hash_;
    std::vector<std::unique_ptr<TStored_string>> items_;
    std::int32_t nbValidLocales_ = 0;
};

class Tin_code_strings : public TStored_Strings {
public:
    using TStored_Strings::TStored_Strings;
    Tin_code_string& Items(std::size_t i) const
    {
        return static_cast<Tin_code_string&>(TStored_Strings::Items(i));
    }
    void restore_original() override;
    void Load(const platform::IniFile& ini, bool For_Edition) override;
    void Load_original(const platform::IniFile& ini) override;
    const char* CountKey() const override { return "Tin_code_string_count"; }
    const char* SectionSuffix() const override { return "_INCODE"; }

protected:
    std::unique_ptr<TStored_string> MyItemClass() override;
};

class Tin_comps_strings : public TStored_Strings {
public:
    using TStored_Strings::TStored_Strings;
    Tin_comp_string& Items(std::size_t i) const
    {
        return static_cast<Tin_comp_string&>(TStored_Strings::Items(i));
    }
    void restore_original() override;
    void Load(const platform::IniFile& ini, bool For_Edition) override;
    void Load_original(const platform::IniFile& ini) override;
    // Whether any entry's component path equals `name` without regard to case.
    bool find_component(std::string_view name) const;
    // Unbinds every entry bound to the component; returns how many.
    int Remove_component_ref(const components::Component* component);
    const char* CountKey() const override { return "Tin_comp_string_count"; }
    const char* SectionSuffix() const override { return "_INCOMP"; }

protected:
    std::unique_ptr<TStored_string> MyItemClass() override;
};
