/*
 * Implements the base of the node tree: the behaviour of a node without children, the tree walks,
 * the table of named fields and the XML form. The walks see children only through GetChildCount
 * and GetChild, so a container gets them working by overriding these two. Constructors fill the
 * field table with accessors bound to the node. Writing runs through that table in order and then
 * through the children; reading looks up each element by name and makes children by cloning
 * registered prototypes. Items that cannot be kept are reported and skipped, while a bad value
 * ends the read with an exception.
 */
#include "U_Kivo_Node.h"

#include <cstdio>

#include "KivoSystemColors.h"
#include "StrUtils.h"
#include "U_Kivo_NodeInfo.h"

// ---------------------------------------------------------------------------------------------
// Value records

TColor4b MakeColor4b(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    TColor4b c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

TVector3f MakeVector3f(float x, float y, float z)
{
    return TVector3f { x, y, z };
}

TRotationf MakeRotationf(float x, float y, float z, float a)
{
    return TRotationf { x, y, z, a };
}

namespace {

std::string Hex2(std::uint8_t v)
{
    // Two digits and the terminating zero; a byte never needs more, as 255 is "FF".
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

} // namespace

TColor4b ColorToColor4b(std::uint32_t color)
{
    return syscolors::Resolve(color);
}

std::uint32_t Color4bToColor(const TColor4b& c)
{
    // Red lands in the low byte: r = 1, g = 2, b = 3 gives 1 + 512 + 196608 = 197121.
    return c.r + 256u * c.g + 65536u * c.b;
}

std::string Color4bToHex(const TColor4b& c)
{
    return Hex2(c.r) + Hex2(c.g) + Hex2(c.b);
}

std::string Color4bToHexARGB(const TColor4b& c)
{
    return Hex2(c.a) + Hex2(c.r) + Hex2(c.g) + Hex2(c.b);
}

bool Color4bEqual(const TColor4b& a, const TColor4b& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool Color4bNotEqual(const TColor4b& a, const TColor4b& b)
{
    return !Color4bEqual(a, b);
}

bool FontNotEqual(const TKivo_Font& a, const TKivo_Font& b)
{
    // OutlineSize is compared exactly, so the smallest change of the float counts as a different
    // font.
    return a.Family != b.Family || a.Size != b.Size || a.FontStyle != b.FontStyle
        || Color4bNotEqual(a.Color, b.Color) || Color4bNotEqual(a.OutLineColor, b.OutLineColor)
        || a.OutlineSize != b.OutlineSize;
}

// ---------------------------------------------------------------------------------------------
// Construction and the plain virtual operations

TKivo_Node::TKivo_Node()
{
    // The getter and setter reach the most-derived overrides when they are called, which is
    // always after construction.
    AddFields(
        "Name", [this] { return GetName(); }, [this](const std::string& v) { SetName(v); });
}

// Defined here because the header only declares TKivo_NodeInfo, and destroying the descriptor that
// FNodeInfo owns needs the complete type.
TKivo_Node::~TKivo_Node() = default;

void TKivo_Node::AfterConstruction()
{
    InitInfo();
    SetName(GetNodeType());
}

int TKivo_Node::GetChildCount() const
{
    return 0;
}

TKivo_Node* TKivo_Node::GetChild(int) const
{
    return nullptr;
}

void TKivo_Node::InitInfo()
{
    MakeNodeInfo("Node");
}

void TKivo_Node::MakeNodeInfo(const std::string& displayName, TBitmap32* icon)
{
    // Frees the former descriptor, so a pointer obtained earlier from NodeInfo() must not be used
    // after this call.
    FNodeInfo = std::make_unique<TKivo_NodeInfo>();
    FNodeInfo->objectName = displayName;
    FNodeInfo->icon32x32 = icon;
    // A plain back pointer, through which GenInstance finds the prototype to clone. The node owns
    // the descriptor, so the two go together.
    FNodeInfo->instance = this;
}

void TKivo_Node::SetName(const std::string& value)
{
    FName = value;
}

std::string TKivo_Node::GetName() const
{
    return FName;
}

void TKivo_Node::SetDisplayName(const std::string& value)
{
    FDisplayName = value;
}

std::string TKivo_Node::GetDisplayName() const
{
    return FDisplayName;
}

double TKivo_Node::GetDuration() const
{
    return 0.0;
}

std::string TKivo_Node::GetNodeType() const
{
    return ClassName();
}

std::unique_ptr<TKivo_Node> TKivo_Node::Clone() const
{
    // New has already set the name to the node type; Assign then replaces it. Only Name and
    // DisplayName are copied, so a class with further values or children needs its own override.
    auto node = New<TKivo_Node>();
    node->Assign(*this);
    return node;
}

bool TKivo_Node::Add(std::unique_ptr<TKivo_Node>&)
{
    // The reference is left untouched, which is how the caller keeps ownership after a refusal.
    return false;
}

bool TKivo_Node::Insert(int, std::unique_ptr<TKivo_Node>&)
{
    return false;
}

bool TKivo_Node::Remove(TKivo_Node*)
{
    return false;
}

std::unique_ptr<TKivo_Node> TKivo_Node::Extract(TKivo_Node*)
{
    return nullptr;
}

bool TKivo_Node::isTimer() const
{
    return false;
}

TKivo_Node* TKivo_Node::getTimer() const
{
    return nullptr;
}

bool TKivo_Node::Accept(const TKivo_Node*) const
{
    return false;
}

void TKivo_Node::idle(TKivo_StateVar& state)
{
    // The count is read again on each pass, so the index stays in range even if a child's idle
    // shortens the list.
    for (int i = 0; i < GetChildCount(); ++i)
        if (TKivo_Node* child = GetChild(i))
            child->idle(state);
}

void TKivo_Node::Assign(const TKivo_Node& node)
{
    SetName(node.GetName());
    SetDisplayName(node.GetDisplayName());
}

std::vector<std::unique_ptr<TKivo_Node>> TKivo_Node::ExtractAll()
{
    std::vector<std::unique_ptr<TKivo_Node>> out;
    // Taking index 0 each time keeps the children in their order. The loop ends only if Extract
    // really shortens the list, so the break on an empty result prevents an endless loop when a
    // child is not given up.
    while (GetChildCount() > 0) {
        std::unique_ptr<TKivo_Node> child = Extract(GetChild(0));
        if (!child)
            break;
        out.push_back(std::move(child));
    }
    return out;
}

std::unique_ptr<TKivo_Node> TKivo_Node::GenInstance(const TKivo_NodeInfo* info)
{
    // ReadChildItem passes the result of its lookup straight in, so an unknown type arrives here
    // as null and yields no node.
    if (info == nullptr || info->instance == nullptr)
        return nullptr;
    return info->instance->Clone();
}

// ---------------------------------------------------------------------------------------------
// Tree queries

TKivo_Node* TKivo_Node::GetParentNode(const TKivo_Node* node) const
{
    // All direct children are compared before any subtree is entered. The node the search starts
    // from is never compared itself, so asking a root for its own parent gives null.
    const int n = GetChildCount();
    for (int i = 0; i < n; ++i)
        if (GetChild(i) == node)
            return const_cast<TKivo_Node*>(this);
    for (int i = 0; i < n; ++i)
        if (TKivo_Node* child = GetChild(i))
            if (TKivo_Node* parent = child->GetParentNode(node))
                return parent;
    return nullptr;
}

bool TKivo_Node::isChild(const TKivo_Node* node) const
{
    return getChildIndex(node) >= 0;
}

int TKivo_Node::getChildIndex(const TKivo_Node* node) const
{
    const int n = GetChildCount();
    for (int i = 0; i < n; ++i)
        if (GetChild(i) == node)
            return i;
    return -1;
}

bool TKivo_Node::isHerited(const TKivo_Node* node) const
{
    // The search covers the levels below this node, not the node itself: a node is not its own
    // descendant.
    if (isChild(node))
        return true;
    const int n = GetChildCount();
    for (int i = 0; i < n; ++i)
        if (TKivo_Node* child = GetChild(i); child && child->isHerited(node))
            return true;
    return false;
}

bool TKivo_Node::isAncestor(const TKivo_Node* node) const
{
    // The same question asked from the other end; the null test is needed because the call goes
    // through `node`.
    return node != nullptr && node->isHerited(this);
}

namespace {

// Walks the subtree of `start` in preorder, counting positions in `pos`; stops at the first
// node for which `hit` answers true and returns it.
template <class Hit> TKivo_Node* Preorder(TKivo_Node* start, int& pos, const Hit& hit)
{
    if (hit(start, pos))
        return start;
    // Advanced only after a miss, so on a hit `pos` is the position of the found node. For a root
    // with children A and C, where A holds B, the positions are root 0, A 1, B 2, C 3; a search
    // without a hit ends with 4.
    ++pos;
    const int n = start->GetChildCount();
    for (int i = 0; i < n; ++i)
        if (TKivo_Node* child = start->GetChild(i))
            if (TKivo_Node* found = Preorder(child, pos, hit))
                return found;
    return nullptr;
}

} // namespace

int TKivo_Node::Geti(const TKivo_Node* node) const
{
    int pos = 0;
    // The returned node is not needed: `pos` is passed by reference and holds the answer whether
    // or not there was a hit.
    Preorder(
        const_cast<TKivo_Node*>(this), pos, [node](const TKivo_Node* n, int) { return n == node; });
    return pos;
}

TKivo_Node* TKivo_Node::Getn(int index) const
{
    // Positions start at 0, so a negative index could never match and would only cost a full walk.
    if (index < 0)
        return nullptr;
    int pos = 0;
    return Preorder(const_cast<TKivo_Node*>(this), pos,
        [index](const TKivo_Node*, int p) { return p == index; });
}

void TKivo_Node::UserProc(
    TKivo_UserProc up, TKivo_UserData* data, TKivo_UserProc bup, TKivo_UserProc aup)
{
    if (up == nullptr)
        return;
    // One data object serves the whole walk, so whatever a visitor adds to it carries over from
    // node to node. It must not be null once `up` is given.
    data->node = this;
    if (bup != nullptr)
        bup(data);
    up(data);
    const int n = GetChildCount();
    for (int i = 0; i < n; ++i)
        if (TKivo_Node* child = GetChild(i))
            child->UserProc(up, data, bup, aup);
    if (aup != nullptr)
        aup(data);
}

// ---------------------------------------------------------------------------------------------
// Field table

namespace {

bool SameFieldName(std::string_view a, std::string_view b)
{
    // Field names are ASCII in practice; only others need the full case mapping.
    bool ascii = true;
    for (const char c : a)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    for (const char c : b)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii)
        return platform::SameText(a, b);
    // Valid only on the ASCII path, where changing case keeps the length; full case mapping has no
    // such guarantee, so the other path returns before this test.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folds to upper case by hand, independent of the locale: 'n' is 110 and becomes 78, 'N'.
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

int TKivo_Node::FindFieldIndex(std::string_view name) const
{
    // At most one entry can match, because AddField looks here before it appends.
    for (size_t i = 0; i < FProperty.size(); ++i)
        if (SameFieldName(FProperty[i].first, name))
            return static_cast<int>(i);
    return -1;
}

TField* TKivo_Node::GetField(std::string_view name) const
{
    const int i = FindFieldIndex(name);
    // The node keeps ownership. The fields are allocated one by one, so the pointer stays valid
    // when the table grows.
    return i < 0 ? nullptr : FProperty[static_cast<size_t>(i)].second.get();
}

const std::string& TKivo_Node::GetFieldName(int index) const
{
    // A negative index turns into a huge unsigned one, so at() throws for it too. The reference
    // points into the table and may dangle once another field is added.
    return FProperty.at(static_cast<size_t>(index)).first;
}

template <class V>
void TKivo_Node::AddField(
    const std::string& name, std::function<V()> get, std::function<void(const V&)> set)
{
    // Base constructors run first, so a derived class that declares an inherited name again lands
    // on the existing entry and redirects it without changing the order in the file.
    const int i = FindFieldIndex(name);
    if (i < 0) {
        auto field = std::make_unique<TFieldOf<V>>();
        field->getMethod = std::move(get);
        field->setMethod = std::move(set);
        FProperty.emplace_back(name, std::move(field));
        return;
    }
    // Each value type has its own TFieldOf class, so the cast yields null for a field of another
    // kind and the entry stays as it was.
    if (auto* same = dynamic_cast<TFieldOf<V>*>(FProperty[static_cast<size_t>(i)].second.get())) {
        same->getMethod = std::move(get);
        same->setMethod = std::move(set);
    }
}

void TKivo_Node::AddFields(const std::string& n, TGetFieldsEvent g, TSetFieldsEvent s)
{
    // The eleven wrappers differ only in the value type they name, which selects the file and
    // settings form of the field.
    AddField<std::string>(n, std::move(g), std::move(s));
}
void TKivo_Node::AddFieldb(const std::string& n, TGetFieldbEvent g, TSetFieldbEvent s)
{
    AddField<bool>(n, std::move(g), std::move(s));
}
void TKivo_Node::AddFieldd(const std::string& n, TGetFielddEvent g, TSetFielddEvent s)
{
    AddField<double>(n, std::move(g), std::move(s));
}
void TKivo_Node::AddFieldi(const std::string& n, TGetFieldiEvent g, TSetFieldiEvent s)
{
    AddField<std::int32_t>(n, std::move(g), std::move(s));
}
void TKivo_Node::AddFieldc4b(const std::string& n, TGetFieldc4bEvent g, TSetFieldc4bEvent s)
{
    AddField<TColor4b>(n, std::move(g), std::move(s));
}
void TKivo_Node::AddFieldv3f(const std::string& n, TGetFieldv3fEvent g, TSetFieldv3fEvent s)
{
    AddField<TVector3f>(n, std::move(g), std::move(s));
}
void TKivo_Node::AddFieldrf(const std::string& n, TGetFieldrfEvent g, TSetFieldrfEvent s)
{
    AddField<TRotationf>(n, std::move(g), std::move(s));
}
void TKivo_Node::AddFieldsv(const std::string& n, TGetFieldsvEvent g, TSetFieldsvEvent s)
{
    AddField<AOWS>(n, std::move(g), std::move(s));
}
void TKivo_Node::AddFielddv(const std::string& n, TGetFielddvEvent g, TSetFielddvEvent s)
{
    AddField<AOD>(n, std::move(g), std::move(s));
}
void TKivo_Node::AddFieldc4bv(const std::string& n, TGetFieldc4bvEvent g, TSetFieldc4bvEvent s)
{
    AddField<AOC4B>(n, std::move(g), std::move(s));
}
void TKivo_Node::AddFieldv3fv(const std::string& n, TGetFieldv3fvEvent g, TSetFieldv3fvEvent s)
{
    AddField<AOV3F>(n, std::move(g), std::move(s));
}

// ---------------------------------------------------------------------------------------------
// Node XML

std::unique_ptr<TKivo_XmlElem> TKivo_Node::GenXML(TKivo_XmlElem* parent) const
{
    auto elem = std::make_unique<TKivo_XmlElem>(GetNodeType(), parent);
    for (const auto& [name, field] : FProperty)
        elem->AddItem(field->GenXML(name, elem.get()));
    const int n = GetChildCount();
    if (n > 0) {
        // The children are built with this element as their parent, not with the node's own. A
        // node without children gets no such element.
        TKivo_XmlElem* children
            = elem->AddItem(std::make_unique<TKivo_XmlElem>("Children", elem.get()));
        for (int i = 0; i < n; ++i)
            if (const TKivo_Node* child = GetChild(i))
                children->AddItem(child->GenXML(children));
    }
    return elem;
}

void ReportAlbumRead(const TXMLParserInfo& parserInfo)
{
    if (!parserInfo.OnAlbumRead)
        return;
    int read = 0, total = 0;
    if (parserInfo.Albums) {
        // The counter is shared through a pointer, so it advances for every copy of the parser
        // info although this one is const. Without a counter the listener is told 0 of 0.
        read = ++parserInfo.Albums->read;
        total = parserInfo.Albums->total;
    }
    // An exception is used so that the refusal ends every nested read at once.
    if (!parserInfo.OnAlbumRead(read, total))
        throw EKivoReadError("the load was cancelled");
}

namespace {

// A name from a file as one line of a message: cut short, valid UTF-8, no line breaks.
std::string Shown(const std::string& name)
{
    // The cut counts bytes and can split a multi-byte character, so the repair has to come after
    // it.
    std::string shown = platform::RepairUtf8(name.substr(0, 64));
    for (char& c : shown)
        if (c == '\n' || c == '\r')
            c = ' ';
    return shown;
}

} // namespace

void ReportSkippedItem(
    const TXMLParserInfo& parserInfo, const TKivo_XmlElem& item, const std::string& parentName)
{
    if (parserInfo.OnSkippedItem)
        parserInfo.OnSkippedItem("\"" + Shown(item.Name) + "\" in \"" + Shown(parentName) + "\"");
}

void TKivo_Node::ReadFieldItem(const TKivo_XmlElem& item, const TXMLParserInfo& parserInfo)
{
    TField* field = GetField(item.Name);
    if (field == nullptr) {
        ReportSkippedItem(parserInfo, item, GetName());
        return;
    }
    try {
        field->Assign(item);
    } catch (const EKivoReadError& e) {
        // Adds the place to the message. If the "Name" element was read before, the node appears
        // under its name from the file, otherwise under the one it had so far. Children are read
        // outside this try, so a message is wrapped only once.
        throw EKivoReadError(
            "the value \"" + Shown(item.Name) + "\" of \"" + Shown(GetName()) + "\": " + e.what());
    }
}

TKivo_Node* TKivo_Node::ReadChildItem(const TKivo_XmlElem& item, TXMLParserInfo& parserInfo)
{
    std::unique_ptr<TKivo_Node> child = GenInstance(FindNodeInfo(item.Name));
    // Add empties `child` when it takes the node, so the address has to be kept beforehand.
    TKivo_Node* taken = child.get();
    if (!child || !Add(child)) {
        // Unknown, or refused (then `child` still owns the clone and frees it).
        ReportSkippedItem(parserInfo, item, GetName());
        return nullptr;
    }
    // The child is read after it has joined the tree. If reading throws, it stays with this node,
    // partly filled.
    taken->AssignXML(&item, parserInfo);
    return taken;
}

void TKivo_Node::AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo)
{
    if (xml == nullptr)
        return;
    // What a child's reader changes in the plain members, such as Progress, does not reach the
    // caller; the album counter does, since the copies share it.
    TXMLParserInfo info = parserInfo;
    for (const auto& item : xml->Items) {
        // The name is reserved and, unlike field names, matched with its exact letter case; a
        // field called "Children" would never be read. Children already present are kept, and the
        // ones read are offered in addition.
        if (item->Name == "Children") {
            for (const auto& childElem : item->Items)
                ReadChildItem(*childElem, info);
        } else {
            ReadFieldItem(*item, info);
        }
    }
}
