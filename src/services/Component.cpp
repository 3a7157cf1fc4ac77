/*
 * Gives objects a table of named properties that can be read and written without knowing their
 * class, and builds fonts, string lists, collections and components on it. Constructors register
 * each property with closures that capture `this` or a field's address, so the entries are valid
 * only for the object at the place where it was built. Components also form an ownership tree
 * through owned_ and owner_, and a separate web of watchers through watchers_ and watched_. Those
 * two lists mirror each other: a link is made and broken on both sides, so that neither end keeps
 * a pointer to a destroyed component.
 */
#include "Component.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace components {

namespace {

// Folds only A to Z, independent of the locale: "Tag" matches "TAG", while bytes outside ASCII
// must be identical.
bool SameAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Delphi's MulDiv: a * b / c rounded to the nearest, halves away from zero.
int MulDiv(int a, int b, int c)
{
    // The product is formed in double, so it cannot overflow an int. 5 * 1 / 2 gives 3 and -5 * 1
    // / 2 gives -3. `c` must not be zero.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// Leaves the accessors empty; the caller fills in the pair that fits the kind.
PropInfo MakeProp(std::string name, TypeKind kind, std::vector<std::string> members = {})
{
    PropInfo p;
    p.name = std::move(name);
    p.kind = kind;
    p.members = std::move(members);
    return p;
}

} // namespace

const PropInfo* Persistent::FindProperty(std::string_view name) const
{
    // Searches in the order of registration, so the first of two equal names wins. The pointer
    // refers to the entry in props_, not to a copy.
    for (const PropInfo& p : props_) {
        if (SameAscii(p.name, name))
            return &p;
    }
    return nullptr;
}

PropInfo& Persistent::AddProperty(PropInfo info)
{
    props_.push_back(std::move(info));
    return props_.back();
}

PropInfo& Persistent::AddInteger(
    std::string name, std::function<std::int64_t()> get, std::function<void(std::int64_t)> set)
{
    PropInfo p = MakeProp(std::move(name), TypeKind::Integer);
    p.getOrd = std::move(get);
    p.setOrd = std::move(set);
    return AddProperty(std::move(p));
}

PropInfo& Persistent::AddInt64(
    std::string name, std::function<std::int64_t()> get, std::function<void(std::int64_t)> set)
{
    // Registers an integer and then changes the kind through the returned reference; the accessors
    // carry 64 bits in either case.
    PropInfo& p = AddInteger(std::move(name), std::move(get), std::move(set));
    p.kind = TypeKind::Int64;
    return p;
}

PropInfo& Persistent::AddBoolean(std::string name, bool* field)
{
    // A boolean is an enumeration whose ordinals 0 and 1 are "False" and "True". Writing any other
    // nonzero number also sets the field to true.
    return AddEnumeration(
        std::move(name), { "False", "True" }, [field] { return *field ? 1 : 0; },
        [field](std::int64_t v) { *field = v != 0; });
}

PropInfo& Persistent::AddEnumeration(std::string name, std::vector<std::string> members,
    std::function<std::int64_t()> get, std::function<void(std::int64_t)> set)
{
    PropInfo p = MakeProp(std::move(name), TypeKind::Enumeration, std::move(members));
    p.getOrd = std::move(get);
    p.setOrd = std::move(set);
    return AddProperty(std::move(p));
}

PropInfo& Persistent::AddSet(std::string name, std::vector<std::string> members,
    std::function<std::int64_t()> get, std::function<void(std::int64_t)> set)
{
    // Shares the ordinal accessors of an enumeration, but the number is a bit mask instead of an
    // index: Font's four Style names go with the four bits kept by 0xF.
    PropInfo& p
        = AddEnumeration(std::move(name), std::move(members), std::move(get), std::move(set));
    p.kind = TypeKind::Set;
    return p;
}

PropInfo& Persistent::AddString(std::string name, std::string* field)
{
    PropInfo p = MakeProp(std::move(name), TypeKind::UString);
    p.getStr = [field] { return *field; };
    p.setStr = [field](const std::string& v) { *field = v; };
    return AddProperty(std::move(p));
}

PropInfo& Persistent::AddObject(std::string name, std::function<Persistent*()> get)
{
    // No setter is registered: the object is reached through the getter and changed by way of its
    // own properties.
    PropInfo p = MakeProp(std::move(name), TypeKind::Class);
    p.getObj = std::move(get);
    return AddProperty(std::move(p));
}

StringList::StringList()
    : Persistent("TStringList")
{
}

std::string StringList::Text() const
{
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // Breaks go between lines, not after the last: "a" and "b" give "a\nb".
        if (i > 0)
            out += '\n';
        out += lines_[i].text;
    }
    return out;
}

void StringList::SetText(std::string_view text)
{
    // changing_ is raised around the clearing and adding, and lowered before the single Changed()
    // at the end, which therefore does not find it set.
    changing_ = true;
    lines_.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        Add(std::string(text.substr(pos, end - pos)));
        // Steps over one break, written as CR, LF or CR LF. "a\r\n\r\nb" gives "a", "" and "b",
        // because the second pair starts a new round with nothing before it. A break at the very
        // end adds no empty line: "a\n" is just "a".
        pos = end;
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    changing_ = false;
    Changed();
}

Font::Font()
    : Persistent("TFont")
{
    AddInteger(
        "Charset", [this] { return charset; },
        [this](std::int64_t v) {
            // Keeps the low byte: 257 is stored as 1.
            charset = static_cast<int>(v & 0xFF);
            Changed();
        });
    AddInteger(
        "Color", [this] { return color; },
        [this](std::int64_t v) {
            color = static_cast<std::int32_t>(v);
            Changed();
        });
    AddInteger(
        "Height", [this] { return height; },
        [this](std::int64_t v) {
            height = static_cast<int>(v);
            Changed();
        });
    // Built by hand because AddString's setter only assigns the field, and a new font name must
    // also call Changed().
    PropInfo nameProp;
    nameProp.name = "Name";
    nameProp.kind = TypeKind::UString;
    nameProp.getStr = [this] { return name; };
    nameProp.setStr = [this](const std::string& v) {
        name = v;
        Changed();
    };
    AddProperty(std::move(nameProp));
    AddInteger(
        "Orientation", [this] { return orientation; },
        [this](std::int64_t v) {
            orientation = static_cast<int>(v);
            Changed();
        });
    AddEnumeration(
        "Pitch", { "fpDefault", "fpVariable", "fpFixed" }, [this] { return pitch; },
        [this](std::int64_t v) {
            // The ordinal is cast straight to Pitch, so the names above have to stay in the order
            // of its values.
            pitch = static_cast<Pitch>(v);
            Changed();
        });
    AddInteger(
        "Size", [this] { return Size(); },
        [this](std::int64_t v) {
            // Size has no field of its own: writing it replaces the height, and reading it
            // computes the points from the height.
            SetSize(int(v));
            Changed();
        });
    AddSet(
        "Style", { "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut" }, [this] { return style; },
        [this](std::int64_t v) {
            style = static_cast<int>(v & 0xF);
            Changed();
        });
}

int Font::Size() const
{
    // A negative height gives a positive size. At 96 pixels per inch a height of -16 is 12 points,
    // and SetSize(12) leads back to -16. Rounding can shift other heights: -10 reads as 7.5,
    // rounded to 8, and SetSize(8) stores -11.
    return -MulDiv(height, 72, kPixelsPerInch);
}

void Font::SetSize(int points)
{
    height = -MulDiv(points, kPixelsPerInch, 72);
}

Collection::Collection()
    : Persistent("TCollection")
{
}

CollectionItem& Collection::Add(std::unique_ptr<CollectionItem> item)
{
    // Takes over the item, which must not be null since a reference to it is returned. The item
    // stays at its address when items_ grows, because the list holds only pointers.
    items_.push_back(std::move(item));
    return *items_.back();
}

Component::Component(std::string name, std::string className)
    : Persistent(std::move(className))
    , name_(std::move(name))
{
    // Both accessors are set through `n` before the next property is registered, so it does not
    // matter whether props_ moves its entries as it grows.
    PropInfo& n = AddProperty(MakeProp("Name", TypeKind::UString));
    n.getStr = [this] { return name_; };
    n.setStr = [this](const std::string& v) { name_ = v; };
    AddInteger(
        "Tag", [this] { return tag_; }, [this](std::int64_t v) { tag_ = v; });
}

Component::~Component()
{
    // Watchers are told first, while the name and the owned components are still there. The
    // derived parts are already gone: a watcher uses the pointer only to recognise it.
    for (Component* w : std::vector<Component*>(watchers_)) {
        // The link is dropped before the call, so the watcher's own list no longer holds this
        // pointer when it reacts. The loop runs over a copy because a reaction may change
        // watchers_, for example through RemoveFreeNotification.
        w->Unwatch(this);
        w->Notification(this, Operation::opRemove);
    }
    // The other direction: components that this one watches must forget it, or their destructors
    // would later notify a destroyed watcher.
    for (Component* w : watched_)
        w->watchers_.erase(
            std::remove(w->watchers_.begin(), w->watchers_.end(), this), w->watchers_.end());
    // Children go last to first, each taken out of owned_ and cut from its owner before it is
    // destroyed. The watcher links to this component are already gone, so a dying child does not
    // notify its half-destroyed owner.
    while (!owned_.empty()) {
        std::unique_ptr<Component> last = std::move(owned_.back());
        owned_.pop_back();
        last->owner_ = nullptr;
        last.reset();
    }
}

void Component::InsertComponent(std::unique_ptr<Component> component)
{
    if (!component)
        return;
    std::unique_ptr<Component> owned = std::move(component);
    owned->owner_ = this;
    Component* raw = owned.get();
    owned_.push_back(std::move(owned));
    // Sent once the component is in owned_ with its owner set, so the handler finds it in place.
    Notification(raw, Operation::opInsert);
}

std::unique_ptr<Component> Component::Remove(Component* component)
{
    for (auto it = owned_.begin(); it != owned_.end(); ++it) {
        if (it->get() != component)
            continue;
        std::unique_ptr<Component> out = std::move(*it);
        owned_.erase(it);
        out->owner_ = nullptr;
        // Sent after the component has left owned_ but while `out` still keeps it alive. Ownership
        // passes to the caller, so ignoring the result destroys the component. One that is not
        // directly owned gives nullptr and no notification.
        Notification(out.get(), Operation::opRemove);
        return out;
    }
    return nullptr;
}

void Component::FreeNotification(Component* watcher)
{
    // Repeated requests are ignored, so a watcher is listed once and told once. Watching oneself
    // is refused, as the destructor would otherwise notify the object being destroyed.
    if (watcher == nullptr || watcher == this
        || std::find(watchers_.begin(), watchers_.end(), watcher) != watchers_.end())
        return;
    watchers_.push_back(watcher);
    watcher->watched_.push_back(this);
}

void Component::RemoveFreeNotification(Component* watcher)
{
    const auto it = std::find(watchers_.begin(), watchers_.end(), watcher);
    if (it == watchers_.end())
        return;
    watchers_.erase(it);
    watcher->Unwatch(this);
}

// Clears only the watcher's half of the link; callers deal with watchers_ themselves.
void Component::Unwatch(Component* other)
{
    watched_.erase(std::remove(watched_.begin(), watched_.end(), other), watched_.end());
}

ComboBox::ComboBox(std::string name, std::string className)
    : Component(std::move(name), std::move(className))
{
    AddObject("Items", [this] { return &items; });
    AddString("Text", &text);
    // Setting ItemIndex stores the number and leaves Text alone; neither property updates the
    // other here.
    AddInteger(
        "ItemIndex", [this] { return itemIndex; },
        [this](std::int64_t v) { itemIndex = static_cast<int>(v); });
    AddEnumeration(
        "Style",
        { "csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable" },
        [this] { return style; }, [this](std::int64_t v) { style = static_cast<ComboStyle>(v); });
}

} // namespace components
