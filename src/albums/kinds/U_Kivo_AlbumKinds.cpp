/*
 * Reads album kinds from project XML, describes an album's publishable content as a fingerprint
 * text, and queues a photo album's files. Constructors bind saved fields to lambdas over the
 * node's own members; AssignXML reads the children first and the fields after them. FTPExport
 * hands the fingerprint and the album's tracker, FChecker, to AlbumChanged, queues the album's own
 * files when that answers true, and then goes through the pictures, which have trackers of their
 * own. The run mode, 0 for a preview and 1 for a publication, keeps the two kinds of run apart.
 */
#include "U_Kivo_AlbumKinds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AlbumOutput.h"
#include "C_Hashes.h"
#include "Format.h"
#include "HostingService.h"
#include "PasswordBox.h"
#include "StrUtils.h"
#include "U_AlbarixExporter.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Xml.h"
#include "U_UniFile.h"

using publishing::TextElem;

namespace {

// A copy of an element without its "Children" item: the grid reads the fields and finishes
// its texts from it, the album reads the children itself.
std::unique_ptr<TKivo_XmlElem> CopyElem(const TKivo_XmlElem& elem, bool withChildren)
{
    auto copy = std::make_unique<TKivo_XmlElem>(elem.Name);
    copy->Props = elem.Props;
    copy->Text = elem.Text;
    copy->TextKind = elem.TextKind;
    // Only the outermost level is filtered: the recursive call passes true, so an item named
    // "Children" deeper down is still copied.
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
    // Without an element there is nothing to copy or search, so the base class alone handles the
    // null.
    if (xml == nullptr) {
        TKivo_FTPExportable2::AssignXML(xml, parserInfo);
        return;
    }
    // The base class gets this copy, in which it finds no "Children"; handing it `xml` itself
    // would show it the items that ReadChildren has already turned into nodes.
    const std::unique_ptr<TKivo_XmlElem> fields = CopyElem(*xml, false);
    for (const auto& item : xml->Items)
        if (item->Name == "Children")
            ReadChildren(*item, parserInfo);
    TKivo_FTPExportable2::AssignXML(fields.get(), parserInfo);
}

void TKivo_AlbumKind::ReadChildren(const TKivo_XmlElem& children, TXMLParserInfo& parserInfo)
{
    // The children are read before the album's fields: its name as the file gives it.
    std::string name = GetName();
    // GetName() still holds the name from before the load, so the "Name" item beside the children
    // is preferred. It serves the skip reports below; an element without a parent leaves the old
    // name in use.
    if (children.Parent != nullptr)
        for (const auto& item : children.Parent->Items)
            if (const std::string* value = item->Name == "Name" ? item->FindProp("Value") : nullptr)
                name = *value;
    for (const auto& elem : children.Items) {
        // An element called "PhotoBoxList" is created as a "PhotoAlbum" node; other element names
        // are looked up as they stand.
        const std::string type = elem->Name == "PhotoBoxList" ? "PhotoAlbum" : elem->Name;
        std::unique_ptr<TKivo_Node> child = GenInstance(FindNodeInfo(type));
        if (child) {
            // The child works on a copy, so its own progress steps do not move the album's count,
            // which goes up by one Step per element below.
            TXMLParserInfo childInfo = parserInfo;
            child->AssignXML(elem.get(), childInfo);
            // The picture node has reported its missing file itself; it stays out.
            const auto* picture = dynamic_cast<const TKivo_PhotoAlbum*>(child.get());
            // Dropping the node here, before Add, keeps the second report away: ReportSkippedItem
            // runs for a refused node or an unknown type, not for a picture whose file is missing.
            if (picture != nullptr && !UniFileExists(picture->FileName()))
                child.reset();
            else if (!Add(child)) // a refused node is freed with `child`
                ReportSkippedItem(parserInfo, *elem, name);
        } else {
            ReportSkippedItem(parserInfo, *elem, name);
        }
        // Skipped elements count as well, so the bar keeps pace with the file. The cap holds
        // rounding and surplus steps at 100: 95 with a step of 10 gives 100.
        parserInfo.Progress = std::min(100.0f, parserInfo.Progress + parserInfo.Step);
        if (parserInfo.OnProgress)
            parserInfo.OnProgress(parserInfo.Progress);
    }
}

std::string TKivo_AlbumKind::PageName(bool plainPages) const
{
    return UniExtractFileBaseName(FileName()) + (plainPages ? std::string(".html") : FileExt());
}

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
        "Passwords",
        [this] {
            // Saving also updates StoredPasswords, so the next save has this result as its
            // previous value. Entries are paired by position. A password that could not be opened
            // is empty in memory, and ProtectAll then answers the stored text instead of wiping
            // it.
            return FVisitors.StoredPasswords
                = passwords::ProtectAll(FVisitors.Passwords, FVisitors.StoredPasswords);
        },
        [this](const AOWS& v) {
            // The stored text is kept beside the opened passwords, because UnprotectAll turns a
            // value it cannot open into an empty string and the getter above needs the original to
            // write back.
            FVisitors.StoredPasswords = v;
            FVisitors.Passwords = passwords::UnprotectAll(v);
        });
}

// The lambdas hold a reference to `duration`, not its value, so it must live as long as the node's
// fields do; the constructors here pass a member of the same node.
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

std::unique_ptr<TKivo_Node> TKivo_Album::Clone() const
{
    // New runs the constructor, which binds the field lambdas to the new node's own members;
    // Assign then brings the values over. The other kinds clone in the same way, each naming its
    // own class.
    auto node = New<TKivo_Album>();
    node->Assign(*this);
    return node;
}

void TKivo_Album::Assign(const TKivo_Album& source)
{
    TKivo_BoxList::Assign(source);
    // The visitors are copied whole, stored passwords included, so a copy can still write back a
    // password that could not be opened.
    FVisitors = source.FVisitors;
    FPhotoDuration = source.FPhotoDuration;
}

std::string TKivo_Album::GetExportState() const
{
    // The folder name and colon must stay at the front: FTPExport cuts the fingerprint at its
    // first colon to see whether the folder was renamed.
    std::string state = FolderName() + ":" + publishing::GridExportState(*this);
    state += FVisitors.PasswordEnabled ? "PasswordEnabled" : "PasswordNotEnabled";
    for (std::size_t i = 0; i < FVisitors.Logins.size(); ++i) {
        const std::string password
            = i < FVisitors.Passwords.size() ? FVisitors.Passwords[i] : std::string();
        state += "/" + FVisitors.Logins[i] + "/" + password + "/";
    }
    state += ThumbLimits(*this);
    // "gallery.xml" carries the duration: a changed one must be published.
    state += platform::FloatToStrGeneral(FPhotoDuration);
    // Captions and comments are written into "gallery.xml", so editing one must change the
    // fingerprint. They are added in child order, so swapping two pictures with different captions
    // changes it too.
    state += "/comments/";
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* picture = dynamic_cast<const TKivo_PhotoBoxList*>(GetChild(i)))
            state += picture->Caption() + "/" + picture->Comments() + "/";
    return state;
}

namespace {

// Position 1 and every value outside 0 to 3 give "left", so an odd number from a file still yields
// a valid word.
const char* NavPositionWord(int position)
{
    switch (position) {
    case 0:
        return "bottom";
    case 2:
        return "right";
    case 3:
        return "top";
    default:
        return "left";
    }
}

// Seconds as whole milliseconds, halves to even; a duration no file can mean gives 0.
std::string DurationMilliseconds(double seconds)
{
    // 0.0625 seconds is 62.5 ms and gives "62", while 0.1875 is 187.5 and gives "188". The range
    // check has to stand before the cast, since converting NaN, infinity or a value too large for
    // long long is undefined.
    const double ms = std::nearbyint(seconds * 1000.0);
    if (!std::isfinite(ms) || std::fabs(ms) > 1e15)
        return "0";
    return std::to_string(static_cast<long long>(ms));
}

} // namespace

std::unique_ptr<TKivo_XmlElem> TKivo_Album::GalleryXml() const
{
    auto root = std::make_unique<TKivo_XmlElem>("simpleviewerGallery");
    root->AddProp("maxImageWidth", std::to_string(MaxImageWidth()));
    root->AddProp("maxImageHeight", std::to_string(MaxImageHeight()));
    root->AddProp("textColor", "0x" + Color4bToHex(TextColor()));
    root->AddProp("frameColor", "0x" + Color4bToHex(FrameColor()));
    root->AddProp("bgColor", "0x" + Color4bToHex(BGColor()));
    root->AddProp("captionTextColor", "0x" + Color4bToHex(CaptionTextColor()));
    root->AddProp("frameWidth", std::to_string(FrameWidth()));
    root->AddProp("stagePadding", std::to_string(StagePadding()));
    root->AddProp("thumbnailColumns", std::to_string(ThumbnailColumns()));
    root->AddProp("thumbnailRows", std::to_string(ThumbnailRows()));
    root->AddProp("navPosition", NavPositionWord(NavPosition()));
    // The title is the one free text among these properties and so is escaped; the others are
    // numbers, colour digits, fixed words or empty.
    root->AddProp("title", XmlEscape(Title()));
    root->AddProp("enableRightClickOpen", EnableRigthClickOpen() ? "true" : "false");
    root->AddProp("backgroundImagePath", "");
    root->AddProp("imagePath", "");
    root->AddProp("thumbPath", "");
    root->AddProp("photoDuration", DurationMilliseconds(FPhotoDuration));
    // QueuePictures takes its names from the same function, so each "filename" matches the file
    // queued under "images/". The list is indexed by child position and needs an entry for every
    // child, even one that is no picture and gets empty texts.
    const std::vector<std::string> names = publishing::PictureWebNames(*this);
    for (int i = 0; i < GetChildCount(); ++i) {
        const auto* photo = dynamic_cast<const TKivo_PhotoBoxList*>(GetChild(i));
        auto* image = root->AddItem(std::make_unique<TKivo_XmlElem>("image"));
        image->AddItem(TextElem("filename", names[static_cast<std::size_t>(i)] + ".jpg"));
        // Users write markup into captions: it stays when it is well-formed, else it is
        // escaped, so the file always reads.
        image->AddItem(TextElem(
            "Caption", photo ? photo->Caption() : std::string(), TKivo_XmlTextKind::Markup));
        image->AddItem(TextElem("Comments",
            photo ? platform::ReplaceAll(photo->Comments(), "\r\n", "\n") : std::string(),
            TKivo_XmlTextKind::Markup));
    }
    return root;
}

bool TKivo_Album::WriteGallery(TAlbarixExporter& exporter, const std::string& folder)
{
    // The variable name makes QueueDataFile add the script twin "gallery.xml.js". It returns
    // nothing, so there is no failure to pass on.
    publishing::QueueDataFile(
        exporter, FChecker.get(), *GalleryXml(), folder + "/gallery.xml", "albarixGalleryXml");
    return true;
}

bool TKivo_Album::WritePhotosRss(TAlbarixExporter& exporter, const std::string& folder)
{
    // No variable name is given, so the feed gets no script twin. Its thumbnails are looked for in
    // the default "piclens_thumbs", which QueuePictures fills.
    publishing::QueueDataFile(
        exporter, FChecker.get(), *publishing::PhotosRssXml(*this), folder + "/photos.rss");
    return true;
}

bool TKivo_Album::QueuePictures(TAlbarixExporter& exporter, const std::string& folder)
{
    const int mode = exporter.Preview ? 0 : 1;
    const std::vector<std::string> names = publishing::PictureWebNames(*this);
    for (int i = 0; i < GetChildCount(); ++i) {
        // A cancelled run leaves the loop but still answers true: stopping is not a failure of the
        // album.
        if (exporter.IsTerminated())
            break;
        auto* picture = dynamic_cast<TKivo_PhotoAlbum*>(GetChild(i));
        if (picture == nullptr)
            continue;
        const std::string& webName = names[static_cast<std::size_t>(i)];
        publishing::PictureTakesPart(*picture, mode);
        // A picture whose stored state equals its present one is not queued again. The web name is
        // part of the question, so the state is asked for under the name used in this run.
        if (picture->LastExportState() == picture->GetExportState(webName))
            continue;
        TKivo_Checker* checker = picture->Checker();
        // Both publish calls below share this tracker, so it is cleared once before the first and
        // not between them.
        checker->Clear();
        const std::string name = webName + ".jpg";
        exporter.NPPublishPhoto(*picture, checker, MaxImageWidth(), MaxImageHeight(),
            folder + "/images/" + name, 64, 64, folder + "/thumbs/" + name, Quality(), -1);
        exporter.NPPublishPhoto(
            *picture, checker, 320, 320, folder + "/piclens_thumbs/" + name, Quality(), -1);
    }
    return true;
}

bool TKivo_Album::FTPExport(TAlbarixExporter& exporter)
{
    const bool preview = exporter.Preview;
    const int mode = preview ? 0 : 1;
    const std::string fingerprint = GetExportState();
    const bool changed = publishing::AlbumChanged(*FChecker, fingerprint, preview);
    publishing::WarnUnprotected(exporter, GetName(), FVisitors);

    // A new folder name means no picture is on the server under it yet: every picture's
    // state of this run's mode is forgotten (whatever mode its tracker was left in).
    const std::size_t colon = fingerprint.find(':');
    if (colon != std::string::npos && colon > 0) {
        const std::string stored = FChecker->GetLastExportState();
        // The colon is compared too, so "trip" and "trip2" count as different folders: "trip:" is
        // set against "trip2". An empty stored state also differs, which clears the pictures
        // before a first publication. This must come before QueuePictures, which skips pictures by
        // these states.
        if (stored.compare(0, colon + 1, fingerprint, 0, colon + 1) != 0) {
            for (int i = 0; i < GetChildCount(); ++i)
                if (auto* picture = dynamic_cast<TKivo_PhotoAlbum*>(GetChild(i))) {
                    // The mode is set first because the tracker keeps a state per mode; otherwise
                    // the state of the other kind of run could be erased.
                    picture->Checker()->Mode = mode;
                    picture->SetLastExportState(std::string());
                }
        }
    }

    bool result = true;
    // An unchanged album skips its own files only; the pictures are still examined further down,
    // since one of them may have changed by itself.
    if (changed) {
        FChecker->Clear();
        const std::string folder = publishing::AlbumRunFolder(exporter, *this);
        // Asked before each step, so the first failure or a cancellation skips all the rest. A
        // cancellation leaves `result` as it was, so a stopped run can still answer true.
        auto goOn = [&] { return result && !exporter.IsTerminated(); };
        if (goOn())
            result
                = publishing::QueueTemplateFiles(exporter, FChecker.get(), TemplatePath(), folder);
        if (goOn())
            result = publishing::QueueViewer(exporter, FChecker.get(), "photo viewer.js", folder);
        if (goOn())
            result = publishing::QueueFilledPage(exporter, *this, FChecker.get(),
                TemplatePath() + "/index.html", folder, PageName(publishing::PlainPages(exporter)));
        if (goOn())
            result = WriteGallery(exporter, folder);
        if (goOn())
            result = WriteMenuEntry(exporter, folder);
        if (goOn())
            result = WritePhotosRss(exporter, folder);
        if (goOn() && !preview)
            result = RenderPreviewPicture(exporter);
        // The two files are queued only for the hosting service's own host; for other targets
        // WarnUnprotected has been called above.
        if (goOn() && publishing::ProtectionFilesWanted(exporter)) {
            result = WriteHtaccess(exporter);
            if (goOn())
                result = WriteHtpasswd(exporter);
        }
    }
    if (result && !exporter.IsTerminated())
        result = QueuePictures(exporter, publishing::AlbumRunFolder(exporter, *this));
    return result;
}

std::string TKivo_Album::PageName(bool plainPages) const
{
    // The page is named "index" whatever FileName() says, unlike the shared version: with a
    // FileExt() of ".php" it is "index.php".
    return plainPages ? std::string("index.html") : "index" + FileExt();
}

void TKivo_Album::ResetExported(int Mode)
{
    publishing::ResetAlbumExported(*this, *FChecker, Mode);
}

void TKivo_Album::CheckExported(int Mode)
{
    // The fingerprint is computed again at this moment rather than kept from FTPExport; resetting
    // and unchecking need none.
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

std::string TKivo_SlideShow::PageName(bool) const
{
    // The file name is used whole, with its own extension, in previews and publications alike.
    return FileName();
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

void TKivo_Slide::Assign(const TKivo_Slide& source)
{
    TKivo_BoxList::Assign(source);
    FVisitors = source.FVisitors;
    FExportEnabled = source.FExportEnabled;
    FPhotoDuration = source.FPhotoDuration;
}

std::string TKivo_Slide::GetExportState() const
{
    // The limits are appended as bare digits: 80 and 60 add "8060" to the grid's state.
    return publishing::GridExportState(*this) + ThumbLimits(*this);
}

// ---- image wall ----------------------------------------------------------------------------

TKivo_ImageWall::TKivo_ImageWall()
{
    AddVisitorFields();
    // These are starting values for a new wall, a grid of 4 by 4 or 16 thumbnails; fields read or
    // assigned later replace them.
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
    // This kind's node name differs from its class name, and the icon is chosen by the class name.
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
    for (std::size_t i = 0; i < FVisitors.Logins.size(); ++i) {
        const std::string password
            = i < FVisitors.Passwords.size() ? FVisitors.Passwords[i] : std::string();
        // The hasher is made anew for each login, so nothing carries over from the password
        // before. A login without a password at its position gets the digest of an empty text, and
        // passwords beyond the last login are left out.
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
    publishing::CheckAlbumExported(*this, *FChecker, GetExportState(), Mode);
}

void TKivo_PicLens::UncheckExported(int Mode)
{
    publishing::UncheckAlbumExported(*this, *FChecker, Mode);
}
