/*
 * Reads and writes published properties as text, and decides which components a saved-property
 * rule covers. The free functions go from a name or dotted path through Find to a PropInfo, whose
 * getter and setter callbacks do the access; PropValueToText and PropValueFromText hold the
 * conversion for each kind. A Tsaved_prop is one rule: Accept tells whether it fits a component,
 * and its other methods fetch values, lists, counts and search keys without calling Accept
 * themselves. Tsaved_props owns the rules, and each rule points back to it for the shared
 * exclusions, so the collection must outlive any use of Accept.
 */
#include "U_TranslatableProps.h"

#include <charconv>
#include <stdexcept>

#include "Format.h"
#include "StrUtils.h"

using components::Component;
using components::Persistent;
using components::PropInfo;
using components::StringList;
using components::TypeKind;

namespace {

// Folds only A to Z, so the bytes of non-ASCII characters must match exactly and the locale has no
// influence.
bool SameAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Gives a kind its own bit in the mask that AllowedKinds builds; a kind's number must stay below
// 32 for the shift to be defined.
std::uint32_t Bit(TypeKind kind)
{
    return 1u << static_cast<unsigned>(kind);
}

// Accept compares CheckValue only with properties of these kinds, whose value is read as an
// integer through getOrd.
bool IsOrdinalKind(TypeKind k)
{
    return k == TypeKind::Integer || k == TypeKind::Char || k == TypeKind::Enumeration
        || k == TypeKind::Set || k == TypeKind::WChar || k == TypeKind::Int64;
}

// The first code point of UTF-8 text (U+FFFD for a malformed start); 0 for an empty text.
std::int64_t FirstCodePoint(std::string_view text)
{
    const std::u16string u = platform::Utf8ToUtf16(text);
    if (u.empty())
        return 0;
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u[0] >= 0xD800 && u[0] < 0xDC00 && u.size() > 1)
        return 0x10000 + ((u[0] - 0xD800) << 10) + (u[1] - 0xDC00);
    return u[0];
}

std::string CodePointText(std::int64_t code)
{
    std::u16string u;
    // Reverses FirstCodePoint: 0x1F600 less 0x10000 is 0xF600, whose upper bits give D83D and
    // whose low ten bits give DE00. Other codes become one unit made of their low 16 bits.
    if (code >= 0x10000 && code <= 0x10FFFF) {
        u.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
        u.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
        u.push_back(static_cast<char16_t>(code & 0xFFFF));
    }
    return platform::Utf16ToUtf8(u);
}

bool ParseInt64(std::string_view text, std::int64_t& out)
{
    // The trimmed copy must live as long as the pointers into it. Use out only when the result is
    // true: "12a" is refused, yet from_chars has already stored 12.
    const std::string t = platform::Trim(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (first != last && *first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last && first != last;
}

bool ParseFloat(std::string_view text, double& out)
{
    std::string t = platform::Trim(text);
    // A decimal comma is read as a point whatever the locale, so "1,5" is 1.5. A comma is not a
    // thousands separator: "1,234.5" becomes "1.234.5" and is refused because text is left over.
    for (char& c : t) {
        if (c == ',')
            c = '.';
    }
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (first != last && *first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last && first != last;
}

int MemberIndex(const PropInfo& prop, std::string_view name)
{
    // The index found is also the value of an enumeration member or the bit number of a set
    // member, so the order of members matters.
    for (std::size_t i = 0; i < prop.members.size(); ++i) {
        if (SameAscii(prop.members[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

// The bits of the members named in "a,b" or "[a, b]"; throws on a name the set lacks.
std::int64_t SetFromText(const PropInfo& prop, std::string_view text)
{
    std::string t = platform::Trim(text);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        t = platform::Trim(std::string_view(t).substr(1, t.size() - 2));
    std::int64_t bits = 0;
    std::size_t pos = 0;
    // An empty text skips the loop and gives the empty set. After the last name pos becomes size +
    // 1, which ends the loop. For members a, b, c the text "a,c" gives 1 | 4 = 5.
    while (pos <= t.size() && !t.empty()) {
        std::size_t comma = t.find(',', pos);
        if (comma == std::string::npos)
            comma = t.size();
        const int i
            = MemberIndex(prop, platform::Trim(std::string_view(t).substr(pos, comma - pos)));
        // The limit keeps the sign bit of the 64-bit value out of use, as in PropValueToText. The
        // throw is caught in PropValueFromText before setOrd is called, so the property keeps its
        // old value.
        if (i < 0 || i >= 63)
            throw std::invalid_argument("not a member of the set");
        bits |= std::int64_t(1) << i;
        pos = comma + 1;
    }
    return bits;
}

// The object a class-typed property holds, or none.
Persistent* ObjectOf(const PropInfo* prop)
{
    // A null property is accepted, so ObjectOf(Find(...)) can be chained and gives null when any
    // step fails.
    return prop != nullptr && prop->kind == TypeKind::Class && prop->getObj ? prop->getObj()
                                                                            : nullptr;
}

const PropInfo* Find(const Persistent* object, std::string_view name)
{
    return object != nullptr ? object->FindProperty(name) : nullptr;
}

} // namespace

bool components::TextLess::operator()(const std::string& a, const std::string& b) const
{
    // Keys that CompareText ranks as equal count as one key in an ordered container using this
    // type.
    return platform::CompareText(a, b) < 0;
}

std::string ComponentPath(const Component* component)
{
    if (component == nullptr)
        return {};
    std::string path = component->Name();
    // Walks outward through the owners and puts each name in front; owners without a name add
    // nothing.
    for (const Component* owner = component->Owner(); owner != nullptr; owner = owner->Owner()) {
        const Component* host = owner->Owner();
        // A frame hosted by the application or by a "WinControlForm..." component ends the walk.
        // Its class name without the first letter replaces its own name, so Button1 in a frame of
        // class TMain gives "Main.Button1" whatever the instance is called.
        if (dynamic_cast<const components::Frame*>(owner) != nullptr && host != nullptr
            && (dynamic_cast<const components::Application*>(host) != nullptr
                || host->Name().starts_with("WinControlForm"))) {
            const std::string& cls = owner->ClassName();
            // substr(1) on an empty class name would throw, hence the test.
            return (cls.empty() ? cls : cls.substr(1)) + "." + path;
        }
        if (!owner->Name().empty())
            path = owner->Name() + "." + path;
    }
    return path;
}

std::string PropValueToText(const Persistent& object, const PropInfo& prop)
{
    // A property without the getter its kind needs gives an empty text instead of a call to an
    // empty callback.
    switch (prop.kind) {
    case TypeKind::Integer:
    case TypeKind::Int64:
        return prop.getOrd ? std::to_string(prop.getOrd()) : std::string();
    case TypeKind::Char:
    case TypeKind::WChar:
        return prop.getOrd ? CodePointText(prop.getOrd()) : std::string();
    case TypeKind::Enumeration: {
        // The -1 for a missing getter and any value outside the member list both end as an empty
        // text.
        const std::int64_t v = prop.getOrd ? prop.getOrd() : -1;
        return v >= 0 && std::size_t(v) < prop.members.size() ? prop.members[std::size_t(v)]
                                                              : std::string();
    }
    case TypeKind::Float:
        return prop.getFloat ? platform::FloatToStrGeneral(prop.getFloat()) : std::string();
    case TypeKind::Set: {
        const std::int64_t bits = prop.getOrd ? prop.getOrd() : 0;
        std::string out;
        // Joins the names with commas and no brackets, a form SetFromText reads back: bits 5 for
        // members a, b, c give "a,c".
        for (std::size_t i = 0; i < prop.members.size() && i < 63; ++i) {
            if (bits & (std::int64_t(1) << i)) {
                if (!out.empty())
                    out += ',';
                out += prop.members[i];
            }
        }
        return out;
    }
    case TypeKind::Class: {
        // Only string lists have a text here; other objects give an empty one, and their parts are
        // reached through ObjectValue or a dotted path.
        const auto* list = dynamic_cast<const StringList*>(ObjectOf(&prop));
        return list != nullptr ? list->Text() : std::string();
    }
    case TypeKind::Method:
        return prop.typeName;
    case TypeKind::ShortString:
    case TypeKind::LString:
    case TypeKind::WString:
    case TypeKind::UString:
    case TypeKind::Variant:
    case TypeKind::Array:
    case TypeKind::DynArray:
        return prop.getStr ? prop.getStr() : std::string();
    default:
        return {};
    }
}

std::string GetPropText(const Persistent* object, std::string_view name)
{
    const PropInfo* prop = Find(object, name);
    // An empty result can mean an empty value as well as no such property.
    return prop != nullptr ? PropValueToText(*object, *prop) : std::string();
}

bool PropValueFromText(Persistent& object, const PropInfo& prop, std::string_view text)
{
    // Exceptions from the setters and from SetFromText both end as false.
    try {
        switch (prop.kind) {
        case TypeKind::Integer: {
            std::int64_t v;
            // v is read only after a successful parse. For text that is no 32-bit integer the
            // result just tells whether the property can be written.
            if (!ParseInt64(text, v) || v < INT32_MIN || v > INT32_MAX)
                return static_cast<bool>(prop.setOrd); // not an integer: the value stays
            if (!prop.setOrd)
                return false;
            prop.setOrd(v);
            return true;
        }
        case TypeKind::Int64: {
            std::int64_t v;
            if (!prop.setOrd)
                return false;
            // Unreadable text leaves the value alone but still counts as handled; Float below does
            // the same.
            if (ParseInt64(text, v))
                prop.setOrd(v);
            return true;
        }
        case TypeKind::Char:
        case TypeKind::WChar:
            if (text.empty() || !prop.setOrd)
                return false;
            // Only the first character counts: "AB" sets A.
            prop.setOrd(FirstCodePoint(text));
            return true;
        case TypeKind::Enumeration: {
            // Accepts member names in any ASCII case, not their numbers.
            const int i = MemberIndex(prop, text);
            if (i < 0 || !prop.setOrd)
                return false;
            prop.setOrd(i);
            return true;
        }
        case TypeKind::Float: {
            double v;
            if (!prop.setFloat)
                return false;
            if (ParseFloat(text, v))
                prop.setFloat(v);
            return true;
        }
        case TypeKind::Set:
            if (!prop.setOrd)
                return false;
            prop.setOrd(SetFromText(prop, text));
            return true;
        case TypeKind::Class: {
            auto* list = dynamic_cast<StringList*>(ObjectOf(&prop));
            if (list == nullptr)
                return false;
            // Replaces the content and keeps the list object, so other pointers to it stay valid.
            list->SetText(text);
            return true;
        }
        case TypeKind::ShortString:
        case TypeKind::LString:
        case TypeKind::WString:
        case TypeKind::UString:
        case TypeKind::Variant:
        case TypeKind::Array:
        case TypeKind::DynArray:
            if (!prop.setStr)
                return false;
            prop.setStr(std::string(text));
            return true;
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

bool SetPropText(Persistent* object, std::string_view name, std::string_view text)
{
    const PropInfo* prop = Find(object, name);
    if (prop == nullptr)
        return false;
    // The outcome is dropped on purpose of the contract: true means that the property exists, not
    // that the text was accepted.
    PropValueFromText(*object, *prop, text);
    return true;
}

bool IsPublishedPropPath(const Persistent* object, std::string_view path)
{
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos)
        return Find(object, path) != nullptr;
    // Follows one step and recurses on the rest. For "Font.Size" the property Font must be
    // class-typed and hold an object, and Size must be published by that object.
    const Persistent* inner = ObjectOf(Find(object, path.substr(0, dot)));
    return inner != nullptr && IsPublishedPropPath(inner, path.substr(dot + 1));
}

std::string GetPropPathText(const Persistent* object, std::string_view path)
{
    const std::size_t dot = path.find('.');
    if (dot != std::string_view::npos) {
        const Persistent* inner = ObjectOf(Find(object, path.substr(0, dot)));
        return inner != nullptr ? GetPropPathText(inner, path.substr(dot + 1)) : std::string();
    }
    // A string list answers "text" itself, in any ASCII case, before its published properties are
    // searched.
    if (const auto* list = dynamic_cast<const StringList*>(object); list && SameAscii(path, "text"))
        return list->Text();
    return GetPropText(object, path);
}

bool SetPropPathText(Persistent* object, std::string_view path, std::string_view text)
{
    const std::size_t dot = path.find('.');
    if (dot != std::string_view::npos) {
        Persistent* inner = ObjectOf(Find(object, path.substr(0, dot)));
        return inner != nullptr && SetPropPathText(inner, path.substr(dot + 1), text);
    }
    // Mirrors GetPropPathText, so a path that reads a list's text also writes it.
    if (auto* list = dynamic_cast<StringList*>(object); list && SameAscii(path, "text")) {
        list->SetText(text);
        return true;
    }
    return SetPropText(object, path, text);
}

std::vector<std::string> PublishedNameValues(const Persistent& object)
{
    std::vector<std::string> out;
    for (const PropInfo& p : object.Properties())
        out.push_back(p.name + "=" + PropValueToText(object, p));
    return out;
}

Tsaved_prop::Tsaved_prop(Tsaved_props* collection)
    : collection_(collection)
{
}

Tsaved_prop::~Tsaved_prop() = default;

void Tsaved_prop::AssignTo(Tsaved_prop& dest) const
{
    // dest keeps its own collection_, so a copy is tested against the exclusions of the collection
    // it belongs to.
    dest.name = name;
    dest.kind = kind;
    dest.components = components;
    dest.components_excluded = components_excluded;
    dest.CheckName = CheckName;
    dest.CheckValue = CheckValue;
}

std::uint32_t Tsaved_prop::AllowedKinds() const
{
    switch (kind) {
    case PROP_ORDINAL:
        return Bit(TypeKind::Integer) | Bit(TypeKind::Enumeration) | Bit(TypeKind::Int64);
    case PROP_FLOAT:
        return Bit(TypeKind::Float);
    case PROP_TEXT:
        return Bit(TypeKind::Char) | Bit(TypeKind::ShortString) | Bit(TypeKind::WChar)
            | Bit(TypeKind::LString) | Bit(TypeKind::WString) | Bit(TypeKind::Variant)
            | Bit(TypeKind::UString);
    case PROP_SET:
        return Bit(TypeKind::Set);
    // Strings, font, collection and class rules all need a class-typed property; Accept then
    // checks the type of the object it holds.
    default:
        return Bit(TypeKind::Class);
    }
}

bool Tsaved_prop::Accept(const Component* component) const
{
    // A component without a name is refused, since its path could not tell it from its siblings.
    if (component == nullptr || component->Name().empty())
        return false;
    const std::string path = ComponentPath(component);
    // This exclusion applies to every rule of the collection, unlike the rule's own set below.
    if (collection_ != nullptr && collection_->excluded.count(path) != 0)
        return false;
    // With components_excluded the set lists what to refuse, otherwise what to accept. An empty
    // set therefore accepts every path in the first case and none in the second.
    if ((components.count(path) != 0) == components_excluded)
        return false;
    const PropInfo* prop = component->FindProperty(name);
    if (prop == nullptr || (AllowedKinds() & Bit(prop->kind)) == 0)
        return false;
    if (!CheckName.empty()) {
        // A component that lacks the check property passes. One that has it must hold exactly
        // CheckValue in an ordinal property, so the default Hint rule needs ShowHint to be 1.
        if (const PropInfo* check = component->FindProperty(CheckName)) {
            if (!IsOrdinalKind(check->kind) || !check->getOrd || check->getOrd() != CheckValue)
                return false;
        }
    }
    const Persistent* object = ObjectOf(prop);
    // A dynamic_cast of null is null, so a property holding no object is refused by the three cast
    // tests.
    switch (kind) {
    case PROP_STRINGS:
    case PROP_STRINGS_ASSTRING:
        return dynamic_cast<const StringList*>(object) != nullptr;
    case PROP_FONT:
        return dynamic_cast<const components::Font*>(object) != nullptr;
    case PROP_COLLECTION:
        return dynamic_cast<const components::Collection*>(object) != nullptr;
    case PROP_CLASS:
        if (object == nullptr)
            return false;
        if (SubPropNames.empty())
            return !object->Properties().empty();
        // One published sub-property is enough; the others may be missing.
        for (const std::string& sub : SubPropNames) {
            if (IsPublishedPropPath(object, sub))
                return true;
        }
        return false;
    default:
        return true;
    }
}

components::Collection* Tsaved_prop::get_collection(const Component* component) const
{
    // Gives null for a rule of another kind, and also when the property holds no collection.
    if (kind != PROP_COLLECTION)
        return nullptr;
    return dynamic_cast<components::Collection*>(ObjectOf(Find(component, name)));
}

StringList* Tsaved_prop::Get_original_list(const Component* component)
{
    if (kind != PROP_STRINGS)
        return nullptr;
    Persistent* object = ObjectOf(Find(component, name));
    if (object == nullptr)
        return nullptr;
    // Returns the component's own list, so changes made through the pointer reach the component.
    if (auto* list = dynamic_cast<StringList*>(object))
        return list;
    if (object->Properties().empty())
        return nullptr;
    // For other objects the lines go into one list that this rule owns and reuses. The next such
    // call overwrites it, so callers must neither delete it nor keep it across calls.
    if (!cached_)
        cached_ = std::make_unique<StringList>();
    cached_->Clear();
    for (std::string& line : PublishedNameValues(*object))
        cached_->Add(std::move(line));
    return cached_.get();
}

std::string Tsaved_prop::Get_original_SearchName(const Component* component, int index) const
{
    std::string key = ComponentPath(component) + "." + name;
    // A negative index means the whole property: "Main.List1.Items" without one,
    // "Main.List1.Items.3" for index 3.
    if (index >= 0)
        key += "." + std::to_string(index);
    return key;
}

std::string Tsaved_prop::ObjectValue(const Persistent& object) const
{
    std::string out;
    // With SubPropNames, empty values are left out and the order of that container is used.
    // Without them, each published property is written even when empty, as in "Size=9|Color=".
    if (!SubPropNames.empty()) {
        for (const std::string& sub : SubPropNames) {
            const std::string value = GetPropPathText(&object, sub);
            if (!value.empty())
                out += sub + "=" + value + "|";
        }
    } else {
        for (const std::string& piece : PublishedNameValues(object))
            out += piece + "|";
    }
    // Removes the last separator; pop_back on an empty string would be undefined.
    if (!out.empty())
        out.pop_back();
    return out;
}

std::string Tsaved_prop::Get_original_value(const Component* component) const
{
    const PropInfo* prop = Find(component, name);
    if (prop == nullptr)
        return {};
    if (prop->kind != TypeKind::Class)
        return PropValueToText(*component, *prop);
    const Persistent* object = ObjectOf(prop);
    if (object == nullptr)
        return {};
    // A list gives its plain text; other objects are written as name=value pieces by ObjectValue.
    if (const auto* list = dynamic_cast<const StringList*>(object))
        return list->Text();
    return ObjectValue(*object);
}

std::string Tsaved_prop::Get_collection_Item_value(
    const components::Collection* collection, int index) const
{
    // The negative test must precede the cast, which would turn -1 into a huge index.
    if (collection == nullptr || index < 0 || std::size_t(index) >= collection->Count())
        return {};
    return ObjectValue(collection->Item(std::size_t(index)));
}

int Tsaved_prop::Get_Original_count(const Component* component) const
{
    const PropInfo* prop = Find(component, name);
    if (prop == nullptr)
        return 0;
    // A simple value counts as one. A list counts its lines and other objects their published
    // properties, which matches the number of lines Get_original_list returns for them.
    if (prop->kind != TypeKind::Class)
        return 1;
    const Persistent* object = ObjectOf(prop);
    if (object == nullptr)
        return 0;
    if (const auto* list = dynamic_cast<const StringList*>(object))
        return static_cast<int>(list->Count());
    return static_cast<int>(object->Properties().size());
}

Tsaved_prop& Tsaved_props::Add()
{
    // Each rule is allocated on its own, so the returned reference stays valid when items_ grows.
    items_.push_back(std::make_unique<Tsaved_prop>(this));
    return *items_.back();
}

void Tsaved_props::SetDefaultProps()
{
    struct Row {
        const char* name;
        TPropKind kind;
        const char* checkName;
        std::int32_t checkValue;
    };
    // An empty check name means no condition. The hint rows apply when ShowHint is 1, the font row
    // when ParentFont is 0.
    static const Row kRows[] = {
        { "Caption", PROP_TEXT, "", 0 },
        { "EmptyText", PROP_TEXT, "", 0 },
        { "Text", PROP_TEXT, "", 0 },
        { "HTMLText", PROP_STRINGS_ASSTRING, "", 0 },
        { "Hint", PROP_TEXT, "ShowHint", 1 },
        { "HTMLHint", PROP_TEXT, "ShowHint", 1 },
        { "Items", PROP_STRINGS, "", 0 },
        { "Strings", PROP_STRINGS, "", 0 },
        { "Lines", PROP_STRINGS, "", 0 },
        { "Font", PROP_FONT, "ParentFont", 0 },
    };
    // Clearing first keeps a second call from adding the rows twice; rules added before are
    // dropped.
    Clear();
    for (const Row& r : kRows) {
        Tsaved_prop& p = Add();
        p.name = r.name;
        p.kind = r.kind;
        p.CheckName = r.checkName;
        p.CheckValue = r.checkValue;
    }
}
