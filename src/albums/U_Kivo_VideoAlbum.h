// The video album node, the page filler of the video kinds and the aspect-ratio text of
// their data files.
#pragma once

#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_Node.h"

#include <cstdint>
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

// Fills `page` (bytes in Windows-1252) with `values` (placeholder, value; both Windows-1252):
// the occurrence that starts earliest is replaced first (at the same place, the placeholder
// earlier in the list wins) and the search goes on right after the inserted value, so a value
// is never searched again and the filling always ends. Matching is case-sensitive.
std::string FillPagePlaceholders(
    std::string_view page, const std::vector<std::pair<std::string, std::string>>& values);

// The video album's page: "%TITLE%", "%COMMENTS%" and "%PDP%" HTML-escaped, "%TEXTCOLOR%" and
// "%BACKCOLOR%" as six hexadecimal digits, "%WIDTH%", "%HEIGHT%" and "%Zarn_VERSION%". The page
// stays in Windows-1252; the values are converted to it (characters it lacks become "?").
std::string FillVideoPageTemplate(std::string_view page, const TKivo_VideoPageValues& values);

// Width / height as the data files write it: 15 significant digits, "." whatever the locale
// ("1.33333333333333" for 640 x 480, "2" for 800 x 400).
std::string VideoAspectRatioText(int width, int height);

// ---- the video album node -------------------------------------------------------------------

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

private:
    Values FValues;
};
