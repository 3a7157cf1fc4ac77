// An album template's default settings: the node that "template.xml" in a template folder is
// the file form of. It lives only while a box list writes or reads that file.
#pragma once

#include <memory>
#include <string>

#include "U_Kivo_BoxListRenderMode.h"
#include "U_Kivo_Node.h"

class TKivo_BoxListTemplate : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivo_BoxListTemplate";
    const char* ClassName() const override { return kClassName; }

    TKivo_BoxListTemplate();

    void AfterConstruction() override;
    std::string GetNodeType() const override { return "BoxListTemplate"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Copies the node part and every setting but the render mode.
    void Assign(const TKivo_BoxListTemplate& source);

    TColor4b TextColor() const { return FTextColor; }
    void SetTextColor(const TColor4b& v) { FTextColor = v; }
    TColor4b FrameColor() const { return FFrameColor; }
    void SetFrameColor(const TColor4b& v) { FFrameColor = v; }
    TColor4b BGColor() const { return FBGColor; }
    void SetBGColor(const TColor4b& v) { FBGColor = v; }
    TColor4b CaptionTextColor() const { return FCaptionTextColor; }
    void SetCaptionTextColor(const TColor4b& v) { FCaptionTextColor = v; }
    int FrameWidth() const { return FFrameWidth; }
    void SetFrameWidth(int v) { FFrameWidth = v; }
    int StagePadding() const { return FStagePadding; }
    void SetStagePadding(int v) { FStagePadding = v; }
    int ThumbnailColumns() const { return FThumbnailColumns; }
    void SetThumbnailColumns(int v) { FThumbnailColumns = v; }
    int ThumbnailRows() const { return FThumbnailRows; }
    void SetThumbnailRows(int v) { FThumbnailRows = v; }
    std::string NavPosition() const { return FNavPosition; }
    void SetNavPosition(const std::string& v) { FNavPosition = v; }
    std::string Title() const { return FTitle; }
    void SetTitle(const std::string& v) { FTitle = v; }
    bool EnableRigthClickOpen() const { return FEnableRigthClickOpen; }
    void SetEnableRigthClickOpen(bool v) { FEnableRigthClickOpen = v; }
    std::string BackgroundImagePath() const { return FBackgroundImagePath; }
    void SetBackgroundImagePath(const std::string& v) { FBackgroundImagePath = v; }
    std::string ImagePath() const { return FImagePath; }
    void SetImagePath(const std::string& v) { FImagePath = v; }
    std::string ThumbPath() const { return FThumbPath; }
    void SetThumbPath(const std::string& v) { FThumbPath = v; }
    int MaxImageWidth() const { return FMaxImageWidth; }
    void SetMaxImageWidth(int v) { FMaxImageWidth = v; }
    int MaxImageHeight() const { return FMaxImageHeight; }
    void SetMaxImageHeight(int v) { FMaxImageHeight = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    EKivo_RenderMode RenderMode() const { return FRenderMode; }
    void SetRenderMode(EKivo_RenderMode v) { FRenderMode = v; }
    double AnimationDuration() const { return FAnimationDuration; }
    void SetAnimationDuration(double v) { FAnimationDuration = v; }
    std::string FileName() const { return FFileName; }
    void SetFileName(const std::string& v) { FFileName = v; }
    std::string FileExt() const { return FFileExt; }
    void SetFileExt(const std::string& v) { FFileExt = v; }
    std::string FolderName() const { return FFolderName; }
    void SetFolderName(const std::string& v) { FFolderName = v; }

private:
    TColor4b FTextColor { 255, 255, 255, 255 };
    TColor4b FFrameColor { 255, 255, 255, 255 };
    TColor4b FBGColor { 0, 0, 0, 255 };
    TColor4b FCaptionTextColor { 255, 255, 255, 255 };
    int FFrameWidth = 20;
    int FStagePadding = 40;
    int FThumbnailColumns = 3;
    int FThumbnailRows = 3;
    std::string FNavPosition = "left";
    std::string FTitle = "BoxList";
    bool FEnableRigthClickOpen = true;
    std::string FBackgroundImagePath;
    std::string FImagePath;
    std::string FThumbPath;
    int FMaxImageWidth = 768;
    int FMaxImageHeight = 768;
    bool FVisible = true;
    EKivo_RenderMode FRenderMode = EKIVO_DEFAULT;
    double FAnimationDuration = 1.0;
    std::string FFileName = "index.html";
    std::string FFileExt = ".php";
    std::string FFolderName;
};

namespace boxlist {

// A template read from its "template.xml" (Windows-1252 values taken as such). A file that
// cannot be read or a value that does not read leaves the defaults for the rest: never nil.
std::unique_ptr<TKivo_BoxListTemplate> ReadTemplateFile(const std::string& filename);

// The word a template file stores for a navigation position, and back. Unknown positions are
// written as "Left"; unknown words (letter case ignored) read as the left position, 1.
std::string NavPositionWord(int position);
int NavPositionFromWord(const std::string& word);

// Decodes a page: UTF-8, UTF-16 LE or BE by their byte-order mark, Windows-1252 without one.
std::string DecodePageText(std::string_view bytes);

// Replaces every occurrence of `find` (ASCII, letter case ignored) in `text` by `by`.
std::string ReplaceNoCase(std::string_view text, std::string_view find, std::string_view by);

} // namespace boxlist
