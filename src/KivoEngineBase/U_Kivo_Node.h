// The engine's node model: every object of a project and every option is a TKivo_Node with a
// table of named, typed fields through which saving, loading, settings storage and undoable
// edits reach its values; the node XML writer and reader; the value records; the lock object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "U_Kivo_Xml.h"

namespace platform {
enum class RegRoot;
}

class TBitmap32;
class TKivo_Node;
class TKivo_NodeInfo;
struct TKivo_StateVar;

// ---------------------------------------------------------------------------------------------
// Value records

struct TColor4b {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    // A system colour value that travels with the record; the file and settings forms do not
    // carry it and nothing derives anything from it.
    std::uint32_t Color = 0;
};

struct TVector3f {
    float x = 0, y = 0, z = 0;
};

struct TRotationf {
    float x = 0, y = 0, z = 0; // the axis
    float a = 0; // the angle
};

struct TKivo_Font {
    std::string Family;
    int Size = 0;
    int FontStyle = 0;
    TColor4b Color;
    float OutlineSize = 0;
    TColor4b OutLineColor;
};

using AOWS = std::vector<std::string>;
using AOD = std::vector<double>;
using AOC4B = std::vector<TColor4b>;
using AOV3F = std::vector<TVector3f>;

TColor4b MakeColor4b(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
TVector3f MakeVector3f(float x, float y, float z);
TRotationf MakeRotationf(float x, float y, float z, float a);
// r, g, b from the low, middle and high byte; a = 255. Values with the high byte set (system
// colour indexes) resolve to the fixed colours of the classic Windows scheme.
TColor4b ColorToColor4b(std::uint32_t color);
// r + 256 g + 65536 b; alpha dropped.
std::uint32_t Color4bToColor(const TColor4b& c);
// "RRGGBB" in upper-case hexadecimal; alpha dropped.
std::string Color4bToHex(const TColor4b& c);
// "AARRGGBB" in upper-case hexadecimal.
std::string Color4bToHexARGB(const TColor4b& c);
// Compare r, g, b and a (not Color).
bool Color4bEqual(const TColor4b& a, const TColor4b& b);
bool Color4bNotEqual(const TColor4b& a, const TColor4b& b);
// True when family (case-sensitive), size, style, colours or outline size differ.
bool FontNotEqual(const TKivo_Font& a, const TKivo_Font& b);

// ---------------------------------------------------------------------------------------------
// Value texts of the node files. Numbers are written with "." whatever the locale and read with
// "." or ","; a bad text raises EKivoReadError.

// Raised while reading a node's element: a missing attribute or a text that is not a valid
// value of its kind. Reading stops there; the loader catches it and reports failure.
class EKivoReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// General decimal form, at most 15 significant digits, "." as separator.
std::string KivoFloatToText(double value);
double KivoTextToFloat(std::string_view text);
std::int32_t KivoTextToInt(std::string_view text);
std::string KivoStringArrayToText(const AOWS& items);
AOWS KivoTextToStringArray(std::string_view text);
std::string KivoDoubleArrayToText(const AOD& items);
AOD KivoTextToDoubleArray(std::string_view text);
std::string KivoColorArrayToText(const AOC4B& items);
AOC4B KivoTextToColorArray(std::string_view text);
std::string KivoVectorArrayToText(const AOV3F& items);
AOV3F KivoTextToVectorArray(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Fields

// One entry of a node's field table. Getter and setter are bound to the node that owns the field.
class TField {
public:
    virtual ~TField() = default;
    // Reads the value from the field's element. Raises EKivoReadError.
    virtual void Assign(const TKivo_XmlElem& xml);
    // The field's element, named `name`, created with `parent` as its parent.
    virtual std::unique_ptr<TKivo_XmlElem> GenXML(
        const std::string& name, TKivo_XmlElem* parent) const;
    // Writes the value to the settings store under `key` (created when missing).
    virtual void SaveReg(
        platform::RegRoot root, const std::string& key, const std::string& valueName) const;
    // Reads it back when the key and the value exist; a value of another type raises
    // platform::RegistryError.
    virtual void LoadReg(
        platform::RegRoot root, const std::string& key, const std::string& valueName);
};

// The eleven field kinds share one shape; each value type has its own file and settings forms.
template <class V> class TFieldOf : public TField {
public:
    using Getter = std::function<V()>;
    using Setter = std::function<void(const V&)>;
    Getter getMethod;
    Setter setMethod;

    void Assign(const TKivo_XmlElem& xml) override;
    std::unique_ptr<TKivo_XmlElem> GenXML(
        const std::string& name, TKivo_XmlElem* parent) const override;
    void SaveReg(platform::RegRoot root, const std::string& key,
        const std::string& valueName) const override;
    void LoadReg(
        platform::RegRoot root, const std::string& key, const std::string& valueName) override;
};

using TFields = TFieldOf<std::string>;
using TFieldb = TFieldOf<bool>;
using TFieldd = TFieldOf<double>;
using TFieldi = TFieldOf<std::int32_t>;
using TFieldc4b = TFieldOf<TColor4b>;
using TFieldv3f = TFieldOf<TVector3f>;
using TFieldrf = TFieldOf<TRotationf>;
using TFieldsv = TFieldOf<AOWS>;
using TFielddv = TFieldOf<AOD>;
using TFieldc4bv = TFieldOf<AOC4B>;
using TFieldv3fv = TFieldOf<AOV3F>;

extern template class TFieldOf<std::string>;
extern template class TFieldOf<bool>;
extern template class TFieldOf<double>;
extern template class TFieldOf<std::int32_t>;
extern template class TFieldOf<TColor4b>;
extern template class TFieldOf<TVector3f>;
extern template class TFieldOf<TRotationf>;
extern template class TFieldOf<AOWS>;
extern template class TFieldOf<AOD>;
extern template class TFieldOf<AOC4B>;
extern template class TFieldOf<AOV3F>;

using TGetFieldsEvent = TFields::Getter;
using TSetFieldsEvent = TFields::Setter;
using TGetFieldbEvent = TFieldb::Getter;
using TSetFieldbEvent = TFieldb::Setter;
using TGetFielddEvent = TFieldd::Getter;
using TSetFielddEvent = TFieldd::Setter;
using TGetFieldiEvent = TFieldi::Getter;
using TSetFieldiEvent = TFieldi::Setter;
using TGetFieldc4bEvent = TFieldc4b::Getter;
using TSetFieldc4bEvent = TFieldc4b::Setter;
using TGetFieldv3fEvent = TFieldv3f::Getter;
using TSetFieldv3fEvent = TFieldv3f::Setter;
using TGetFieldrfEvent = TFieldrf::Getter;
using TSetFieldrfEvent = TFieldrf::Setter;
using TGetFieldsvEvent = TFieldsv::Getter;
using TSetFieldsvEvent = TFieldsv::Setter;
using TGetFielddvEvent = TFielddv::Getter;
using TSetFielddvEvent = TFielddv::Setter;
using TGetFieldc4bvEvent = TFieldc4bv::Getter;
using TSetFieldc4bvEvent = TFieldc4bv::Setter;
using TGetFieldv3fvEvent = TFieldv3fv::Getter;
using TSetFieldv3fvEvent = TFieldv3fv::Setter;

// ---------------------------------------------------------------------------------------------
// Reading context, subtree walk, lock

using TOnParseErrorMessage = std::function<void(const std::string& msg)>;
using TOnProgressMessage = std::function<void(float progression)>;

// Handed by reference into every AssignXML; children read with a copy. Unassigned events are
// not called.
struct TXMLParserInfo {
    TOnParseErrorMessage OnInvalidFileName;
    TOnProgressMessage OnProgress;
    float Progress = 0;
    float Step = 0;
    // After each album (grid of pictures) read from a project file: the albums read so far
    // and the albums the file holds. Answering false stops the load, which then fails.
    std::function<bool(int read, int total)> OnAlbumRead;
    // The project's reader counts the albums here; the copies handed to children share it.
    struct AlbumCount {
        int read = 0;
        int total = 0;
    };
    std::shared_ptr<AlbumCount> Albums;
    // An item of the file that this version cannot keep and skips (an element of a node type
    // it does not know, a node its parent refuses, a value no field declares): its element's
    // name and the node it stood in, as one line. The next save leaves it out.
    std::function<void(const std::string& item)> OnSkippedItem;
};

// An album was read: OnAlbumRead hears of it. Raises EKivoReadError when it answers false.
void ReportAlbumRead(const TXMLParserInfo& parserInfo);
// `item`, an element inside that of the node named `parentName`, was skipped: OnSkippedItem
// hears of it.
void ReportSkippedItem(
    const TXMLParserInfo& parserInfo, const TKivo_XmlElem& item, const std::string& parentName);

// The data object of a subtree walk; visitors derive their own and add fields.
class TKivo_UserData {
public:
    virtual ~TKivo_UserData() = default;
    TKivo_Node* node = nullptr; // the node being visited
};

using TKivo_UserProc = void (*)(TKivo_UserData* data);

// The engine's lock: re-entrant for the thread that holds it.
class TKivo_Mutex {
public:
    explicit TKivo_Mutex(const std::string& name = std::string()) { (void)name; }
    void lock() { FCrit.lock(); }
    void unlock() { FCrit.unlock(); }

private:
    std::recursive_mutex FCrit;
};

// ---------------------------------------------------------------------------------------------
// The node

// Nodes are made only through New<T>(...): C++ constructors do not reach the overrides of the
// class being made, so the constructors declare fields and everything that needs the class's
// own virtual operations (its descriptor, its name) runs in AfterConstruction, called by New
// once the object is whole. A class that must do more after construction overrides
// AfterConstruction and calls its parent's first.
template <class T, class... Args> std::unique_ptr<T> New(Args&&... args)
{
    std::unique_ptr<T> node(new T(std::forward<Args>(args)...));
    node->AfterConstruction();
    return node;
}

class TKivo_Node {
public:
    // The class name, a constant per class: files name some nodes by it, and the registry
    // looks it up before the node type. Every class redefines both.
    static constexpr const char* kClassName = "TKivo_Node";
    virtual const char* ClassName() const { return kClassName; }

    TKivo_Node();
    virtual ~TKivo_Node();
    TKivo_Node(const TKivo_Node&) = delete;
    TKivo_Node& operator=(const TKivo_Node&) = delete;

    // The post-construction step (see New): InitInfo, then Name = GetNodeType.
    virtual void AfterConstruction();

    // Virtual operations, in the order of the engine's protocol.
    virtual int GetChildCount() const;
    virtual TKivo_Node* GetChild(int index) const;
    // Makes this node's descriptor (display name "Node" in the base class).
    virtual void InitInfo();
    virtual void SetName(const std::string& value);
    virtual std::string GetName() const;
    virtual void SetDisplayName(const std::string& value);
    virtual std::string GetDisplayName() const;
    // Seconds.
    virtual double GetDuration() const;
    // Names the node's element in files; the class name unless a class has a short type name.
    virtual std::string GetNodeType() const;
    // A new node of the same class with the same values (containers: clones of the children).
    virtual std::unique_ptr<TKivo_Node> Clone() const;
    // Children protocol: Add and Insert take `node` (leaving it empty) and answer true when it
    // was taken; on refusal `node` stays with the caller. Remove frees a direct child; Extract
    // hands it back to the caller; both fail (false / nil) for a node that is not a direct child.
    virtual bool Add(std::unique_ptr<TKivo_Node>& node);
    virtual bool Insert(int index, std::unique_ptr<TKivo_Node>& node);
    virtual bool Remove(TKivo_Node* node);
    virtual std::unique_ptr<TKivo_Node> Extract(TKivo_Node* node);
    // The common reader: fields by name, children of registered types. Raises EKivoReadError.
    virtual void AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo);
    // The common writer: the element named by the node type, its field elements in table
    // order, then "Children" when the node has any.
    virtual std::unique_ptr<TKivo_XmlElem> GenXML(TKivo_XmlElem* parent) const;
    virtual bool isTimer() const;
    virtual TKivo_Node* getTimer() const;
    // Whether this node takes `node` as a child (asked before inserting, pasting or moving).
    virtual bool Accept(const TKivo_Node* node) const;
    // An undoable move (or its undo or redo) took the node to another parent. A node that
    // remembers something of the place it stood forgets it here; the base does nothing.
    virtual void MovedToOtherParent() { }
    // Passes the call to every child in index order.
    virtual void idle(TKivo_StateVar& state);

    // Copies Name and DisplayName.
    void Assign(const TKivo_Node& node);
    // Extracts child 0 until none is left (stops early should a class refuse to give one up).
    std::vector<std::unique_ptr<TKivo_Node>> ExtractAll();

    // Tree queries.
    TKivo_Node* GetParentNode(const TKivo_Node* node) const;
    bool isChild(const TKivo_Node* node) const;
    int getChildIndex(const TKivo_Node* node) const;
    bool isHerited(const TKivo_Node* node) const;
    bool isAncestor(const TKivo_Node* node) const;
    // Preorder position of `node` counted from this node (0); one past the last position of
    // the subtree when `node` is not in it.
    int Geti(const TKivo_Node* node) const;
    // The node at a preorder position; nil for a negative position or one past the end.
    TKivo_Node* Getn(int index) const;

    // The subtree walk: nothing when `up` is nil; otherwise per node in preorder: data->node =
    // node, bup, up, the children's walks, aup.
    void UserProc(TKivo_UserProc up, TKivo_UserData* data, TKivo_UserProc bup = nullptr,
        TKivo_UserProc aup = nullptr);

    // Field table: nil for an undeclared name (letter case ignored).
    TField* GetField(std::string_view name) const;
    // The name at a position; throws std::out_of_range outside the table.
    const std::string& GetFieldName(int index) const;
    int GetFieldCount() const { return static_cast<int>(FProperty.size()); }

    TKivo_NodeInfo* NodeInfo() const { return FNodeInfo.get(); }
    std::string Name() const { return GetName(); }
    std::string DisplayName() const { return GetDisplayName(); }
    int ChildCount() const { return GetChildCount(); }
    int FieldCount() const { return GetFieldCount(); }
    double Duration() const { return GetDuration(); }

    // A new node for a registered descriptor: the clone of its prototype; nil without one.
    static std::unique_ptr<TKivo_Node> GenInstance(const TKivo_NodeInfo* info);

protected:
    // The readers' steps, shared by every AssignXML. An item other than "Children": the field of
    // its name reads it (a failure names the field and this node); an item naming no field is
    // skipped and reported.
    void ReadFieldItem(const TKivo_XmlElem& item, const TXMLParserInfo& parserInfo);
    // A child element: a clone of its registered type is offered to Add and, once taken, reads
    // the element. An unknown or refused element is skipped and reported; nil then.
    TKivo_Node* ReadChildItem(const TKivo_XmlElem& item, TXMLParserInfo& parserInfo);

    // Declaring a field (constructors only): appends a new field; a name already declared with
    // the same kind keeps its place and takes the new accessors; with another kind nothing
    // changes.
    void AddFields(const std::string& name, TGetFieldsEvent get, TSetFieldsEvent set);
    void AddFieldb(const std::string& name, TGetFieldbEvent get, TSetFieldbEvent set);
    void AddFieldd(const std::string& name, TGetFielddEvent get, TSetFielddEvent set);
    void AddFieldi(const std::string& name, TGetFieldiEvent get, TSetFieldiEvent set);
    void AddFieldc4b(const std::string& name, TGetFieldc4bEvent get, TSetFieldc4bEvent set);
    void AddFieldv3f(const std::string& name, TGetFieldv3fEvent get, TSetFieldv3fEvent set);
    void AddFieldrf(const std::string& name, TGetFieldrfEvent get, TSetFieldrfEvent set);
    void AddFieldsv(const std::string& name, TGetFieldsvEvent get, TSetFieldsvEvent set);
    void AddFielddv(const std::string& name, TGetFielddvEvent get, TSetFielddvEvent set);
    void AddFieldc4bv(const std::string& name, TGetFieldc4bvEvent get, TSetFieldc4bvEvent set);
    void AddFieldv3fv(const std::string& name, TGetFieldv3fvEvent get, TSetFieldv3fvEvent set);

    // For InitInfo overrides: replaces this node's descriptor by a fresh one of `displayName`
    // (empty category, this node as instance, the class's shared icon or nil).
    void MakeNodeInfo(const std::string& displayName, TBitmap32* icon = nullptr);

private:
    template <class V>
    void AddField(
        const std::string& name, std::function<V()> get, std::function<void(const V&)> set);
    int FindFieldIndex(std::string_view name) const;

    std::string FName;
    std::string FDisplayName;
    std::unique_ptr<TKivo_NodeInfo> FNodeInfo;
    std::vector<std::pair<std::string, std::unique_ptr<TField>>> FProperty;
};
