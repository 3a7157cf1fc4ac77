/*
 * Holds the texts, colours, sizes and visitor logins of a media list and of the channel built on
 * it, and makes them reachable by field name. Page values sit in FPage, and the methods here that
 * change it directly hold Mutex. A new maximum size is also passed down to the children, while
 * copying the page or setting the channel's defaults does not do so.
 */
#include "U_Kivo_MediaChannel.h"

#include <mutex>

TKivo_MediaList::TKivo_MediaList()
    : FPicture(New<TKivo_PhotoBoxList>())
{
    AddFieldb(
        "PasswordEnabled", [this] { return FVisitors.PasswordEnabled; },
        [this](const bool& v) { FVisitors.PasswordEnabled = v; });
    AddFieldsv(
        "Logins", [this] { return FVisitors.Logins; },
        [this](const AOWS& v) { FVisitors.Logins = v; });
    AddFieldsv(
        "Passwords", [this] { return FVisitors.Passwords; },
        [this](const AOWS& v) { FVisitors.Passwords = v; });
    // The inner lambdas take the member pointer by value, since they are called after this
    // constructor's locals are gone.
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
    // The base load comes first, as the decoding works on what it leaves in FPage. Mutex is taken
    // only afterwards, because setters such as SetMaxWidth lock it themselves.
    TKivo_FTPExportable2::AssignXML(xml, parserInfo);
    auto decode = [](std::string text) {
        // Six is the length of "&quot;", and ++at steps past the quote just put in:
        // "&quot;A&quot;" hits at 0, goes on from 1 and hits again at 2, giving A in plain quotes.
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

// Finds the setting by name in each child, so it needs no knowledge of the child's class. A child
// without the field, with a field of another type or without a setter is passed over.
void TKivo_MediaList::HandOn(const char* field, int value)
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (TField* f = GetChild(i)->GetField(field))
            if (auto* typed = dynamic_cast<TFieldi*>(f); typed && typed->setMethod)
                typed->setMethod(value);
}

void TKivo_MediaList::SetMaxWidth(int value)
{
    // Held until the children have the value too, so two calls at once cannot leave them with a
    // different width from FPage.
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FPage.MaxWidth = value;
    HandOn("MaxImageWidth", value);
}

void TKivo_MediaList::SetMaxHeight(int value)
{
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FPage.MaxHeight = value;
    HandOn("MaxImageHeight", value);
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
    // The qualified call goes round this class's SetName, which would take "Media channel" as the
    // folder and so keep the first real name from setting it.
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
    // Only an empty folder is filled: naming a new channel "Trip" sets the folder to "Trip", and a
    // later change to "Tour" leaves it.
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
    // Format() has released the source's lock before SetFormat takes this node's, so the two are
    // not held together.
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
    FFormat = value;
}
