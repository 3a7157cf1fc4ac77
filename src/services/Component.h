// The program's component model: objects with a class name and a table of named, typed
// properties listed in declaration order (a base class's first), and components that also have
// a name, an owner and the components they own. The localiser names components by path and
// reads and writes their properties as text through this table; windows and widgets take part
// by deriving from these classes and declaring their properties under the names the translation
// files use ("Caption", "Hint", "Items", "Font").
// Plain C++: nothing here knows the widget toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace components {

class Persistent;

// How a property's value is held, which decides how it is read and written as text.
enum class TypeKind {
    Unknown,
    Integer, // 32-bit, or narrower when the setter limits it
    Char,
    Enumeration,
    Float,
    ShortString,
    Set,
    Class,
    Method,
    WChar,
    LString,
    WString,
    Variant,
    Array,
    Record,
    Interface,
    Int64,
    DynArray,
    UString,
};

// One published property. Which accessors are set depends on the kind:
//   Integer, Int64, Char, WChar, Enumeration (member index), Set (bit mask): getOrd / setOrd
//   Float: getFloat / setFloat
//   string kinds, Variant, Array, DynArray: getStr / setStr
//   Class: getObj
//   Method: typeName only
// A setter may throw to refuse a value; a missing setter makes the property read-only.
struct PropInfo {
    std::string name;
    TypeKind kind = TypeKind::Unknown;
    std::vector<std::string> members; // Enumeration and Set: member names by ordinal
    std::string typeName; // Method: the event type's name
    std::function<std::int64_t()> getOrd;
    std::function<void(std::int64_t)> setOrd;
    std::function<double()> getFloat;
    std::function<void(double)> setFloat;
    std::function<std::string()> getStr;
    std::function<void(const std::string&)> setStr;
    std::function<Persistent*()> getObj;
};

// An object with published properties. Not copyable: the property accessors refer to it.
class Persistent {
public:
    virtual ~Persistent() = default;
    Persistent(const Persistent&) = delete;
    Persistent& operator=(const Persistent&) = delete;

    // The class name ("TFont", "TKivoWA_Album"); a frame made at run time is named by it.
    const std::string& ClassName() const { return className_; }
    // Published properties in declaration order, those of base classes first.
    const std::vector<PropInfo>& Properties() const { return props_; }
    // The property of that name (compared without regard to case), or none.
    const PropInfo* FindProperty(std::string_view name) const;

protected:
    explicit Persistent(std::string className)
        : className_(std::move(className))
    {
    }
    // A derived class names itself in its constructor, after its base did.
    void SetClassName(std::string className) { className_ = std::move(className); }

    PropInfo& AddProperty(PropInfo info);
    PropInfo& AddInteger(
        std::string name, std::function<std::int64_t()> get, std::function<void(std::int64_t)> set);
    PropInfo& AddInt64(
        std::string name, std::function<std::int64_t()> get, std::function<void(std::int64_t)> set);
    PropInfo& AddBoolean(std::string name, bool* field);
    PropInfo& AddEnumeration(std::string name, std::vector<std::string> members,
        std::function<std::int64_t()> get, std::function<void(std::int64_t)> set);
    PropInfo& AddSet(std::string name, std::vector<std::string> members,
        std::function<std::int64_t()> get, std::function<void(std::int64_t)> set);
    PropInfo& AddString(std::string name, std::string* field);
    PropInfo& AddObject(std::string name, std::function<Persistent*()> get);

private:
    std::string className_;
    std::vector<PropInfo> props_;
};

// A text list with one tag per line (the tag of a line is a number the owner of the list
// gives it, such as a marker for the localiser). Its text joins the lines with line feeds.
class StringList : public Persistent {
public:
    StringList();
    std::size_t Count() const { return lines_.size(); }
    const std::string& operator[](std::size_t i) const { return lines_[i].text; }
    std::intptr_t Tag(std::size_t i) const { return lines_[i].tag; }
    void Set(std::size_t i, std::string text)
    {
        lines_[i].text = std::move(text);
        Changed();
    }
    void SetTag(std::size_t i, std::intptr_t tag) { lines_[i].tag = tag; }
    void Add(std::string text, std::intptr_t tag = 0)
    {
        lines_.push_back({ std::move(text), tag });
        Changed();
    }
    void Clear()
    {
        lines_.clear();
        Changed();
    }
    // The lines joined by "\n".
    std::string Text() const;
    // Replaces every line: the text is split at CR LF, CR or LF; a final line break adds no
    // empty line.
    void SetText(std::string_view text);

    // Told after the lines changed (a list that stands for a widget's lines writes them back).
    std::function<void()> OnChange;

private:
    struct Line {
        std::string text;
        std::intptr_t tag = 0;
    };
    void Changed()
    {
        if (OnChange && !changing_)
            OnChange();
    }
    std::vector<Line> lines_;
    bool changing_ = false; // set while SetText rebuilds the list: it tells once, at its end
};

// A font as windows describe it. Size and Height are two views of one value at 96 pixels per
// inch: Height is negative for a character height in pixels, Size is in points.
class Font : public Persistent {
public:
    static constexpr int kPixelsPerInch = 96;
    enum Pitch { fpDefault, fpVariable, fpFixed };
    enum Style { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

    Font();
    int charset = 1;
    std::int32_t color = -16777208; // the system's window text colour
    int height = -11;
    std::string name = "Tahoma";
    int orientation = 0;
    Pitch pitch = fpDefault;
    int style = 0; // Style bits

    int Size() const;
    void SetSize(int points);

    // Told after a property was written (a font that stands for a widget's font applies it).
    std::function<void()> OnChange;

private:
    void Changed()
    {
        if (OnChange)
            OnChange();
    }
};

class CollectionItem : public Persistent {
public:
    using Persistent::Persistent;
};

// An ordered list of items with published properties of their own.
class Collection : public Persistent {
public:
    Collection();
    std::size_t Count() const { return items_.size(); }
    CollectionItem& Item(std::size_t i) const { return *items_[i]; }
    CollectionItem& Add(std::unique_ptr<CollectionItem> item);

private:
    std::vector<std::unique_ptr<CollectionItem>> items_;
};

enum class Operation { opInsert, opRemove };

// A named object in an ownership tree. A component owns the components inserted into it and
// destroys them with itself, last inserted first. Components that asked to be told are told
// when it is destroyed.
class Component : public Persistent {
public:
    explicit Component(std::string name = {}, std::string className = "TComponent");
    ~Component() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Component* Owner() const { return owner_; }
    std::size_t ComponentCount() const { return owned_.size(); }
    Component* Components(std::size_t i) const { return owned_[i].get(); }

    // Takes ownership of `component` and returns it.
    template <class T> T* Insert(std::unique_ptr<T> component)
    {
        T* raw = component.get();
        InsertComponent(std::unique_ptr<Component>(std::move(component)));
        return raw;
    }
    // Constructs a component owned by this one.
    template <class T, class... Args> T* Add(Args&&... args)
    {
        return Insert(std::make_unique<T>(std::forward<Args>(args)...));
    }
    // Gives up ownership of an owned component; empty when it is not owned here.
    std::unique_ptr<Component> Remove(Component* component);

    // `watcher` is told (Notification with opRemove) when this component is destroyed; by then
    // only its name and its place in the tree remain to be looked at.
    void FreeNotification(Component* watcher);
    void RemoveFreeNotification(Component* watcher);

protected:
    // Told of owned components inserted and removed, and of watched components destroyed.
    virtual void Notification(Component* component, Operation operation) { }

private:
    void InsertComponent(std::unique_ptr<Component> component);
    void Unwatch(Component* other);

    std::string name_;
    std::int64_t tag_ = 0;
    Component* owner_ = nullptr;
    std::vector<std::unique_ptr<Component>> owned_;
    // Components to tell of this one's destruction, and those this one watches: both sides are
    // kept so that whichever goes first leaves no dangling pointer in the other.
    std::vector<Component*> watchers_;
    std::vector<Component*> watched_;
};

// The application object: owns the program's windows.
class Application : public Component {
public:
    Application()
        : Component({}, "TApplication")
    {
    }
};

// A reusable panel of controls, placed on a window in its definition or created at run time.
class Frame : public Component {
public:
    Frame(std::string name, std::string className)
        : Component(std::move(name), std::move(className))
    {
    }
};

// A combo box: a list of items and an edit text.
class ComboBox : public Component {
public:
    enum ComboStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

    explicit ComboBox(std::string name, std::string className = "TComboBox");
    StringList items;
    std::string text;
    int itemIndex = -1;
    ComboStyle style = csDropDown;
};

} // namespace components
