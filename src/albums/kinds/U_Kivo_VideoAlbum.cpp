/*
 * Publishes one video as a small web album: a page filled from a template, a data file for the
 * viewer, and two converted copies of the video, Flash and MP4. An export first compares the
 * album's current state text with the one its checker stored, and queues files only when they
 * differ. The exporter receives these outputs as queued work, whereas the probe for the video's
 * duration runs at once and blocks the caller. The settings live in one structure that Get copies
 * under the mutex, so each step works on a consistent copy. Page text passes through a placeholder
 * filler that escapes user text for the place where it lands.
 */
#include "U_Kivo_VideoAlbum.h"

#include <cmath>
#include <cstdio>
#include <thread>

#include "AlbumOutput.h"
#include "File.h"
#include "Format.h"
#include "KivoPageText.h"
#include "PasswordBox.h"
#include "Process.h"
#include "StrUtils.h"
#include "U_AlbarixExporter.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_BoxListTemplate.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_Xml.h"
#include "U_Log.h"
#include "U_UniFile.h"
#include "VideoAlbumOutput.h"
#include "VideoConverter.h"

namespace {

// The converter's description of one input is a few kilobytes; more is not read.
constexpr std::size_t kMaxProbeInfo = 1024 * 1024;

// "videos/video.flv" -> "videos/video.mp4".
std::string BrowserVideoName(const std::string& flvName)
{
    return UniChangeFileExt(flvName, ".mp4");
}

} // namespace

namespace {

// How a place of a page names a character by its code: a script by its UTF-16 units, a style
// sheet by a CSS escape, the markup by a decimal character reference.
void AppendCharacterReference(std::string& out, char32_t code, pagetext::Place place)
{
    char buffer[32];
    switch (place) {
    case pagetext::Place::ScriptString:
    case pagetext::Place::ScriptCode:
        if (code > 0xFFFF) {
            const char32_t v = code - 0x10000;
            std::snprintf(buffer, sizeof buffer, "\\u%04X\\u%04X", unsigned(0xD800 + (v >> 10)),
                unsigned(0xDC00 + (v & 0x3FF)));
        } else {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(code));
        }
        break;
    case pagetext::Place::Style:
        // The blank after the digits belongs to the escape and ends it. Without it, a following
        // letter such as "b" would be read as one more hexadecimal digit.
        std::snprintf(buffer, sizeof buffer, "\\%X ", unsigned(code));
        break;
    default:
        std::snprintf(buffer, sizeof buffer, "&#%u;", unsigned(code));
        break;
    }
    out += buffer;
}

// The page keeps its code page, Windows-1252: a character that the code page lacks goes in as
// a reference that its place reads back, so the text survives whole.
std::string ToPageCodePage(std::string_view text, pagetext::Place place)
{
    const std::u16string units = platform::Utf8ToUtf16(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        std::u16string one(1, units[i]);
        // A high unit followed by a low one is a single character, so both are converted together
        // and the loop steps past the second. Converted separately, neither half would name a
        // character. The bound on i + 1 keeps a high unit at the end of the text from reading
        // beyond it.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            one += units[++i];
        }
        const std::string ansi = platform::Utf8ToAnsi(platform::Utf16ToUtf8(one));
        // A result of "?" is taken to mean that the code page lacks the character. A real question
        // mark gives the same result, so it is recognised by its code first and copied as it is.
        if (code == U'?' || ansi != "?")
            out += ansi;
        else
            AppendCharacterReference(out, code, place);
    }
    return out;
}

// A user's text for a place of a video page: in text and attributes the usual HTML escape of
// these pages, elsewhere (scripts, style sheets, bare attribute values) the place's own.
std::string VideoPageText(std::string_view text, const pagetext::Spot& spot)
{
    // Escaping comes first and the code page conversion second. In the other order, the references
    // that the conversion adds would themselves go through the escaping.
    const bool html
        = spot.place == pagetext::Place::Text || spot.place == pagetext::Place::Attribute;
    return ToPageCodePage(html ? HtmlEscapeMarked(text) : pagetext::Escape(text, spot), spot.place);
}

} // namespace

// Replaces the placeholders in one pass from left to right. The search runs only over the original
// page, never over inserted values, so a title that contains "%PDP%" is not expanded in turn.
// Values marked as user text are escaped for their place; the others go in unchanged, so they must
// already suit the page.
std::string FillPagePlaceholders(
    std::string_view page, const std::vector<TKivo_PagePlaceholder>& values)
{
    std::string out;
    out.reserve(page.size());
    pagetext::PageScanner scanner(page);
    std::size_t from = 0;
    for (;;) {
        std::size_t best = std::string_view::npos;
        const TKivo_PagePlaceholder* which = nullptr;
        for (const TKivo_PagePlaceholder& v : values) {
            // An empty search text would match at every position without moving the search
            // forward, and the outer loop would never end.
            if (v.Find.empty())
                continue;
            const std::size_t at = page.find(v.Find, from);
            // A text that is not found gives npos, the largest value, which can never be below
            // best. The strict comparison also means that of two entries matching at the same
            // position, the earlier one in the list wins.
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
        // The scanner is asked about a position in the original page, not in the output, whose
        // offsets shift with each replaced value. These positions only grow from one call to the
        // next.
        out += which->UserText ? VideoPageText(which->Value, scanner.At(best)) : which->Value;
        from = best + which->Find.size();
    }
}

std::string FillVideoPageTemplate(std::string_view page, const TKivo_VideoPageValues& v)
{
    // Only the title, comments and PDP carry the user-text mark and get escaped; colours and
    // numbers are generated here. The name "data.xml" must stay the same as the file that
    // WriteDataXml queues, because the page refers to it.
    const std::vector<TKivo_PagePlaceholder> values {
        { "%TITLE%", v.Title, true },
        { "%COMMENTS%", v.Comments, true },
        { "%PDP%", v.PDP, true },
        { "%TEXTCOLOR%", Color4bToHex(v.TextColor) },
        { "%WIDTH%", std::to_string(v.MaxImageWidth) },
        { "%HEIGHT%", std::to_string(v.MaxImageHeight) },
        { "%BACKCOLOR%", Color4bToHex(v.BGColor) },
        { "%Zarn_VERSION%", platform::Utf8ToAnsi(v.Version) },
        { "%DATAFILE%", "data.xml" },
    };
    return FillPagePlaceholders(page, values);
}

std::string VideoAspectRatioText(int width, int height)
{
    // A zero height has no ratio and answers "0", which avoids dividing by zero. Otherwise the
    // quotient is written with a point as the decimal sign: 800 by 400 is a ratio of 2.
    if (height == 0)
        return "0";
    return platform::FloatToStrGeneral(
        static_cast<double>(width) / static_cast<double>(height), 15, 0, '.');
}

// Derives the height from the width for the two fixed formats: a width of 640 gives 480 for 4:3
// and 360 for 16:9. Other formats take the height passed as `otherwise`. In the default rounding
// mode an exact half goes to the even number, so width 6 in 4:3, 4.5, becomes 4.
int VideoFormatHeight(int format, int width, int otherwise)
{
    if (format == ZarnVF_43)
        return static_cast<int>(std::nearbyint(static_cast<double>(width) * 3 / 4));
    if (format == ZarnVF_169)
        return static_cast<int>(std::nearbyint(static_cast<double>(width) * 9 / 16));
    return otherwise;
}

// Runs a program and blocks until it ends, discarding its standard output and sending its error
// output to errorFile. Answers the exit status, or -1 when the program did not start, ran out of
// time or was stopped. An empty `stop` is allowed and leaves only the time limit.
int RunHiddenProcess(const std::vector<std::string>& commandLine, const std::string& errorFile,
    const std::function<bool()>& stop)
{
    platform::SpawnOptions options;
    options.stdoutMode = platform::StreamMode::Null;
    options.stderrMode = platform::StreamMode::File;
    options.stderrFile = errorFile;
    platform::ChildProcess child;
    std::string error;
    if (!child.Start(commandLine, options, &error)) {
        GlobalAddLogFmt(LK_ERROR, "Cannot run %s : %s",
            { commandLine.empty() ? std::string() : commandLine[0], error });
        return -1;
    }
    const converter::ProbeLimits limits = converter::GetProbeLimits();
    const auto until = std::chrono::steady_clock::now() + limits.timeout;
    for (;;) {
        // The end of the process is tested before the deadline, so a program that finished during
        // the last wait still delivers its status.
        if (const std::optional<int> status = child.TryWait())
            return *status;
        const bool late = std::chrono::steady_clock::now() >= until;
        if (late || (stop && stop())) {
            // Only a timeout is logged. A stop requested by the caller ends the process without an
            // error message.
            if (late)
                GlobalAddLogFmt(LK_ERROR, "Stopped %s : no answer in time", { commandLine[0] });
            publishing::StopProcess(child, std::chrono::milliseconds(2000));
            return -1;
        }
        std::this_thread::sleep_for(limits.step);
    }
}

// ---- the video album node -------------------------------------------------------------------

TKivo_VideoAlbum::TKivo_VideoAlbum()
{
    // Each helper registers a named field with a getter and a setter around a member of Values.
    // The lambdas capture this object, so a copy of the album must be a newly constructed node
    // that then receives the values, as Clone does.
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
    // A project names its template: it is found below the program's own templates, so no
    // project can make a publication copy another folder.
    AddFields(
        "TemplatePath", [this] { return Get().TemplatePath; },
        [this](const std::string& v) {
            // An empty value bypasses the resolver and clears the path. Any other value also makes
            // SetTemplatePath read the template, which overwrites colours, sizes and the page
            // extension.
            SetTemplatePath(v.empty() ? v : TKivo_BoxList::ResolveTemplatePath(v));
        });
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
    // Project files hold the visitor passwords only in their protected form.
    AddFieldsv(
        "Passwords",
        [this] {
            // Reading this field also changes the album: the protected texts just produced are
            // kept, and the next read passes them to ProtectAll again together with the plain
            // passwords.
            const Values v = Get();
            const AOWS stored = passwords::ProtectAll(v.Passwords, v.StoredPasswords);
            Set(&Values::StoredPasswords, stored);
            return stored;
        },
        [this](const AOWS& v) {
            // The text is kept as it was read, beside the passwords recovered from it, so that a
            // later save can hand both to ProtectAll.
            Set(&Values::StoredPasswords, v);
            FValues.Passwords = passwords::UnprotectAll(v);
        });
    colour("BGColor", &Values::BGColor);
    colour("FrameColor", &Values::FrameColor);
    integer("FrameWidth", &Values::FrameWidth);
    integer("QuantizerScale", &Values::QuantizerScale);
}

void TKivo_VideoAlbum::AfterConstruction()
{
    InitInfo();
    // Calls the base version on purpose. The album's own SetName would also make "Video" the
    // folder name, and the first name given later would no longer choose the folder.
    TKivo_Node::SetName("Video");
}

void TKivo_VideoAlbum::InitInfo()
{
    MakeNodeInfo("VideoAlbum", AlbumKindIcon(kClassName));
}

void TKivo_VideoAlbum::SetName(const std::string& value)
{
    // The first non-empty name also becomes the folder name. Later renames leave the folder alone,
    // so an album named "Summer" and then "Beach" still publishes into "Summer".
    TKivo_FTPExportable3::SetName(value);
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

std::string TKivo_VideoAlbum::GetFTPFolder() const
{
    return FolderName();
}

std::string TKivo_VideoAlbum::PageName(bool plainPages) const
{
    return videoalbum::PageName(plainPages, Get().FileExt);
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
    // The source is copied before this album's mutex is taken, so the two locks are not held
    // together here. Two albums assigned to each other at the same time therefore cannot block one
    // another at this point.
    const Values values = source.Get();
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FValues = values;
}

std::string TKivo_VideoAlbum::GetExportState() const
{
    // This text decides whether FTPExport queues the album again: if it equals the stored one,
    // nothing is sent. A setting whose change must lead to a new publication has to be part of it.
    // Changing the order or form of the parts makes albums that were already published look
    // changed.
    const Values v = Get();
    std::string state = Color4bToHexARGB(v.TextColor) + Color4bToHexARGB(v.FrameColor)
        + Color4bToHexARGB(v.BGColor) + std::to_string(v.FrameWidth) + v.Title + Comments() + v.PDP
        + FileName() + std::to_string(v.BitRate);
    if (v.Deinterlace)
        state += "Deinterlace";
    state += std::to_string(v.MaxImageWidth) + std::to_string(v.MaxImageHeight) + v.FolderName
        + v.FileExt + v.TemplatePath;
    return state;
}

std::string DefaultVideoTemplatePath()
{
    return TKivo_BoxList::TemplateFolder() + "Video/Cinema";
}

std::string VideoTemplatePath(const std::string& path)
{
    // The trailing separator is removed first, so both "Templates/Default" and
    // "Templates/Default/" are replaced by the standard video template. Only the last folder name
    // counts, and letter case matters.
    if (UniExtractFileName(UniExcludeTrailingBackslash(path)) == "Default")
        return DefaultVideoTemplatePath();
    return path;
}

std::string PublishedVideoTemplatePath(const std::string& path)
{
    // Publishing needs a real template, so here an empty path means the standard one.
    // SetTemplatePath keeps it empty, which leaves the album without a template of its own.
    return path.empty() ? DefaultVideoTemplatePath() : VideoTemplatePath(path);
}

void TKivo_VideoAlbum::SetTemplatePath(const std::string& value)
{
    const std::string path = value.empty() ? value : VideoTemplatePath(value);
    // The guard lasts to the end of the method, and ImportTemplate locks the same mutex again.
    // This relies on TKivo_Mutex allowing its owner to lock it twice.
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FValues.TemplatePath = path;
    // No template is no file to read: not a "template.xml" of whatever the current folder is.
    if (!path.empty())
        ImportTemplate(UniIncludeTrailingBackslash(path) + "template.xml");
}

void TKivo_VideoAlbum::ImportTemplate(const std::string& filename)
{
    // The file is read into a separate object before this method takes the lock. The values below
    // then replace the album's own, including those the user had set.
    const std::unique_ptr<TKivo_BoxListTemplate> tmpl = boxlist::ReadTemplateFile(filename);
    std::lock_guard<TKivo_Mutex> guard(Mutex);
    FValues.TextColor = tmpl->TextColor();
    FValues.BGColor = tmpl->BGColor();
    FValues.FrameColor = tmpl->FrameColor();
    FValues.FrameWidth = tmpl->FrameWidth();
    FValues.MaxImageWidth = tmpl->MaxImageWidth();
    // Must follow the assignment of the width, from which the height is derived. A template width
    // of 640 in an album of format 16:9 gives 360, whatever height the template states; the
    // template's height counts only for formats without a fixed ratio.
    FValues.MaxImageHeight
        = VideoFormatHeight(FValues.Format, FValues.MaxImageWidth, tmpl->MaxImageHeight());
    FValues.FileExt = tmpl->FileExt();
}

void TKivo_VideoAlbum::FillPageTemplate(std::string& stream, const std::string& version) const
{
    const Values v = Get();
    TKivo_VideoPageValues page;
    page.Title = v.Title;
    page.Comments = Comments();
    page.PDP = v.PDP;
    page.TextColor = v.TextColor;
    page.BGColor = v.BGColor;
    page.MaxImageWidth = v.MaxImageWidth;
    page.MaxImageHeight = v.MaxImageHeight;
    page.Version = version;
    // The filler reads the old text through a view and builds a separate string, so the stream is
    // replaced only once the result is complete.
    stream = FillVideoPageTemplate(stream, page);
}

std::unique_ptr<TKivo_XmlElem> TKivo_VideoAlbum::DataXml() const
{
    const Values v = Get();
    const std::string ratio = VideoAspectRatioText(v.MaxImageWidth, v.MaxImageHeight);
    auto root = std::make_unique<TKivo_XmlElem>("mediaChannel");
    root->AddProp("maxImageWidth", std::to_string(v.MaxImageWidth));
    root->AddProp("maxImageHeight", std::to_string(v.MaxImageHeight));
    root->AddProp("frameColor", "0x" + Color4bToHex(v.FrameColor));
    root->AddProp("backgroundColor", "0x" + Color4bToHex(v.BGColor));
    root->AddProp("frameSize", std::to_string(v.FrameWidth));
    root->AddProp("aspectRatio", ratio);
    root->AddProp("autoPlay", "true");
    TKivo_XmlElem* video = root->AddItem(std::make_unique<TKivo_XmlElem>("video"));
    video->AddProp("aspectRatio", ratio);
    TKivo_XmlElem* file = video->AddItem(std::make_unique<TKivo_XmlElem>("filename"));
    // Relative to the published album folder. It must match the name under which FTPExport queues
    // the conversion, or the viewer would look for a file that is not there.
    file->Text = "videos/video.flv";
    return root;
}

bool TKivo_VideoAlbum::RenderPreviewPicture(TAlbarixExporter& exporter)
{
    (void)exporter;
    return true;
}

std::vector<std::string> TKivo_VideoAlbum::ConversionCommand(
    const std::string& program, const std::string& workFile) const
{
    // Options placed after the input apply to the output, so the work file comes last. With
    // BitRate 800, 25 frames and 640 by 480, the middle part reads -b 800k -r 25 -s 640x480.
    // Another frame rate adds no -r, and a width or height of zero or less adds no -s, which
    // leaves the choice to the converter.
    const Values v = Get();
    std::vector<std::string> argv { program, "-i", converter::InputArgument(FileName()), "-qscale",
        "10", "-b", std::to_string(v.BitRate) + "k" };
    if (v.FrameRate == ZarnVFR_25)
        argv.insert(argv.end(), { "-r", "25" });
    else if (v.FrameRate == ZarnVFR_30)
        argv.insert(argv.end(), { "-r", "30" });
    if (v.MaxImageWidth > 0 && v.MaxImageHeight > 0)
        argv.insert(argv.end(),
            { "-s", std::to_string(v.MaxImageWidth) + "x" + std::to_string(v.MaxImageHeight) });
    // The converter's own de-interlacing filter; it has no such switch any more.
    if (v.Deinterlace)
        argv.insert(argv.end(), { "-vf", "yadif" });
    argv.insert(argv.end(), { "-ac", "2", "-ar", "44100", workFile });
    return argv;
}

std::int64_t TKivo_VideoAlbum::ConversionEstimate(std::int64_t duration) const
{
    // The duration is a 64-bit number, so the whole product is computed in 64 bits. A duration of
    // 60 at BitRate 800 gives 12288000; an unknown duration, 0, gives an estimate of 0.
    return duration * Get().BitRate * 128 * 2;
}

std::int64_t TKivo_VideoAlbum::ProbeDuration(TAlbarixExporter& exporter)
{
    std::string error;
    const std::string info = converter::NewWorkFileName("_info.txt", error);
    if (info.empty()) {
        GlobalAddLogFmt(LK_ERROR, "Video duration unknown : %s", { error });
        return 0;
    }
    // No output file is named: the run serves only to make the converter describe its input in its
    // error output, which lands in the work file. The exit status is ignored, because only the
    // text is of interest. A cancelled run ends the wait early.
    RunHiddenProcess({ converter::ProgramPath(exporter.SoftwareFolder), "-i",
                         converter::InputArgument(FileName()) },
        info, [&exporter] { return exporter.IsTerminated(); });
    std::string text;
    std::int64_t duration = 0;
    // If the file cannot be read, the duration stays 0, which callers treat as unknown. The work
    // file is deleted in either case.
    if (platform::ReadRegularFile(info, text, kMaxProbeInfo))
        duration = converter::ParseDuration(text);
    UniDeleteFile(info);
    return duration;
}

void TKivo_VideoAlbum::QueueConversion(TAlbarixExporter& exporter, const std::string& dstFileName)
{
    const std::int64_t estimate = ConversionEstimate(ProbeDuration(exporter));
    std::string error;
    const std::string flv = converter::NewWorkFileName("_video.flv", error);
    // If the first name fails, the second is not requested and stays empty too. The single test
    // below therefore covers both failures, and `error` still holds the message of the one that
    // occurred.
    const std::string mp4 = flv.empty() ? flv : converter::NewWorkFileName("_video.mp4", error);
    if (mp4.empty()) {
        exporter.NPRefuse({ "Error converting file : %s (%s)", { dstFileName, error } });
        return;
    }
    const std::string program = converter::ProgramPath(exporter.SoftwareFolder);
    TAlbarixExporter::VideoFollowUp browsers;
    // The MP4 is made from the finished Flash file, not from the user's video, so this command can
    // run only after the first conversion. For "videos/video.flv" it is published as
    // "videos/video.mp4".
    browsers.command = converter::BrowserVideoCommand(program, flv, mp4);
    browsers.tmpFileName = mp4;
    browsers.dstFileName = BrowserVideoName(dstFileName);
    browsers.estimatedSize = estimate;
    exporter.NPPublishVideo(this, Checker(), ConversionCommand(program, flv), flv, dstFileName,
        estimate, std::move(browsers));
}

bool TKivo_VideoAlbum::FTPExport(TAlbarixExporter& exporter)
{
    TKivo_Checker& checker = *Checker();
    checker.Setpreview(exporter.Preview);
    const Values v = Get();
    publishing::WarnUnprotected(
        exporter, GetName(), TKivo_Visitors { v.PasswordEnabled, v.Logins, v.Passwords });
    // An unchanged album answers true without queueing anything, since false would stop the
    // server's run at this child. The password warning stands before this test, so it is also
    // considered for unchanged albums.
    if (checker.GetLastExportState() == GetExportState())
        return true;
    checker.Clear();
    const std::string folder = exporter.Preview ? std::string("test") : v.FolderName;
    const std::string templatePath = PublishedVideoTemplatePath(v.TemplatePath);
    bool result = true;
    // After the first step that fails, the later steps using this test are skipped and the false
    // answer is kept. Cancelling skips them as well but does not by itself turn the answer to
    // false.
    const auto goOn = [&] { return result && !exporter.IsTerminated(); };
    if (!exporter.IsTerminated())
        result = videoalbum::CopyTemplate(exporter, &checker, templatePath, folder);
    if (goOn())
        result = videoalbum::QueueViewer(exporter, &checker, folder);
    if (goOn())
        result = videoalbum::QueuePage(exporter, &checker, templatePath, folder,
            PageName(publishing::PlainPages(exporter)), GetName(),
            [this](std::string& page, const std::string& version) {
                FillPageTemplate(page, version);
            });
    if (goOn())
        result = WriteDataXml(exporter);
    if (goOn() && !exporter.Preview)
        result = RenderPreviewPicture(exporter);
    // Queued whatever happened before: the probe and the conversion report their own failures.
    {
        // The braces end the guard before the access files are queued, because those calls receive
        // the folder as an argument. Only the conversion relies on the exporter's current folder.
        const publishing::FolderGuard guard(exporter);
        exporter.ChangeDir(folder);
        QueueConversion(exporter, "videos/video.flv");
    }
    if (videoalbum::ProtectionWanted(exporter)) {
        const TKivo_Visitors visitors { v.PasswordEnabled, v.Logins, v.Passwords };
        if (goOn())
            result = videoalbum::QueueHtaccess(exporter, &checker, visitors, v.FolderName);
        if (goOn())
            result
                = videoalbum::QueueHtpasswd(exporter, &checker, visitors, v.FolderName, GetName());
    }
    return result;
}

bool TKivo_VideoAlbum::FTPExportAsChild(TAlbarixExporter& exporter, int childNumber)
{
    // As a child, the album contributes only its video, placed in the exporter's current folder,
    // with no page, data file or comparison of states. Child 3 gives "video_3.flv" and
    // "video_3.mp4". A failure to prepare the conversion is reported through the exporter, not
    // through the answer.
    QueueConversion(exporter, "video_" + std::to_string(childNumber) + ".flv");
    return true;
}

bool TKivo_VideoAlbum::WriteDataXml(TAlbarixExporter& exporter)
{
    // The same choice of folder as in FTPExport. If the two differed, the data file would not lie
    // beside the page that loads it.
    const std::string folder = exporter.Preview ? std::string("test") : FolderName();
    videoalbum::QueueDataFile(exporter, Checker(), *DataXml(), folder + "/data.xml");
    return true;
}
