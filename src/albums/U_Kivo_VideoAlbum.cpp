/*
 * Fills the page templates of video albums, formats aspect ratios and implements the video album
 * node. The page values become a list of placeholder and value pairs, which the filler puts into
 * the page in a single left-to-right walk. The node keeps its settings in one Values struct; Get
 * hands out a copy made under the lock, and the registered fields, Assign and GetExportState read
 * through it.
 */
#include "U_Kivo_VideoAlbum.h"

#include "Format.h"
#include "StrUtils.h"
#include "U_Kivo_FTPExportable.h"
#include "U_UniFile.h"

std::string FillPagePlaceholders(
    std::string_view page, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string out;
    out.reserve(page.size());
    std::size_t from = 0;
    for (;;) {
        std::size_t best = std::string_view::npos;
        const std::pair<std::string, std::string>* which = nullptr;
        for (const auto& v : values) {
            // An empty placeholder would match at from without moving it on, and the loop would
            // not end.
            if (v.first.empty())
                continue;
            const std::size_t at = page.find(v.first, from);
            // npos is the largest value, so a placeholder that is not found never wins, and the
            // strict comparison leaves a tie with the earlier entry.
            if (at < best) {
                best = at;
                which = &v;
            }
        }
        if (!which) {
            out.append(page.substr(from));
            return out;
        }
        out.append(page.substr(from, best - from));
        out += which->second;
        // Skips the placeholder in page, not the value in out: with "%A%" as "%B%" and "%B%" as
        // "x", the page "%A%-%B%" becomes "%B%-x".
        from = best + which->first.size();
    }
}

std::string FillVideoPageTemplate(std::string_view page, const TKivo_VideoPageValues& v)
{
    auto ansi = [](std::string_view text) { return platform::Utf8ToAnsi(text); };
    // Texts are escaped first and converted afterwards; the numbers and colour digits are plain
    // ASCII and need no conversion. A title "A<B" arrives in the page as "A&lt;B".
    const std::vector<std::pair<std::string, std::string>> values {
        { "%TITLE%", ansi(HtmlEscapeMarked(v.Title)) },
        { "%COMMENTS%", ansi(HtmlEscapeMarked(v.Comments)) },
        { "%PDP%", ansi(HtmlEscapeMarked(v.PDP)) },
        { "%TEXTCOLOR%", Color4bToHex(v.TextColor) },
        { "%WIDTH%", std::to_string(v.MaxImageWidth) },
        { "%HEIGHT%", std::to_string(v.MaxImageHeight) },
        { "%BACKCOLOR%", Color4bToHex(v.BGColor) },
        { "%Zarn_VERSION%", ansi(v.Version) },
    };
    return FillPagePlaceholders(page, values);
}

std::string VideoAspectRatioText(int width, int height)
{
    // Both sides are made double first, as an integer division would turn 640 / 480 into 1.
    return platform::FloatToStrGeneral(
        static_cast<double>(width) / static_cast<double>(height), 15, 0, '.');
}

// ---- the video album node -------------------------------------------------------------------

TKivo_VideoAlbum::TKivo_VideoAlbum()
{
    auto integer = [this](const char* name, int Values::*field) {
        AddFieldi(
            name, [this, field] { return std::int32_t(Get().*field); },
            [this, field](const std::int32_t& v) { Set(field, int(v)); });
    };
    auto text = [this](const char* name, std::string Values::*field) {
        AddFields(
            name, [this, field] { return Get().*field; },
            [this, field](const std::string& v) { Set(field, v); });
    };
    auto colour = [this](const char* name, TColor4b Values::*field) {
        AddFieldc4b(
            name, [this, field] { return Get().*field; },
            [this, field](const TColor4b& v) { Set(field, v); });
    };
    AddFieldi(
        "Format", [this] { return std::int32_t(Get().Format); },
        [this](const std::int32_t& v) { Set(&Values::Format, Zarn_VIDEO_FORMAT(v)); });
    AddFieldi(
        "FrameRate", [this] { return std::int32_t(Get().FrameRate); },
        [this](const std::int32_t& v) { Set(&Values::FrameRate, Zarn_VIDEO_FRAMERATE(v)); });
    integer("BitRate", &Values::BitRate);
    AddFieldb(
        "Deinterlace", [this] { return Get().Deinterlace; },
        [this](const bool& v) { Set(&Values::Deinterlace, v); });
    integer("MaxImageWidth", &Values::MaxImageWidth);
    integer("MaxImageHeight", &Values::MaxImageHeight);
    text("TemplatePath", &Values::TemplatePath);
    colour("TextColor", &Values::TextColor);
    text("Title", &Values::Title);
    text("PDP", &Values::PDP);
    text("FileExt", &Values::FileExt);
    AddFieldb(
        "PasswordEnabled", [this] { return Get().PasswordEnabled; },
        [this](const bool& v) { FValues.PasswordEnabled = v; });
    AddFieldsv(
        "Logins", [this] { return Get().Logins; },
        [this](const AOWS& v) { Set(&Values::Logins, v); });
    AddFieldsv(
        "Passwords", [this] { return Get().Passwords; },
        [this](const AOWS& v) { FValues.Passwords = v; });
    colour("BGColor", &Values::BGColor);
    colour("FrameColor", &Values::FrameColor);
    integer("FrameWidth", &Values::FrameWidth);
    integer("QuantizerScale", &Values::QuantizerScale);
}

void TKivo_VideoAlbum::AfterConstruction()
{
    InitInfo();
    // Calls the node's SetName directly: the override would store "Video" as the folder, and the
    // first real name could no longer fill it.
    TKivo_Node::SetName("Video");
}

void TKivo_VideoAlbum::InitInfo()
{
    MakeNodeInfo("VideoAlbum", AlbumKindIcon(kClassName));
}

void TKivo_VideoAlbum::SetName(const std::string& value)
{
    TKivo_FTPExportable3::SetName(value);
    // A folder once set survives renaming: "Beach" fills an empty folder, and a later "Sea" leaves
    // it alone.
    if (FolderName().empty())
        SetFolderName(value);
}

std::unique_ptr<TKivo_Node> TKivo_VideoAlbum::Clone() const
{
    auto node = New<TKivo_VideoAlbum>();
    node->Assign(*this);
    return node;
}

std::string TKivo_VideoAlbum::GetFTPFileName() const
{
    return UniExtractFileName(FileName());
}

TKivo_VideoAlbum::Values TKivo_VideoAlbum::Get() const
{
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    return FValues;
}

void TKivo_VideoAlbum::Assign(const TKivo_VideoAlbum& source)
{
    TKivo_PhotoBoxList::Assign(source);
    SetFileName(source.FileName());
    // Taken before this node is locked, so the two locks are not held together here: two nodes
    // copied into each other at once cannot block one another at this point, and copying a node to
    // itself does not lock twice.
    const Values values = source.Get();
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FValues = values;
}

std::string TKivo_VideoAlbum::GetExportState() const
{
    const Values v = Get();
    // The parts are joined in a fixed order without separators, so reordering them gives an
    // unchanged album a different text. With the default bit rate and size, the settings read
    // "1024640480", or "1024Deinterlace640480" when the flag is on.
    std::string state = Color4bToHexARGB(v.TextColor) + Color4bToHexARGB(v.FrameColor)
        + Color4bToHexARGB(v.BGColor) + std::to_string(v.FrameWidth) + v.Title + Comments() + v.PDP
        + FileName() + std::to_string(v.BitRate);
    if (v.Deinterlace)
        state += "Deinterlace";
    state += std::to_string(v.MaxImageWidth) + std::to_string(v.MaxImageHeight) + v.FolderName
        + v.FileExt + v.TemplatePath;
    return state;
}
