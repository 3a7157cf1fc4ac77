// The media list, a grid with page settings of its own, and the media channel, a media list
// of video albums published on one page.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_VideoAlbum.h"

class TAlbarixExporter;
class TKivo_XmlElem;

// Not a registered node type; the media channel is.
class TKivo_MediaList : public TKivo_FTPExportable2 {
public:
    static constexpr const char* kClassName = "TKivo_MediaList";
    const char* ClassName() const override { return kClassName; }

    // The page values shared by name with the grid are saved from the list's own fields; the
    // grid's values of those names keep their defaults.
    TKivo_MediaList();
    ~TKivo_MediaList() override;

    // The grid part, then the list's own values (the sizes without handing them on).
    void Assign(const TKivo_MediaList& source);

    // The grid saves the quotes of "Title", "Comments" and "PDP" as "&quot;"; the list's own
    // texts of those names are decoded here as the grid decodes its own.
    void AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo) override;

    std::string FolderName() const;
    void SetFolderName(const std::string& value);
    bool PasswordEnabled() const { return FVisitors.PasswordEnabled; }
    void SetPasswordEnabled(bool value) { FVisitors.PasswordEnabled = value; }
    const AOWS& Logins() const { return FVisitors.Logins; }
    void SetLogins(const AOWS& value) { FVisitors.Logins = value; }
    const AOWS& Passwords() const { return FVisitors.Passwords; }
    void SetPasswords(const AOWS& value) { FVisitors.Passwords = value; }
    std::string FileExt() const;
    std::string Title() const;
    std::string Comments() const;
    std::string PDP() const;
    TColor4b TextColor() const;
    TColor4b BGColor() const;
    TColor4b FrameColor() const;
    int FrameWidth() const;
    void SetFileExt(const std::string& v) { Store(&Page::FileExt, v); }
    void SetTitle(const std::string& v) { Store(&Page::Title, v); }
    void SetComments(const std::string& v) { Store(&Page::Comments, v); }
    void SetPDP(const std::string& v) { Store(&Page::PDP, v); }
    void SetTextColor(const TColor4b& v) { Store(&Page::TextColor, v); }
    void SetBGColor(const TColor4b& v) { Store(&Page::BGColor, v); }
    void SetFrameColor(const TColor4b& v) { Store(&Page::FrameColor, v); }
    void SetFrameWidth(int v) { Store(&Page::FrameWidth, v); }
    int MaxWidth() const;
    int MaxHeight() const;
    // Under the lock; every child with a "MaxImageWidth" (Height) field takes the value too.
    void SetMaxWidth(int value);
    void SetMaxHeight(int value);

    // The grid's template reading, then the list's own values from the same file: colours,
    // frame, the video size (handed on to every child) and the page extension.
    void ImportTemplate(const std::string& filename) override;
    // The video kinds' page filler with the list's texts and colours and the grid's size.
    void FillPageTemplate(std::string& stream, const std::string& version) const;

protected:
    // The list's own values, under the node lock.
    struct Page {
        std::string FolderName;
        std::string FileExt = ".php";
        std::string Title, Comments, PDP;
        TColor4b TextColor, BGColor, FrameColor;
        int FrameWidth = 0;
        int MaxWidth = 0, MaxHeight = 0;
    };
    template <class V> void Store(V Page::*field, const V& value)
    {
        std::lock_guard<TKivo_Mutex> guard(Mutex);
        FPage.*field = value;
    }
    template <class V> V Read(V Page::*field) const
    {
        std::lock_guard<TKivo_Mutex> guard(Mutex);
        return FPage.*field;
    }
    void HandOn(const char* field, int value);

    Page FPage;
    TKivo_Visitors FVisitors;
    // Taken through every render pass beside the videos; no property shows it.
    std::unique_ptr<TKivo_PhotoBoxList> FPicture;
};

class TKivo_MediaChannel : public TKivo_MediaList {
public:
    static constexpr const char* kClassName = "TKivo_MediaChannel";
    const char* ClassName() const override { return kClassName; }

    TKivo_MediaChannel();
    void InitInfo() override;
    // The grid's naming, then the list's folder while it is empty.
    void SetName(const std::string& value) override;
    std::string GetNodeType() const override { return "MediaChannel"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // The list's values, then the template folder (stored plainly) and the format.
    void Assign(const TKivo_MediaChannel& source);

    Zarn_VIDEO_FORMAT Format() const;
    void SetFormat(Zarn_VIDEO_FORMAT value);

    // The list's reading, then the grid's height from its width by Format.
    void ImportTemplate(const std::string& filename) override;
    // The list's own folder, and its page: "index" with ".html" in plain pages, else with the
    // list's extension.
    std::string GetFTPFolder() const override;
    std::string PageName(bool plainPages) const override;
    // Queues the channel's folder: the template's files, the viewer, the index page,
    // "data.xml" with its script twin, the protection files on the hosting service, then every
    // video. Nothing is stored: every run publishes it all again. Run thread.
    bool FTPExport(TAlbarixExporter& exporter) override;
    // Each exportable child's conversion into the folder "videos", numbered from 0.
    bool FTPExportChildren(TAlbarixExporter& exporter) override;
    // The "mediaChannel" document: one "video" per child, "videos/video_<i>.flv".
    std::unique_ptr<TKivo_XmlElem> DataXml() const;
    bool WriteDataXml(TAlbarixExporter& exporter);

protected:
    // Named "Media channel" without renaming the folders, at 640 x 480.
    void AfterNaming() override;

private:
    Zarn_VIDEO_FORMAT FFormat = ZarnVF_43;
};
