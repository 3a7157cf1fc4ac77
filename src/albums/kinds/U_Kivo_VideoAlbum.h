// The video album node, the page filler of the video kinds and the aspect-ratio text of
// their data files.
#pragma once

#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_Node.h"

class TAlbarixExporter;
class TKivo_XmlElem;

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The values a video album puts into its page, UTF-8 as everywhere inside.
struct TKivo_VideoPageValues {
    std::string Title;
    std::string Comments;
    std::string PDP;
    TColor4b TextColor;
    TColor4b BGColor;
    int MaxImageWidth = 0;
    int MaxImageHeight = 0;
    std::string Version;
};

// A placeholder of a video page and its value. A user's text (UTF-8) is escaped for the place
// of the page it lands in and converted to Windows-1252 (see FillVideoPageTemplate); any other
// value is put in as given.
struct TKivo_PagePlaceholder {
    std::string Find;
    std::string Value;
    bool UserText = false;
};

// Fills `page` (bytes in Windows-1252) with `values`: the occurrence that starts earliest is
// replaced first (at the same place, the placeholder earlier in the list wins) and the search
// goes on right after the inserted value, so a value is never searched again and the filling
// always ends. Matching is case-sensitive.
std::string FillPagePlaceholders(
    std::string_view page, const std::vector<TKivo_PagePlaceholder>& values);

// The video album's page: "%TITLE%", "%COMMENTS%" and "%PDP%" escaped for their places (the
// usual HTML escape in text and attributes), "%TEXTCOLOR%" and "%BACKCOLOR%" as six
// hexadecimal digits, "%WIDTH%", "%HEIGHT%", "%Zarn_VERSION%" and "%DATAFILE%" ("data.xml", the
// file the video kinds' viewer reads). The page stays in Windows-1252; the values are converted
// to it, each character it lacks written as a reference its place reads ("&#12354;" in the
// markup, "\u3042" in a script, "\3042 " in a style sheet).
std::string FillVideoPageTemplate(std::string_view page, const TKivo_VideoPageValues& values);

// Width / height as the data files write it: 15 significant digits, "." whatever the locale
// ("1.33333333333333" for 640 x 480, "2" for 800 x 400). A height of 0 has no ratio: "0".
std::string VideoAspectRatioText(int width, int height);

// Runs `commandLine` (argv, no shell) with its standard error written to `errorFile` (made
// anew) and its other streams closed, and waits for its end. The program is stopped when
// `stop` answers true or the probe time limit has passed (converter::GetProbeLimits), so the
// caller never waits forever. The exit code; -1 when it could not start or was stopped.
int RunHiddenProcess(const std::vector<std::string>& commandLine, const std::string& errorFile,
    const std::function<bool()>& stop = nullptr);

// The height that goes with `width` in a video format: 3/4 of it for 4:3, 9/16 for 16:9
// (nearest integer, a half to the even one); `otherwise` for any other format.
int VideoFormatHeight(int format, int width, int otherwise);

// ---- the video album node -------------------------------------------------------------------

// The video kinds' default template, the program's "Video/Cinema" template folder.
std::string DefaultVideoTemplatePath();
// The template folder a video kind publishes with: the path, except that the photo albums'
// "Default", which projects and new albums name for every kind, stands for the video default
// (the photo page cannot show a video).
std::string VideoTemplatePath(const std::string& path);
// The template folder a video kind's publication takes its files and page from: its own
// (VideoTemplatePath), or the default where none was chosen, as a new album has none. The
// album's values stay as they are: nothing of the default's "template.xml" is read.
std::string PublishedVideoTemplatePath(const std::string& path);

enum Zarn_VIDEO_FORMAT : std::uint8_t { ZarnVF_SRC = 0, ZarnVF_43 = 1, ZarnVF_169 = 2 };
enum Zarn_VIDEO_FRAMERATE : std::uint8_t { ZarnVFR_SRC = 0, ZarnVFR_25 = 1, ZarnVFR_30 = 2 };

// One video published with a page of its own; the item's file name is the video and its
// comments the page's comments. Its folder is not saved: it comes back from the name.
class TKivo_VideoAlbum : public TKivo_FTPExportable3 {
public:
    static constexpr const char* kClassName = "TKivo_VideoAlbum";
    const char* ClassName() const override { return kClassName; }

    TKivo_VideoAlbum();
    // Named "Video" without a folder until it is named.
    void AfterConstruction() override;
    void InitInfo() override;
    // The node's naming, then the folder while it is empty.
    void SetName(const std::string& value) override;
    std::string GetNodeType() const override { return "VideoAlbum"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    std::string GetFTPFileName() const override;
    std::string GetFTPFolder() const override;
    // "index" with ".html" in plain pages, else with the album's extension.
    std::string PageName(bool plainPages) const override;

    // The picture-item part, then every value of the album (the template stored plainly).
    void Assign(const TKivo_VideoAlbum& source);
    // The page's colours and texts, the video file, the conversion settings, the folder, the
    // page's extension and the template; never stored.
    std::string GetExportState() const;

    // The album's values; setters store under the node lock, except the visitor flag and the
    // passwords.
    struct Values {
        Zarn_VIDEO_FORMAT Format = ZarnVF_43;
        Zarn_VIDEO_FRAMERATE FrameRate = ZarnVFR_SRC;
        int BitRate = 1024;
        bool Deinterlace = false;
        int MaxImageWidth = 640;
        int MaxImageHeight = 480;
        std::string TemplatePath;
        std::string FolderName;
        std::string Title;
        std::string PDP;
        TColor4b TextColor;
        std::string FileExt;
        bool PasswordEnabled = false;
        AOWS Logins;
        AOWS Passwords;
        AOWS StoredPasswords; // as last read or written: kept when a save has no key
        TColor4b BGColor;
        TColor4b FrameColor;
        int FrameWidth = 0;
        int QuantizerScale = 1;
    };
    Values Get() const;
    template <class V> void Set(V Values::*field, const V& value)
    {
        std::lock_guard<TKivo_Mutex> guard(Mutex);
        FValues.*field = value;
    }
    std::string FolderName() const { return Get().FolderName; }
    void SetFolderName(const std::string& value) { Set(&Values::FolderName, value); }

    // Under the node lock: stores the template folder (see VideoTemplatePath) and reads its
    // "template.xml" (none for an empty path).
    void SetTemplatePath(const std::string& value);
    // The template's colours, frame width, picture width and page extension; the height from
    // the width by Format (the template's own for the source format). A file that cannot be
    // read gives the template defaults.
    void ImportTemplate(const std::string& filename);

    // Queues the album's folder: the template's files, the viewer, the index page, "data.xml"
    // with its script twin, the conversion of the video to "videos/video.flv" (with the
    // browsers' "videos/video.mp4" beside it) and, on the hosting service, the protection
    // files. Run thread.
    bool FTPExport(TAlbarixExporter& exporter) override;
    // Queues only the conversion, as "video_<childNumber>.flv" (and ".mp4") in the exporter's
    // current folder; always true.
    bool FTPExportAsChild(TAlbarixExporter& exporter, int childNumber) override;

    // Fills a page held as Windows-1252 bytes with the album's values.
    void FillPageTemplate(std::string& stream, const std::string& version) const;
    // The "mediaChannel" document of "data.xml" for one video.
    std::unique_ptr<TKivo_XmlElem> DataXml() const;
    bool WriteDataXml(TAlbarixExporter& exporter);
    // The video album makes no preview picture.
    bool RenderPreviewPicture(TAlbarixExporter& exporter);
    // The video's duration in whole seconds as the converter reports it; 0 when it cannot
    // tell (no converter, no work folder, an unreadable file). Blocks the run thread while the
    // converter runs, at most the probe time limit, and less when the run is cancelled.
    std::int64_t ProbeDuration(TAlbarixExporter& exporter);
    // The conversion's argv: `program` reads the video and writes `workFile` as Flash video.
    std::vector<std::string> ConversionCommand(
        const std::string& program, const std::string& workFile) const;
    // The converter's output size counted twice (conversion and upload).
    std::int64_t ConversionEstimate(std::int64_t duration) const;

private:
    // Probes the video and queues its conversion (and the browsers' copy) as `dstFileName`
    // in the exporter's current folder.
    void QueueConversion(TAlbarixExporter& exporter, const std::string& dstFileName);

    Values FValues;
};
