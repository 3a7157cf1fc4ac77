// Translatable properties of components: how a component is named by its dotted path, how a
// published property is read as text and written from text, and the list of properties the
// localiser collects from each component, with the rules that decide which qualify.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Component.h"

namespace components {

// Orders names as the settings lists do: by upper-cased text.
struct TextLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
// A sorted name list compared without regard to case; adding a name twice keeps one.
using SortedNames = std::set<std::string, TextLess>;

} // namespace components

// What kind of value a collected property holds.
enum TPropKind {
    PROP_ORDINAL,
    PROP_FLOAT,
    PROP_TEXT,
    PROP_STRINGS,
    PROP_STRINGS_ASSTRING,
    PROP_FONT,
    PROP_CLASS,
    PROP_COLLECTION,
    PROP_SET,
};

// The component's dotted path ("FrmMain.xi_open"); a frame created at run time is named by its
// class without the leading letter ("KivoWA_Album.lb_title"). Empty for none.
std::string ComponentPath(const components::Component* component);

// The property's value as text; never fails (unreadable kinds give an empty text).
std::string PropValueToText(const components::Persistent& object, const components::PropInfo& prop);
// The named property's value as text; empty when the object or the property does not exist.
std::string GetPropText(const components::Persistent* object, std::string_view name);
// Sets the property from text; false when the text does not suit the property or the setter
// refuses it. An integer or number property given a text that is no number keeps its value
// and reports true.
bool PropValueFromText(
    components::Persistent& object, const components::PropInfo& prop, std::string_view text);
// True exactly when the property exists; the write itself is attempted but not reported.
bool SetPropText(components::Persistent* object, std::string_view name, std::string_view text);

// Dotted property paths: "Font.Name" descends through the object held by "Font".
bool IsPublishedPropPath(const components::Persistent* object, std::string_view path);
std::string GetPropPathText(const components::Persistent* object, std::string_view path);
bool SetPropPathText(components::Persistent* object, std::string_view path, std::string_view text);

// Every published property of an object as "Name=Value", in property-list order.
std::vector<std::string> PublishedNameValues(const components::Persistent& object);

class Tsaved_props;

// One property to collect from components, and which components it is collected from.
class Tsaved_prop {
public:
    explicit Tsaved_prop(Tsaved_props* collection = nullptr);
    ~Tsaved_prop();

    std::string name;
    TPropKind kind = PROP_TEXT;
    components::SortedNames components;
    bool components_excluded = true; // true: `components` are refused; false: only they count
    std::string CheckName; // an ordinal property of the component that gates the collection
    std::int32_t CheckValue = 0;
    components::SortedNames SubPropNames; // class-typed properties: sub-paths to collect

    Tsaved_props* Collection() const { return collection_; }
    // Copies name, kind, components, components_excluded, CheckName and CheckValue.
    void AssignTo(Tsaved_prop& dest) const;
    // The property kinds this row admits, as bits (1 << TypeKind).
    std::uint32_t AllowedKinds() const;
    // Whether this property of the component is collected.
    bool Accept(const components::Component* component) const;
    // The collection held by the property (PROP_COLLECTION only), else none.
    components::Collection* get_collection(const components::Component* component) const;
    // PROP_STRINGS only: the string list held by the property; for another object, a list of
    // its published properties as "Name=Value" lines kept by this row (none when it has none).
    components::StringList* Get_original_list(const components::Component* component);
    // The catalogue key: component path, ".", name and, for index 0 or more, "." and index.
    std::string Get_original_SearchName(const components::Component* component, int index) const;
    // The property's value as collected: plain text, a list's whole text, or an object's
    // properties as "Name=Value" pieces joined by "|".
    std::string Get_original_value(const components::Component* component) const;
    // The collected value of item `index` of a collection; empty when there is no such item.
    std::string Get_collection_Item_value(
        const components::Collection* collection, int index) const;
    // 0 when the property is not published; 1 when it holds no object; a list's line count;
    // else the number of published properties of the object.
    int Get_Original_count(const components::Component* component) const;

private:
    std::string ObjectValue(const components::Persistent& object) const;

    Tsaved_props* collection_;
    std::unique_ptr<components::StringList> cached_; // made on first need
};

// The list of properties the localiser collects, and the component paths it never collects.
class Tsaved_props {
public:
    std::size_t Count() const { return items_.size(); }
    Tsaved_prop& Items(std::size_t i) const { return *items_[i]; }
    Tsaved_prop& Add();
    void Clear() { items_.clear(); }
    // Empties the list and adds the default rows (captions, texts, hints, string lists, font).
    void SetDefaultProps();

    components::SortedNames excluded;

private:
    std::vector<std::unique_ptr<Tsaved_prop>> items_;
};
