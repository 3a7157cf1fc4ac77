/*
 * Moves a box list's album settings to and from a template file and fills the placeholders of a
 * page. Export copies the list's fields into a short-lived node under the list's lock, turns it
 * into XML and writes the file after unlocking. Import loads the XML into a node that starts with
 * defaults, then hands its values to the list under the lock. FillPageTemplate stands apart from
 * that path: it decodes a page, puts in the list's current values and returns UTF-8 with CR LF
 * lines.
 */
#include "U_Kivo_BoxListTemplate.h"

#include <exception>
#include <mutex>

#include "File.h"
#include "KivoPageText.h"
#include "StrUtils.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_Xml.h"
#include "U_UniFile.h"

// Registers settings by name with a getter and a setter. The lambdas hold this, so they serve this
// one object. Render mode and animation duration are not registered.
TKivo_BoxListTemplate::TKivo_BoxListTemplate()
{
    AddFieldc4b(
        "TextColor", [this] { return TextColor(); },
        [this](const TColor4b& v) { SetTextColor(v); });
    AddFieldc4b(
        "BGColor", [this] { return BGColor(); }, [this](const TColor4b& v) { SetBGColor(v); });
    AddFieldc4b(
        "CaptionTextColor", [this] { return CaptionTextColor(); },
        [this](const TColor4b& v) { SetCaptionTextColor(v); });
    AddFieldc4b(
        "FrameColor", [this] { return FrameColor(); },
        [this](const TColor4b& v) { SetFrameColor(v); });
    AddFieldi(
        "FrameWidth", [this] { return FrameWidth(); },
        [this](const std::int32_t& v) { SetFrameWidth(v); });
    AddFieldi(
        "StagePadding", [this] { return StagePadding(); },
        [this](const std::int32_t& v) { SetStagePadding(v); });
    AddFieldi(
        "ThumbnailColumns", [this] { return ThumbnailColumns(); },
        [this](const std::int32_t& v) { SetThumbnailColumns(v); });
    AddFieldi(
        "ThumbnailRows", [this] { return ThumbnailRows(); },
        [this](const std::int32_t& v) { SetThumbnailRows(v); });
    AddFields(
        "NavPosition", [this] { return NavPosition(); },
        [this](const std::string& v) { SetNavPosition(v); });
    AddFields(
        "Title", [this] { return Title(); }, [this](const std::string& v) { SetTitle(v); });
    AddFieldb(
        "EnableRigthClickOpen", [this] { return EnableRigthClickOpen(); },
        [this](const bool& v) { SetEnableRigthClickOpen(v); });
    AddFields(
        "BackgroundImagePath", [this] { return BackgroundImagePath(); },
        [this](const std::string& v) { SetBackgroundImagePath(v); });
    AddFields(
        "ImagePath", [this] { return ImagePath(); },
        [this](const std::string& v) { SetImagePath(v); });
    AddFields(
        "ThumbPath", [this] { return ThumbPath(); },
        [this](const std::string& v) { SetThumbPath(v); });
    AddFieldi(
        "MaxImageWidth", [this] { return MaxImageWidth(); },
        [this](const std::int32_t& v) { SetMaxImageWidth(v); });
    AddFieldi(
        "MaxImageHeight", [this] { return MaxImageHeight(); },
        [this](const std::int32_t& v) { SetMaxImageHeight(v); });
    AddFieldb(
        "Visible", [this] { return Visible(); }, [this](const bool& v) { SetVisible(v); });
    AddFields(
        "FileName", [this] { return FileName(); },
        [this](const std::string& v) { SetFileName(v); });
    AddFields(
        "FolderName", [this] { return FolderName(); },
        [this](const std::string& v) { SetFolderName(v); });
    AddFields(
        "FileExt", [this] { return FileExt(); }, [this](const std::string& v) { SetFileExt(v); });
}

void TKivo_BoxListTemplate::AfterConstruction()
{
    TKivo_Node::AfterConstruction();
    // Set after the base step, so this name is the one that stays.
    SetName("BoxListTemplate");
}

std::unique_ptr<TKivo_Node> TKivo_BoxListTemplate::Clone() const
{
    // Construction gives the clone its own field lambdas, then Assign fills in the values. The
    // clone's render mode stays EKIVO_DEFAULT.
    auto node = New<TKivo_BoxListTemplate>();
    node->Assign(*this);
    return node;
}

void TKivo_BoxListTemplate::Assign(const TKivo_BoxListTemplate& source)
{
    // A new setting needs a line here too, or clones would carry its default.
    TKivo_Node::Assign(source);
    FTextColor = source.FTextColor;
    FFrameColor = source.FFrameColor;
    FBGColor = source.FBGColor;
    FCaptionTextColor = source.FCaptionTextColor;
    FFrameWidth = source.FFrameWidth;
    FStagePadding = source.FStagePadding;
    FThumbnailColumns = source.FThumbnailColumns;
    FThumbnailRows = source.FThumbnailRows;
    FNavPosition = source.FNavPosition;
    FTitle = source.FTitle;
    FEnableRigthClickOpen = source.FEnableRigthClickOpen;
    FBackgroundImagePath = source.FBackgroundImagePath;
    FImagePath = source.FImagePath;
    FThumbPath = source.FThumbPath;
    FMaxImageWidth = source.FMaxImageWidth;
    FMaxImageHeight = source.FMaxImageHeight;
    FVisible = source.FVisible;
    FAnimationDuration = source.FAnimationDuration;
    FFileName = source.FFileName;
    FFileExt = source.FFileExt;
    FFolderName = source.FFolderName;
}

namespace boxlist {

std::string NavPositionWord(int position)
{
    // Positions 0 to 3 survive the way through NavPositionFromWord and back. Position 1 shares the
    // default case, so 7 is written as "Left" and read back as 1.
    switch (position) {
    case 0:
        return "Bottom";
    case 2:
        return "Right";
    case 3:
        return "Top";
    default:
        return "Left";
    }
}

int NavPositionFromWord(const std::string& word)
{
    // Makes "top" and "Top" equal. "Left" needs no test, as it falls through to 1.
    const std::string upper = platform::UpperCase(word);
    if (upper == "BOTTOM")
        return 0;
    if (upper == "RIGHT")
        return 2;
    if (upper == "TOP")
        return 3;
    return 1;
}

std::string DecodePageText(std::string_view bytes)
{
    // substr stops at the end of the input, so bytes shorter than the mark just compare unequal.
    auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    if (starts("\xEF\xBB\xBF"))
        return std::string(bytes.substr(3));
    const bool le = starts("\xFF\xFE");
    if (le || starts("\xFE\xFF")) {
        std::u16string units;
        units.reserve(bytes.size() / 2);
        // Starts behind the two-byte mark and takes whole pairs; a single byte left over is
        // dropped. The bytes FF FE 41 00 give one unit, 0x0041, the letter A.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            // Where char is signed, a byte such as 0xE9 would be negative without this cast and
            // its sign bits would spoil the unit.
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            units.push_back(static_cast<char16_t>(le ? (b << 8) | a : (a << 8) | b));
        }
        return platform::Utf16ToUtf8(units);
    }
    return platform::AnsiToUtf8(bytes);
}

std::string ReplaceNoCase(std::string_view text, std::string_view find, std::string_view by)
{
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // Searches the source text and builds the result apart from it, so a replacement that contains
    // find is not replaced again. Replacing %w% by 9 in a%W%b%w% matches at 1 and 5 and gives
    // a9b9. The search moves on by the length of find, which therefore must not be empty.
    for (std::size_t at; (at = pagetext::FindNoCase(text, find, from)) != std::string_view::npos;
         from = at + find.size())
        out.append(text.substr(from, at - from)).append(by);
    out.append(text.substr(from));
    return out;
}

} // namespace boxlist

namespace {

using Guard = std::lock_guard<const TKivo_Renderable>;

// The text as lines (split at CR, LF or CR LF), each followed by CR LF; no line for an empty
// text, and none for the break that ends the last line.
std::string WithCrLfLines(std::string_view text)
{
    std::string out;
    // An estimate that leaves room for added line ends; the string grows if it falls short.
    out.reserve(text.size() + text.size() / 16 + 2);
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) {
            out.append(text.substr(i));
            out.append("\r\n");
            break;
        }
        out.append(text.substr(i, end - i));
        out.append("\r\n");
        // CR LF counts as one break. The length check comes first, so a CR at the very end reads
        // nothing past it. The input a CR LF LF b gives three lines: a, an empty one and b.
        i = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return out;
}

// Hand-written template files may be in Windows-1252: every value that is not UTF-8 is read
// as such.
void ValuesToUtf8(TKivo_XmlElem& elem)
{
    for (auto& [name, value] : elem.Props)
        value = platform::Utf8OrAnsiToUtf8(value);
    for (auto& item : elem.Items)
        ValuesToUtf8(*item);
}

} // namespace

std::unique_ptr<TKivo_BoxListTemplate> boxlist::ReadTemplateFile(const std::string& filename)
{
    // Made before loading, so a failed load still returns a node with the defaults.
    auto tmpl = New<TKivo_BoxListTemplate>();
    std::unique_ptr<TKivo_XmlElem> root;
    if (KivoXmlLoadFromFile(filename, root)) {
        ValuesToUtf8(*root);
        try {
            TXMLParserInfo info {};
            tmpl->AssignXML(root.get(), info);
        } catch (const std::exception&) {
            // A value that does not read stops the reading; what was read before still
            // applies, the defaults stand for the rest.
        }
    }
    return tmpl;
}

platform::FileResult TKivo_BoxList::ExportTemplate(const std::string& filename)
{
    // Declared outside the block because the tree must outlive the lock: settings are copied and
    // the XML built while the list is locked, but the file is written afterwards, so slow storage
    // does not hold up other threads.
    std::unique_ptr<TKivo_XmlElem> root;
    {
        auto tmpl = New<TKivo_BoxListTemplate>();
        Guard guard(*this);
        tmpl->SetTextColor(FTextColor);
        tmpl->SetBGColor(FBGColor);
        tmpl->SetCaptionTextColor(FCaptionTextColor);
        tmpl->SetFrameColor(FFrameColor);
        tmpl->SetFrameWidth(FFrameWidth);
        tmpl->SetStagePadding(FStagePadding);
        tmpl->SetThumbnailColumns(FThumbnailColumns);
        tmpl->SetThumbnailRows(FThumbnailRows);
        tmpl->SetNavPosition(boxlist::NavPositionWord(FNavPosition));
        tmpl->SetTitle(FTitle);
        tmpl->SetEnableRigthClickOpen(FEnableRigthClickOpen);
        tmpl->SetBackgroundImagePath(FBackgroundImagePath);
        tmpl->SetImagePath(FImagePath);
        tmpl->SetThumbPath(FThumbPath);
        tmpl->SetMaxImageWidth(FMaxImageWidth);
        tmpl->SetMaxImageHeight(FMaxImageHeight);
        // This is the name of the file being written, not one of the list's fields.
        tmpl->SetFileName(filename);
        tmpl->SetFolderName(FFolderName);
        root = tmpl->GenXML(nullptr);
    }
    return platform::ReplaceFile(filename, KivoXmlToText(*root), platform::kReplaceUserFile);
}

void TKivo_BoxList::ImportTemplate(const std::string& filename)
{
    // Without this test a missing file would yield a node full of defaults, which would overwrite
    // the list's settings.
    if (!UniFileExists(filename))
        return;
    // Read before locking, so the list is not held during file access.
    const std::unique_ptr<TKivo_BoxListTemplate> tmpl = boxlist::ReadTemplateFile(filename);
    // One lock spans all the setters, so another thread that takes it does not see half a
    // template.
    Guard guard(*this);
    SetTextColor(tmpl->TextColor());
    SetBGColor(tmpl->BGColor());
    SetCaptionTextColor(tmpl->CaptionTextColor());
    SetFrameColor(tmpl->FrameColor());
    SetFrameWidth(tmpl->FrameWidth());
    SetStagePadding(tmpl->StagePadding());
    SetThumbnailColumns(tmpl->ThumbnailColumns());
    SetThumbnailRows(tmpl->ThumbnailRows());
    SetNavPosition(boxlist::NavPositionFromWord(tmpl->NavPosition()));
    SetEnableRigthClickOpen(tmpl->EnableRigthClickOpen());
    SetBackgroundImagePath(tmpl->BackgroundImagePath());
    SetImagePath(tmpl->ImagePath());
    SetThumbPath(tmpl->ThumbPath());
    SetMaxImageWidth(tmpl->MaxImageWidth());
    SetMaxImageHeight(tmpl->MaxImageHeight());
    // The template's title, file name and folder name are not taken over; the list keeps its own.
    SetFileExt(tmpl->FileExt());
}

void TKivo_BoxList::FillPageTemplate(std::string& Stream, const std::string& Version) const
{
    // Decoding first lets the placeholders be found whatever the page's encoding, and drops an old
    // UTF-8 mark before the new one is added.
    std::string text = WithCrLfLines(boxlist::DecodePageText(Stream));
    // The title, comments and bottom text are the user's: each is escaped for the place of the
    // page it lands in. The other values need no escape anywhere.
    struct Step {
        const char* find;
        std::string by;
        bool userText;
    };
    // The list's values are read once, while this table is built. The charset entry is needed
    // because the page leaves here as UTF-8, so its declaration has to agree.
    const Step steps[] = {
        { "charset=iso-8859-1", "charset=utf-8", false },
        { "%TITLE%", Title(), true },
        { "%COMMENTS%", Comments(), true },
        { "%PDP%", PDP(), true },
        { "%TEXTCOLOR%", Color4bToHex(TextColor()), false },
        { "%WIDTH%", std::to_string(MaxImageWidth()), false },
        { "%HEIGHT%", std::to_string(MaxImageHeight()), false },
        { "%BACKCOLOR%", Color4bToHex(BGColor()), false },
        { "%Zarn_VERSION%", Version, false },
        { "%DATAFILE%", DataFileName(), false },
    };
    // Runs in table order, each step on the result of the one before. With a maximum width of 768,
    // width=%WIDTH% becomes width=768.
    for (const Step& step : steps)
        text = step.userText ? pagetext::ReplaceEscaped(text, step.find, step.by)
                             : boxlist::ReplaceNoCase(text, step.find, step.by);
    // Line ends are settled again because inserted values can bring their own breaks. The three
    // bytes in front are the mark by which DecodePageText knows UTF-8.
    Stream = "\xEF\xBB\xBF" + WithCrLfLines(text);
}
