/*
 * Keeps the page settings of a media list and publishes a media channel as a folder with a viewer,
 * an index page, a data document and the videos. The list's own values sit in one struct, which
 * the getters, setters and registered fields reach under the node lock. The grid below holds sizes
 * of its own, so a call qualified with the grid's class changes a different value from the
 * unqualified one. Publishing is a chain of steps that goes on only while the earlier ones
 * succeeded and the run is not stopped. The data document and the child export count children by
 * the same index, which ties each entry to its video.
 */
#include "U_Kivo_MediaChannel.h"

#include "AlbumOutput.h"

#include <mutex>

#include "File.h"
#include "PasswordBox.h"
#include "U_AlbarixExporter.h"
#include "U_Kivo_BoxListTemplate.h"
#include "U_Kivo_Xml.h"
#include "U_UniFile.h"
#include "VideoAlbumOutput.h"

TKivo_MediaList::TKivo_MediaList()
    : FPicture(New<TKivo_PhotoBoxList>())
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
            // Reading this field also writes: the protected form just made is kept and handed in
            // again at the next save, together with the plain passwords.
            return FVisitors.StoredPasswords
                = passwords::ProtectAll(FVisitors.Passwords, FVisitors.StoredPasswords);
        },
        [this](const AOWS& v) {
            // The protected form is kept as it was read, beside the plain passwords made from it,
            // so that the next save starts from both.
            FVisitors.StoredPasswords = v;
            FVisitors.Passwords = passwords::UnprotectAll(v);
        });
    // The inner closures outlive this call, so they capture the member pointer by value. Going
    // through Read and Store puts each access by field name under the lock.
    auto text = [this](const char* name, std::string Page::*field) {
        AddFields(
            name, [this, field] { return Read(field); },
            [this, field](const std::string& v) { Store(field, v); });
    };
    auto colour = [this](const char* name, TColor4b Page::*field) {
        AddFieldc4b(
            name, [this, field] { return Read(field); },
            [this, field](const TColor4b& v) { Store(field, v); });
    };
    text("FileExt", &Page::FileExt);
    text("FolderName", &Page::FolderName);
    colour("TextColor", &Page::TextColor);
    text("Title", &Page::Title);
    text("Comments", &Page::Comments);
    text("PDP", &Page::PDP);
    colour("BGColor", &Page::BGColor);
    colour("FrameColor", &Page::FrameColor);
    AddFieldi(
        "FrameWidth", [this] { return FrameWidth(); },
        [this](const std::int32_t& v) { Store(&Page::FrameWidth, int(v)); });
    // Unlike the frame width, the two sizes use their full setters: setting the field by name also
    // passes the value to the children present at that moment.
    AddFieldi(
        "MaxWidth", [this] { return MaxWidth(); },
        [this](const std::int32_t& v) { SetMaxWidth(v); });
    AddFieldi(
        "MaxHeight", [this] { return MaxHeight(); },
        [this](const std::int32_t& v) { SetMaxHeight(v); });
}

TKivo_MediaList::~TKivo_MediaList() = default;

void TKivo_MediaList::Assign(const TKivo_MediaList& source)
{
    TKivo_BoxList::Assign(source);
    FVisitors = source.FVisitors;
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FPage = source.FPage;
}

void TKivo_MediaList::AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo)
{
    // The base reading comes first because it fills the page texts through the registered fields,
    // whose setters take the lock themselves. The lock below is taken only afterwards, for the
    // decoding.
    TKivo_FTPExportable2::AssignXML(xml, parserInfo);
    auto decode = [](std::string text) {
        // Six characters become one, and the search resumes behind the new quote. In "say
        // &quot;hi&quot;" the first match is at 4; after the replacement the search starts at 5
        // and finds the second at 7, leaving say "hi". A text without the entity comes back
        // unchanged.
        for (auto at = text.find("&quot;"); at != std::string::npos; at = text.find("&quot;", at))
            text.replace(at, 6, "\"", 1), ++at;
        return text;
    };
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FPage.Title = decode(FPage.Title);
    FPage.Comments = decode(FPage.Comments);
    FPage.PDP = decode(FPage.PDP);
}

std::string TKivo_MediaList::FolderName() const
{
    return Read(&Page::FolderName);
}
void TKivo_MediaList::SetFolderName(const std::string& v)
{
    Store(&Page::FolderName, v);
}
std::string TKivo_MediaList::FileExt() const
{
    return Read(&Page::FileExt);
}
std::string TKivo_MediaList::Title() const
{
    return Read(&Page::Title);
}
std::string TKivo_MediaList::Comments() const
{
    return Read(&Page::Comments);
}
std::string TKivo_MediaList::PDP() const
{
    return Read(&Page::PDP);
}
TColor4b TKivo_MediaList::TextColor() const
{
    return Read(&Page::TextColor);
}
TColor4b TKivo_MediaList::BGColor() const
{
    return Read(&Page::BGColor);
}
TColor4b TKivo_MediaList::FrameColor() const
{
    return Read(&Page::FrameColor);
}
int TKivo_MediaList::FrameWidth() const
{
    return Read(&Page::FrameWidth);
}
int TKivo_MediaList::MaxWidth() const
{
    return Read(&Page::MaxWidth);
}
int TKivo_MediaList::MaxHeight() const
{
    return Read(&Page::MaxHeight);
}

// Reaches direct children only. A child without a field of that name, with one of another type, or
// with one that has no setter is passed over silently, so mixed children are allowed.
void TKivo_MediaList::HandOn(const char* field, int value)
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (TField* f = GetChild(i)->GetField(field))
            if (auto* typed = dynamic_cast<TFieldi*>(f); typed && typed->setMethod)
                typed->setMethod(value);
}

void TKivo_MediaList::SetMaxWidth(int value)
{
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FPage.MaxWidth = value;
    // The children's setters run while this list's lock is still held. A child added later does
    // not receive the value from here.
    HandOn("MaxImageWidth", value);
}

void TKivo_MediaList::SetMaxHeight(int value)
{
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FPage.MaxHeight = value;
    HandOn("MaxImageHeight", value);
}

void TKivo_MediaList::ImportTemplate(const std::string& filename)
{
    TKivo_BoxList::ImportTemplate(filename);
    // The file is read again here for the list's own values. The template's image size then goes
    // to two places: the grid's limits through the qualified setters, and the list's own size,
    // which is also handed on to the children.
    const std::unique_ptr<TKivo_BoxListTemplate> tmpl = boxlist::ReadTemplateFile(filename);
    SetTextColor(tmpl->TextColor());
    SetBGColor(tmpl->BGColor());
    TKivo_BoxList::SetCaptionTextColor(tmpl->CaptionTextColor());
    SetFrameColor(tmpl->FrameColor());
    SetFrameWidth(tmpl->FrameWidth());
    TKivo_BoxList::SetMaxImageWidth(tmpl->MaxImageWidth());
    TKivo_BoxList::SetMaxImageHeight(tmpl->MaxImageHeight());
    SetMaxWidth(tmpl->MaxImageWidth());
    SetMaxHeight(tmpl->MaxImageHeight());
    SetFileExt(tmpl->FileExt());
}

void TKivo_MediaList::FillPageTemplate(std::string& stream, const std::string& version) const
{
    // The values are gathered through getters that each lock briefly, so no lock of the list is
    // held while the page is filled. The stream brings the template text in and takes the finished
    // page out.
    TKivo_VideoPageValues page;
    page.Title = Title();
    page.Comments = Comments();
    page.PDP = PDP();
    page.TextColor = TextColor();
    page.BGColor = BGColor();
    page.MaxImageWidth = TKivo_BoxList::MaxImageWidth();
    page.MaxImageHeight = TKivo_BoxList::MaxImageHeight();
    page.Version = version;
    stream = FillVideoPageTemplate(stream, page);
}

// ---- media channel -------------------------------------------------------------------------

TKivo_MediaChannel::TKivo_MediaChannel()
{
    AddFieldi(
        "Format", [this] { return std::int32_t(Format()); },
        [this](const std::int32_t& v) { SetFormat(Zarn_VIDEO_FORMAT(v)); });
}

void TKivo_MediaChannel::AfterNaming()
{
    // The node's own naming is called directly: the channel's override would find the folder name
    // empty and fill it with "Media channel". The sizes are likewise written straight to the page
    // values, so nothing is handed to children.
    TKivo_Node::SetName("Media channel");
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FPage.MaxWidth = 640;
    FPage.MaxHeight = 480;
}

void TKivo_MediaChannel::InitInfo()
{
    MakeNodeInfo("MediaChannel", AlbumKindIcon(kClassName));
}

void TKivo_MediaChannel::SetName(const std::string& value)
{
    TKivo_MediaList::SetName(value);
    // Only the first name given becomes the folder. Named "Trip" and later renamed "Tour", the
    // channel still publishes into "Trip".
    if (FolderName().empty())
        SetFolderName(value);
}

std::unique_ptr<TKivo_Node> TKivo_MediaChannel::Clone() const
{
    auto node = New<TKivo_MediaChannel>();
    node->Assign(*this);
    return node;
}

void TKivo_MediaChannel::Assign(const TKivo_MediaChannel& source)
{
    TKivo_MediaList::Assign(source);
    // Stored plainly: the copy does not read the template again.
    if (auto* field = dynamic_cast<TFields*>(GetField("TemplatePath")))
        field->setMethod(source.TemplatePath());
    // The source's lock is released before this node's is taken, so this line never holds both.
    SetFormat(source.Format());
}

Zarn_VIDEO_FORMAT TKivo_MediaChannel::Format() const
{
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    return FFormat;
}

void TKivo_MediaChannel::SetFormat(Zarn_VIDEO_FORMAT value)
{
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    // Only the format is stored; no size is recalculated. To affect the height chosen by a
    // template import, the format must be set before that import.
    FFormat = value;
}

void TKivo_MediaChannel::ImportTemplate(const std::string& filename)
{
    TKivo_MediaList::ImportTemplate(filename);
    // The width must be read after the base import, which has just set it from the template. Only
    // the grid's height is then replaced; the list's own height keeps the template's value.
    const int width = TKivo_BoxList::MaxImageWidth();
    TKivo_BoxList::SetMaxImageHeight(
        VideoFormatHeight(Format(), width, TKivo_BoxList::MaxImageHeight()));
}

std::unique_ptr<TKivo_XmlElem> TKivo_MediaChannel::DataXml() const
{
    // The ratio comes from the list's own size, not the grid's, and the same text is used for the
    // root and each video.
    const std::string ratio = VideoAspectRatioText(MaxWidth(), MaxHeight());
    auto root = std::make_unique<TKivo_XmlElem>("mediaChannel");
    root->AddProp("maxImageWidth", std::to_string(MaxWidth()));
    root->AddProp("maxImageHeight", std::to_string(MaxHeight()));
    root->AddProp("frameColor", "0x" + Color4bToHex(FrameColor()));
    root->AddProp("backgroundColor", "0x" + Color4bToHex(BGColor()));
    root->AddProp("frameSize", std::to_string(FrameWidth()));
    root->AddProp("aspectRatio", ratio);
    root->AddProp("autoPlay", "true");
    for (int i = 0; i < GetChildCount(); ++i) {
        TKivo_XmlElem* video = root->AddItem(std::make_unique<TKivo_XmlElem>("video"));
        video->AddProp("aspectRatio", ratio);
        TKivo_XmlElem* file = video->AddItem(std::make_unique<TKivo_XmlElem>("filename"));
        // The number is the child's position among all children, so the third is
        // "videos/video_2.flv" whatever its kind. It must stay in step with the index passed on in
        // FTPExportChildren.
        file->Text = "videos/video_" + std::to_string(i) + ".flv";
        if (dynamic_cast<TKivo_VideoAlbum*>(GetChild(i)))
            file->AddProp("aspectRatio", ratio);
    }
    return root;
}

bool TKivo_MediaChannel::WriteDataXml(TAlbarixExporter& exporter)
{
    // This choice of folder must match the one in FTPExport, or the data document would land apart
    // from the viewer and page.
    const std::string folder = exporter.Preview ? std::string("test") : FolderName();
    videoalbum::QueueDataFile(exporter, Checker(), *DataXml(), folder + "/data.xml");
    return true;
}

std::string TKivo_MediaChannel::GetFTPFolder() const
{
    return FolderName();
}

std::string TKivo_MediaChannel::PageName(bool plainPages) const
{
    return videoalbum::PageName(plainPages, FileExt());
}

bool TKivo_MediaChannel::FTPExport(TAlbarixExporter& exporter)
{
    TKivo_Checker& checker = *Checker();
    checker.Setpreview(exporter.Preview);
    checker.Clear();
    publishing::WarnUnprotected(exporter, GetName(), FVisitors);
    const std::string folder = exporter.Preview ? std::string("test") : FolderName();
    bool result = true;
    // Captures by reference, so each call sees the latest result. A stopped run skips the
    // remaining steps but leaves the result as it was: stopping alone does not turn it false.
    const auto goOn = [&] { return result && !exporter.IsTerminated(); };
    // Resolved once and used for both the copied files and the page, so that the two come from the
    // same template.
    const std::string templatePath = PublishedVideoTemplatePath(TemplatePath());
    if (!exporter.IsTerminated())
        result = videoalbum::CopyTemplate(exporter, Checker(), templatePath, folder);
    if (goOn())
        result = videoalbum::QueueViewer(exporter, Checker(), folder);
    if (goOn())
        result = videoalbum::QueuePage(exporter, Checker(), templatePath, folder,
            PageName(publishing::PlainPages(exporter)), GetName(),
            [this](std::string& page, const std::string& version) {
                FillPageTemplate(page, version);
            });
    if (goOn())
        result = WriteDataXml(exporter);
    if (videoalbum::ProtectionWanted(exporter)) {
        if (goOn())
            result = videoalbum::QueueHtaccess(exporter, Checker(), FVisitors, FolderName());
        if (goOn())
            result = videoalbum::QueueHtpasswd(
                exporter, Checker(), FVisitors, FolderName(), GetName());
    }
    if (goOn())
        FTPExportChildren(exporter);
    return result;
}

bool TKivo_MediaChannel::FTPExportChildren(TAlbarixExporter& exporter)
{
    const publishing::FolderGuard guard(exporter);
    exporter.ChangeDir(exporter.Preview ? std::string("test") : FolderName());
    // The second change is relative to the first: a channel with the folder "Trip" puts its videos
    // in "Trip/videos", a preview in "test/videos".
    exporter.ChangeDir("videos");
    bool result = true;
    for (int i = 0; i < GetChildCount() && result && !exporter.IsTerminated(); ++i)
        if (publishing::Exportable* child = AsExportable(GetChild(i)))
            result = child->FTPExportAsChild(exporter, i);
    return result;
}
