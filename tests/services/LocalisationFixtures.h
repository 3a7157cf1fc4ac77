// Small components with the published properties of the program's windows and controls, for
// the localisation tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Component.h"
#include "U_StoredStrings.h"

namespace fixtures {

using components::Component;
using components::Font;
using components::StringList;

// A control with a caption, a hint and a font of its own or its parent's.
class Label : public Component {
public:
    // The properties are registered with pointers to this object's members and lambdas holding
    // "this", so the object must stay at its address as long as they are used.
    explicit Label(std::string name, std::string cls = "TLabel")
        : Component(std::move(name), std::move(cls))
    {
        AddString("Caption", &caption);
        AddString("Hint", &hint);
        AddBoolean("ShowHint", &showHint);
        AddObject("Font", [this] { return &font; });
        AddBoolean("ParentFont", &parentFont);
    }
    std::string caption, hint;
    bool showHint = false;
    Font font;
    // While this is true the walk leaves the label's own font out, and the counts expected by the
    // walk tests rely on it.
    bool parentFont = true;
};

// A window: a caption and a font, no ParentFont property.
class Form : public Component {
public:
    explicit Form(std::string name, std::string cls = "TForm")
        : Component(std::move(name), std::move(cls))
    {
        AddString("Caption", &caption);
        AddObject("Font", [this] { return &font; });
    }
    std::string caption;
    Font font;
};

// Its texts are reached through an object property, so each line gets a key ending in its
// position, such as "FrmX.mm.Lines.1".
class Memo : public Component {
public:
    explicit Memo(std::string name)
        : Component(std::move(name), "TMemo")
    {
        AddObject("Lines", [this] { return &lines; });
    }
    StringList lines;
};

// An item of a collection: a caption and a width.
class Column : public components::CollectionItem {
public:
    Column(std::string caption, int width)
        : CollectionItem("TColumn")
        , caption(std::move(caption))
        , width(width)
    {
        // The constructor's parameter hides the member of the same name. Without "this->" the
        // property would point at the parameter, which is gone when the constructor returns.
        AddString("Caption", &this->caption);
        AddInteger(
            "Width", [this] { return this->width; },
            [this](std::int64_t v) { this->width = int(v); });
    }
    std::string caption;
    int width;
};

class ListView : public Component {
public:
    explicit ListView(std::string name)
        : Component(std::move(name), "TListView")
    {
        AddObject("Columns", [this] { return &columns; });
        // The getter yields null, so code that follows object properties also meets one with
        // nothing behind it.
        AddObject("Nothing", [] { return nullptr; });
    }
    components::Collection columns;
};

// One property of every kind the text conversion handles.
class Sample : public Component {
public:
    enum Mode { mdFirst, mdSecond, mdThird };
    Sample()
        : Component("sample", "TSample")
    {
        AddInteger(
            "Int", [this] { return i32; }, [this](std::int64_t v) { i32 = std::int32_t(v); });
        AddInt64(
            "Big", [this] { return i64; }, [this](std::int64_t v) { i64 = v; });
        // The letter is registered as an integer and its kind changed through the returned
        // reference. Its value is still read and written as a number, so 'x' travels as 120.
        auto& ch = AddInteger(
            "Letter", [this] { return letter; }, [this](std::int64_t v) { letter = v; });
        ch.kind = components::TypeKind::WChar;
        AddEnumeration(
            "Mode", { "mdFirst", "mdSecond", "mdThird" }, [this] { return mode; },
            [this](std::int64_t v) { mode = Mode(v); });
        // This descriptor is filled in by hand, with a getter and a setter that carry a double
        // where the integer properties carry a 64-bit integer.
        components::PropInfo f;
        f.name = "Ratio";
        f.kind = components::TypeKind::Float;
        f.getFloat = [this] { return ratio; };
        f.setFloat = [this](double v) { ratio = v; };
        AddProperty(std::move(f));
        AddSet(
            "Style", { "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut" },
            [this] { return style; }, [this](std::int64_t v) { style = v; });
        // The method property, like the record property after it, has a kind but no getter or
        // setter. A conversion has to look at the kind before it calls an accessor.
        components::PropInfo m;
        m.name = "OnClick";
        m.kind = components::TypeKind::Method;
        m.typeName = "TNotifyEvent";
        AddProperty(std::move(m));
        components::PropInfo r;
        r.name = "Bounds";
        r.kind = components::TypeKind::Record;
        AddProperty(std::move(r));
        // Only a getter is supplied, so the text can be read but there is nothing to write it
        // with.
        components::PropInfo ro;
        ro.name = "ReadOnlyText";
        ro.kind = components::TypeKind::UString;
        ro.getStr = [] { return std::string("fixed"); };
        AddProperty(std::move(ro));
        AddObject("Font", [this] { return &font; });
        AddObject("Items", [this] { return &items; });
    }
    std::int32_t i32 = 5;
    std::int64_t i64 = 0;
    std::int64_t letter = 'x';
    Mode mode = mdFirst;
    double ratio = 0.5;
    std::int64_t style = 0;
    Font font;
    StringList items;
};

// A component that supplies its own texts.
class TextSource : public Component, public ITranslatableTexts {
public:
    explicit TextSource(std::string name)
        : Component(std::move(name), "TTextSource")
    {
    }
    // With this and WalkTranslatableChildren both false, the numbered texts below are what the
    // component offers for translation.
    bool CollectTranslatableProperties() override { return false; }
    bool WalkTranslatableChildren() override { return false; }
    int TranslatableTextCount() override { return int(texts.size()); }
    // The index is not checked, so it must lie between 0 and TranslatableTextCount() - 1; the
    // setter has the same rule.
    std::string GetTranslatableText(int i) override { return texts[std::size_t(i)]; }
    void SetTranslatableText(int i, const std::string& t) override { texts[std::size_t(i)] = t; }
    std::vector<std::string> texts { "One", "Two" };
};

// The localiser's part in the tables: a revision, a modified flag and the notices it gets.
class Owner : public localisation::TableOwner {
public:
    std::int32_t revision = 7;
    int modified = 0;
    std::vector<std::pair<std::string, localisation::TableAction>> notices;
    std::vector<components::Component*> watched;
    // Null until Tables links it, so a test that uses an Owner alone runs without an in-code
    // table.
    Tin_code_strings* inCode = nullptr;

    std::int32_t CatalogueRevision() const override { return revision; }
    void SetModified() override { ++modified; }
    void DoStoredStringNotify(TStored_string& item, localisation::TableAction action) override
    {
        // The sorting text is stored as a string of its own, so a notice can still be read after
        // its item has been changed or deleted.
        notices.emplace_back(item.StringForSorting(), action);
    }
    void WatchComponent(components::Component* c) override { watched.push_back(c); }
    Tin_code_strings* InCodeTable() override { return inCode; }
};

// An owner with its in-code and component tables, as a localiser holds them.
struct Tables {
    // The owner must stay the first member: both tables receive its address when they are built,
    // and members are destroyed in reverse order, so it outlives them.
    Owner owner;
    Tin_code_strings inCode { &owner };
    Tin_comps_strings inComps { &owner };
    // This link back lets loading the component table hand a translation to an in-code text, as
    // the component translation test expects.
    Tables() { owner.inCode = &inCode; }
};

inline Tin_code_string& Code(Tin_code_strings& t, std::string_view text)
{
    // The cast is not checked and holds only for items of an in-code table. direct_add does not
    // look for an equal text, so calling this twice with one text gives two entries.
    return static_cast<Tin_code_string&>(t.direct_add(text));
}

} // namespace fixtures
