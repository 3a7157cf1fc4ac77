/*
 * Escapes text for pages and data files, and decides whether an album or a picture has to be
 * published again. A fingerprint string built from a node's settings is compared with the one its
 * tracker stored; queued destinations wait in the tracker's list, and StoreIfComplete keeps the
 * new fingerprint only once that list is empty. Apart from BeginRun, the tracker's calls act on
 * its current Mode, so the album and picture functions set Mode first. Within a run, the marks
 * made by AlbumChanged and PictureTakesPart must come before the check functions.
 */
#include "U_Kivo_FTPExportable.h"

#include "StrUtils.h"
#include "U_Kivo_Album.h"

// The input is walked once, so an "&" that an escape brings in is not escaped again: "a<b" gives
// "a&lt;b". Other bytes pass through unchanged, which keeps multi-byte UTF-8 sequences whole.
std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string ReplaceAllFromStart(
    std::string_view oldText, std::string_view newText, std::string_view text)
{
    if (oldText.empty())
        return std::string(text);
    if (newText.find(oldText) != std::string_view::npos)
        return platform::ReplaceAll(text, oldText, newText);
    std::string out(text);
    // Restarting at the beginning can only find an occurrence that the replacement formed
    // with the text before it, which starts at most oldText.size() - 1 characters earlier;
    // resuming there answers the same as restarting, without the quadratic walk.
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = out.find(oldText, from);
        if (at == std::string::npos)
            return out;
        out.replace(at, oldText.size(), newText);
        // With "ab" replaced by nothing in "aabb", the hit at 1 leaves "ab"; from goes back to 0,
        // the newly formed "ab" is found too, and the result is empty.
        from = at >= oldText.size() - 1 ? at - (oldText.size() - 1) : 0;
    }
}

// No replacement text here contains a character that one of the five passes searches for, so each
// pass leaves the others' output alone. "a<b" becomes "a!!!tmpand!!!lt;b", and the last pass turns
// the marker into "&", giving "a&lt;b".
std::string HtmlEscapeMarked(std::string_view text)
{
    constexpr std::string_view kMark = "!!!tmpand!!!";
    std::string out(text);
    out = ReplaceAllFromStart("&", "!!!tmpand!!!amp;", out);
    out = ReplaceAllFromStart("<", "!!!tmpand!!!lt;", out);
    out = ReplaceAllFromStart(">", "!!!tmpand!!!gt;", out);
    out = ReplaceAllFromStart("\"", "!!!tmpand!!!quot;", out);
    out = ReplaceAllFromStart("'", "!!!tmpand!!!#39;", out);
    return ReplaceAllFromStart(kMark, "&", out);
}

// ---- export-state tracker -------------------------------------------------------------------

TKivo_Checker::TKivo_Checker()
    : Mutex("Checker")
{
}

namespace {

// The mode as an index; anything but 0 counts as a publication.
int ModeIndex(int mode)
{
    return mode == 0 ? 0 : 1;
}

} // namespace

void TKivo_Checker::Check(const std::string& value)
{
    std::lock_guard<TKivo_Mutex> lock(Mutex);
    List[ModeIndex(Mode)].push_back(value);
}

void TKivo_Checker::Uncheck(const std::string& value)
{
    std::lock_guard<TKivo_Mutex> lock(Mutex);
    std::vector<std::string>& list = List[ModeIndex(Mode)];
    std::erase_if(list, [&](const std::string& entry) { return platform::SameText(entry, value); });
}

void TKivo_Checker::Clear()
{
    std::lock_guard<TKivo_Mutex> lock(Mutex);
    List[ModeIndex(Mode)].clear();
}

bool TKivo_Checker::Empty() const
{
    return List[ModeIndex(Mode)].empty();
}

std::string TKivo_Checker::GetLastExportState() const
{
    return LastExportStateList[ModeIndex(Mode)];
}

void TKivo_Checker::SetLastExportState(const std::string& value)
{
    LastExportStateList[ModeIndex(Mode)] = value;
}

// With something still pending, the earlier fingerprint stays, so an album that differed from it
// still differs in the next run. A second call in the same run stores nothing, because the first
// one cleared the mark.
bool TKivo_Checker::StoreIfComplete(const std::string& fingerprint)
{
    const int index = ModeIndex(Mode);
    const bool store = TookPart[index] && Empty();
    if (store)
        LastExportStateList[index] = fingerprint;
    TookPart[index] = false;
    return store;
}

// Works on the mode passed in and leaves Mode itself and the pending lists as they are; the other
// mode's mark and fingerprint are not touched either.
void TKivo_Checker::BeginRun(int mode, bool forget)
{
    const int index = ModeIndex(mode);
    TookPart[index] = false;
    if (forget)
        LastExportStateList[index].clear();
}

// ---- exportable bases -----------------------------------------------------------------------

namespace publishing {

// The defaults queue nothing and answer true, so a kind that does not override them lets the
// target's loop go on.
bool Exportable::FTPExport(TAlbarixExporter&)
{
    return true;
}

bool Exportable::FTPExportChildren(TAlbarixExporter&)
{
    return true;
}

bool Exportable::FTPExportAsChild(TAlbarixExporter&, int)
{
    return true;
}

std::string Exportable::GetFTPFileName() const
{
    return {};
}

std::string Exportable::GetFTPFolder() const
{
    return {};
}

std::string Exportable::PageName(bool) const
{
    return GetFTPFileName();
}

// Kinds that keep no state publish in full on every run: nothing to forget or to store.
void Exportable::ResetExported(int) { }
void Exportable::CheckExported(int) { }
void Exportable::UncheckExported(int) { }

} // namespace publishing

void TKivo_FTPExportable2::AfterConstruction()
{
    InitInfo();
    SetName("BoxList");
    AfterNaming();
}

// A cast across the two bases that ExportableOn joins, so the result may be a different address
// from node. A null node gives null.
publishing::Exportable* AsExportable(TKivo_Node* node)
{
    return dynamic_cast<publishing::Exportable*>(node);
}

// ---- picture node ---------------------------------------------------------------------------

void TKivo_PhotoAlbum::InitInfo()
{
    MakeNodeInfo("PhotoAlbum", AlbumKindIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivo_PhotoAlbum::Clone() const
{
    auto node = New<TKivo_PhotoAlbum>();
    node->Assign(*this);
    return node;
}

// The rotation is written in every case, the flags only when set: "a.jpg" in black and white, with
// a rotation that prints as 90, gives "a.jpgBlackWhite90".
std::string TKivo_PhotoAlbum::GetExportState() const
{
    std::string state = FileName();
    if (BlackWhite())
        state += "BlackWhite";
    state += std::to_string(Rotation());
    if (AthentechPerfectlyClear())
        state += "AthentechPerfectlyClear";
    if (AthentechRedEye())
        state += "AthentechRedEye";
    return state;
}

// The empty string can't equal a fingerprint made with a web name, which holds at least the "/",
// so the picture counts as changed afterwards. Mode is set first because SetLastExportState writes
// to the current mode's slot, and it stays set after the call.
void TKivo_PhotoAlbum::ResetExported(int Mode)
{
    FChecker->Mode = Mode;
    FChecker->SetLastExportState(std::string());
}

std::string TKivo_PhotoAlbum::GetExportState(const std::string& webName) const
{
    return GetExportState() + "/" + webName;
}

void TKivo_PhotoAlbum::CheckExported(int Mode, const std::string& webName)
{
    FChecker->Mode = Mode;
    FChecker->StoreIfComplete(GetExportState(webName));
}

void TKivo_PhotoAlbum::UncheckExported(int Mode)
{
    ResetExported(Mode);
}

void TKivo_PhotoAlbum::MovedToOtherParent()
{
    TKivo_PhotoBoxList::MovedToOtherParent();
    ResetExported(0);
    ResetExported(1);
}

namespace publishing {

namespace {

template <class F> void ForEachPicture(TKivo_BoxList& album, F f)
{
    for (int i = 0; i < album.GetChildCount(); ++i)
        if (auto* picture = dynamic_cast<TKivo_PhotoAlbum*>(album.GetChild(i)))
            f(*picture);
}

} // namespace

void ResetAlbumExported(TKivo_BoxList& album, TKivo_Checker& checker, int Mode)
{
    checker.Mode = Mode;
    checker.SetLastExportState(std::string());
    ForEachPicture(album, [Mode](TKivo_PhotoAlbum& p) { p.ResetExported(Mode); });
}

// The album's own fingerprint and those of its pictures are stored independently: a picture with a
// pending file keeps its old one while the others are updated.
void CheckAlbumExported(
    TKivo_BoxList& album, TKivo_Checker& checker, const std::string& fingerprint, int Mode)
{
    checker.Mode = Mode;
    checker.StoreIfComplete(fingerprint);
    // The names are looked up by child position, not by a count of pictures, so this relies on
    // PictureWebNames giving an entry for every child, including those that are no
    // TKivo_PhotoAlbum.
    const std::vector<std::string> names = PictureWebNames(album);
    for (int i = 0; i < album.GetChildCount(); ++i)
        if (auto* picture = dynamic_cast<TKivo_PhotoAlbum*>(album.GetChild(i)))
            picture->CheckExported(Mode, names[static_cast<std::size_t>(i)]);
}

void UncheckAlbumExported(TKivo_BoxList& album, TKivo_Checker& checker, int Mode)
{
    ResetAlbumExported(album, checker, Mode);
}

// The mode has to be set before SetTookPart, which marks the current mode only. An unchanged album
// is marked as well.
bool AlbumChanged(TKivo_Checker& checker, const std::string& fingerprint, bool preview)
{
    checker.Setpreview(preview);
    checker.SetTookPart();
    return checker.GetLastExportState() != fingerprint;
}

void PictureTakesPart(TKivo_PhotoAlbum& picture, int mode)
{
    picture.Checker()->Mode = mode;
    picture.Checker()->SetTookPart();
}

// The order of the parts belongs to the fingerprint: swapping two pictures changes it, and so
// would rearranging this code, after which fingerprints stored earlier no longer match.
std::string GridExportState(const TKivo_BoxList& album)
{
    std::string state;
    for (int i = 0; i < album.GetChildCount(); ++i)
        if (auto* picture = dynamic_cast<const TKivo_PhotoBoxList*>(album.GetChild(i)))
            state += picture->FileName();
    for (const TColor4b& c :
        { album.TextColor(), album.FrameColor(), album.BGColor(), album.CaptionTextColor() })
        state += Color4bToHexARGB(c);
    for (const int v : { album.FrameWidth(), album.StagePadding(), album.ThumbnailColumns(),
             album.ThumbnailRows(), album.NavPosition() })
        state += std::to_string(v);
    state += album.Title() + album.Comments() + album.PDP();
    if (album.EnableRigthClickOpen())
        state += "T";
    state += album.BackgroundImagePath() + album.ImagePath() + album.ThumbPath();
    for (const int v : { album.MaxImageWidth(), album.MaxImageHeight(), album.Quality() })
        state += std::to_string(v);
    state += album.FileName() + album.FolderName() + album.FileExt() + album.TemplatePath();
    return state;
}

} // namespace publishing
