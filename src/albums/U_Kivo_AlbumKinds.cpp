/*
 * Gives the album node types their stored fields, copying, XML reading and export state. On
 * loading, the shared AssignXML turns the child elements into nodes first and then passes the
 * remaining fields to its base class. Constructors register fields as getter and setter closures
 * over the object's own members, while Clone creates a fresh object and fills it through Assign,
 * so a new setting needs a place in both. GetExportState condenses an album's settings into one
 * text; where CheckExported is defined here, it hands that text to the publishing helpers together
 * with the checker.
 */
#include "U_Kivo_AlbumKinds.h"

#include <algorithm>

#include "C_Hashes.h"
#include "Format.h"
#include "PasswordBox.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Xml.h"
#include "U_UniFile.h"

namespace {

// A copy of an element without its "Children" item: the grid reads the fields and finishes
// its texts from it, the album reads the children itself.
std::unique_ptr<TKivo_XmlElem> CopyElem(const TKivo_XmlElem& elem, bool withChildren)
{
    auto copy = std::make_unique<TKivo_XmlElem>(elem.Name);
    copy->Props = elem.Props;
    copy->Text = elem.Text;
    copy->TextKind = elem.TextKind;
    // The filter applies to the top level only: nested items are copied with everything they hold,
    // even an item that is itself named "Children".
    for (const auto& item : elem.Items)
        if (withChildren || item->Name != "Children")
            copy->AddItem(CopyElem(*item, true));
    return copy;
}

std::string ThumbLimits(const TKivo_BoxList& album)
{
    return std::to_string(album.ThumbMemoryWidth()) + std::to_string(album.ThumbMemoryHeight());
}

} // namespace

// ---- shared --------------------------------------------------------------------------------

void TKivo_AlbumKind::AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo)
{
    // With no element there is nothing to split, and the base class deals with the null pointer
    // itself.
    if (xml == nullptr) {
        TKivo_FTPExportable2::AssignXML(xml, parserInfo);
        return;
    }
    // The base class gets the copy without "Children", so it sees only the album's own fields. It
    // is called last, when the child nodes are already in place.
    const std::unique_ptr<TKivo_XmlElem> fields = CopyElem(*xml, false);
    for (const auto& item : xml->Items)
        if (item->Name == "Children")
            ReadChildren(*item, parserInfo);
    TKivo_FTPExportable2::AssignXML(fields.get(), parserInfo);
}

void TKivo_AlbumKind::ReadChildren(const TKivo_XmlElem& children, TXMLParserInfo& parserInfo)
{
    for (const auto& elem : children.Items) {
        // The element name doubles as the node type, except that "PhotoBoxList" is looked up as
        // "PhotoAlbum".
        const std::string type = elem->Name == "PhotoBoxList" ? "PhotoAlbum" : elem->Name;
        // An element of unknown type is passed over without an error; it still counts towards the
        // progress below.
        if (const TKivo_NodeInfo* info = FindNodeInfo(type)) {
            std::unique_ptr<TKivo_Node> child = GenInstance(info);
            if (child) {
                // Each child works on its own copy of the parser state, so nothing it changes
                // there, such as the progress, disturbs this loop's count.
                TXMLParserInfo childInfo = parserInfo;
                child->AssignXML(elem.get(), childInfo);
                // The picture node has reported its missing file itself; it stays out.
                const auto* picture = dynamic_cast<const TKivo_PhotoAlbum*>(child.get());
                if (picture == nullptr || UniFileExists(picture->FileName()))
                    Add(child); // a refused node is freed with `child`
            }
        }
        // One step per element, whether or not it became a node. The cap keeps rounding or extra
        // elements from going past the end: 99.5 plus a step of 1 reports 100.
        parserInfo.Progress = std::min(100.0f, parserInfo.Progress + parserInfo.Step);
        if (parserInfo.OnProgress)
            parserInfo.OnProgress(parserInfo.Progress);
    }
}

// The closures hold this object's address, so they must not be carried over to another node. A
// clone gets its own set from its constructor, and Assign then copies only the values.
void TKivo_AlbumKind::AddVisitorFields()
{
    AddFieldb(
        "PasswordEnabled", [this] { return FVisitors.PasswordEnabled; },
        [this](const bool& v) { FVisitors.PasswordEnabled = v; });
    AddFieldsv(
        "Logins", [this] { return FVisitors.Logins; },
        [this](const AOWS& v) { FVisitors.Logins = v; });
    // Project files hold the visitor passwords only in their protected form.
    AddFieldsv(
        "Passwords", [this] { return passwords::ProtectAll(FVisitors.Passwords); },
        [this](const AOWS& v) { FVisitors.Passwords = passwords::UnprotectAll(v); });
}

// The closures keep a reference to the duration, so the caller must pass a member that lives as
// long as the node's fields, as the constructors below do with FPhotoDuration.
void TKivo_AlbumKind::AddPhotoDurationField(double& duration)
{
    AddFieldd(
        "PhotoDuration", [&duration] { return duration; },
        [&duration](const double& v) { duration = v; });
}

// ---- photo album ---------------------------------------------------------------------------

TKivo_Album::TKivo_Album()
{
    AddVisitorFields();
    AddPhotoDurationField(FPhotoDuration);
    SetTextColor(MakeColor4b(0, 0, 0, 255));
}

void TKivo_Album::InitInfo()
{
    MakeNodeInfo("Album", AlbumKindIcon(kClassName));
}

// Each concrete class creates its own type here, so a copy made through a base pointer keeps its
// class and the fields its constructor registers.
std::unique_ptr<TKivo_Node> TKivo_Album::Clone() const
{
    auto node = New<TKivo_Album>();
    node->Assign(*this);
    return node;
}

// The base class copies its share first, then the members declared for this class follow. A member
// left out here would silently fall back to its default in every clone.
void TKivo_Album::Assign(const TKivo_Album& source)
{
    TKivo_BoxList::Assign(source);
    FVisitors = source.FVisitors;
    FPhotoDuration = source.FPhotoDuration;
}

std::string TKivo_Album::GetExportState() const
{
    std::string state = FolderName() + ":" + publishing::GridExportState(*this);
    // Either setting writes a word, so flipping the switch changes the state even when there are
    // no logins.
    state += FVisitors.PasswordEnabled ? "PasswordEnabled" : "PasswordNotEnabled";
    // Logins and passwords are paired by index. A login without a password entry counts as having
    // an empty password, the same reading as in HtpasswdText, and surplus passwords are ignored.
    for (std::size_t i = 0; i < FVisitors.Logins.size(); ++i) {
        const std::string password
            = i < FVisitors.Passwords.size() ? FVisitors.Passwords[i] : std::string();
        state += "/" + FVisitors.Logins[i] + "/" + password + "/";
    }
    state += ThumbLimits(*this);
    // "gallery.xml" carries the duration: a changed one must be published.
    state += platform::FloatToStrGeneral(FPhotoDuration);
    // Captions and comments of the child pictures belong to the state, so editing one, or
    // reordering pictures whose texts differ, makes the album's state change. Children of other
    // types add nothing.
    state += "/comments/";
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* picture = dynamic_cast<const TKivo_PhotoBoxList*>(GetChild(i)))
            state += picture->Caption() + "/" + picture->Comments() + "/";
    return state;
}

void TKivo_Album::ResetExported(int Mode)
{
    // This and the two calls below dereference FChecker, so it must exist before any of them is
    // used.
    publishing::ResetAlbumExported(*this, *FChecker, Mode);
}

void TKivo_Album::CheckExported(int Mode)
{
    // The state is built afresh at this call, so it reflects the settings and child pictures as
    // they are now, not as they were when the album was last reset.
    publishing::CheckAlbumExported(*this, *FChecker, GetExportState(), Mode);
}

void TKivo_Album::UncheckExported(int Mode)
{
    publishing::UncheckAlbumExported(*this, *FChecker, Mode);
}

// ---- slide show ----------------------------------------------------------------------------

void TKivo_SlideShow::InitInfo()
{
    MakeNodeInfo("SlideShow", AlbumKindIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivo_SlideShow::Clone() const
{
    auto node = New<TKivo_SlideShow>();
    node->Assign(*this);
    return node;
}

// ---- photo story ---------------------------------------------------------------------------

TKivo_Slide::TKivo_Slide()
{
    AddVisitorFields();
    AddPhotoDurationField(FPhotoDuration);
}

void TKivo_Slide::InitInfo()
{
    MakeNodeInfo("Slide", AlbumKindIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivo_Slide::Clone() const
{
    auto node = New<TKivo_Slide>();
    node->Assign(*this);
    return node;
}

// FExportEnabled is copied along with the visitors, so a clone of a story that is switched off for
// export stays switched off.
void TKivo_Slide::Assign(const TKivo_Slide& source)
{
    TKivo_BoxList::Assign(source);
    FVisitors = source.FVisitors;
    FExportEnabled = source.FExportEnabled;
    FPhotoDuration = source.FPhotoDuration;
}

std::string TKivo_Slide::GetExportState() const
{
    return publishing::GridExportState(*this) + ThumbLimits(*this);
}

// ---- image wall ----------------------------------------------------------------------------

TKivo_ImageWall::TKivo_ImageWall()
{
    AddVisitorFields();
    // These starting values, a grid of 4 by 4 or 16 thumbnails, are set at construction, so a
    // later Assign or AssignXML can replace them.
    SetThumbnailColumns(4);
    SetThumbnailRows(4);
    SetFrameWidth(6);
}

void TKivo_ImageWall::InitInfo()
{
    MakeNodeInfo("ImageWall", AlbumKindIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivo_ImageWall::Clone() const
{
    auto node = New<TKivo_ImageWall>();
    node->Assign(*this);
    return node;
}

void TKivo_ImageWall::Assign(const TKivo_ImageWall& source)
{
    TKivo_BoxList::Assign(source);
    FVisitors = source.FVisitors;
    FExportEnabled = source.FExportEnabled;
}

std::string TKivo_ImageWall::GetExportState() const
{
    return publishing::GridExportState(*this) + ThumbLimits(*this);
}

// ---- Media RSS album -----------------------------------------------------------------------

TKivo_PicLens::TKivo_PicLens()
{
    AddVisitorFields();
    AddPhotoDurationField(FPhotoDuration);
}

void TKivo_PicLens::InitInfo()
{
    // The type name given here differs from the class name, while the icon is still looked up by
    // the class name.
    MakeNodeInfo("Cooliris", AlbumKindIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivo_PicLens::Clone() const
{
    auto node = New<TKivo_PicLens>();
    node->Assign(*this);
    return node;
}

void TKivo_PicLens::Assign(const TKivo_PicLens& source)
{
    TKivo_BoxList::Assign(source);
    FVisitors = source.FVisitors;
    FPhotoDuration = source.FPhotoDuration;
}

std::string TKivo_PicLens::GetExportState() const
{
    std::string state = publishing::GridExportState(*this) + ThumbLimits(*this);
    // The protection files follow the visitors: turning protection on or revoking a visitor
    // must reach the server. Passwords enter as digests, not in clear.
    state += FVisitors.PasswordEnabled ? "PasswordEnabled" : "PasswordNotEnabled";
    // The digest is taken of the password as held, whereas HtpasswdText converts it to
    // Windows-1252 first. The two can differ for characters beyond ASCII, so this value serves
    // only to notice a change and cannot stand in for the entry in the protection file.
    for (std::size_t i = 0; i < FVisitors.Logins.size(); ++i) {
        const std::string password
            = i < FVisitors.Passwords.size() ? FVisitors.Passwords[i] : std::string();
        THash_sha1 sha1;
        state += "/" + FVisitors.Logins[i] + "/" + sha1.ComputeHashb64(password) + "/";
    }
    return state;
}

void TKivo_PicLens::ResetExported(int Mode)
{
    publishing::ResetAlbumExported(*this, *FChecker, Mode);
}

void TKivo_PicLens::CheckExported(int Mode)
{
    // Only this call passes the state on; resetting and unchecking work from the album, the
    // checker and the mode alone.
    publishing::CheckAlbumExported(*this, *FChecker, GetExportState(), Mode);
}

void TKivo_PicLens::UncheckExported(int Mode)
{
    publishing::UncheckAlbumExported(*this, *FChecker, Mode);
}
