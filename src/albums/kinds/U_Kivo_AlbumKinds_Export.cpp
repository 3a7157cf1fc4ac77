// Publication of the photo story, the image wall, the Media RSS album and the
// slide show, built on the album output routines every kind shares.
#include <filesystem>

#include "AlbumOutput.h"
#include "U_AlbarixExporter.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_Xml.h"
#include "U_UniFile.h"

namespace {

using publishing::AlbumRunFolder;
using publishing::PictureWebNames;
using publishing::RunTerminated;
using publishing::TextElem;

// The story's look is fixed: its viewer was drawn for these values.
constexpr const char* kStoryCellDimension = "256";
// These are strings because WriteDataXml hands them to AddProp unchanged, whereas the wall turns
// its numbers into text first.
constexpr const char* kStoryScale = "65";
constexpr const char* kStoryFrameWidth = "20";
constexpr const char* kStoryAnimDuration = "300";

// The Media RSS album's thumbnails.
constexpr int kFeedThumbWidth = 320;
constexpr int kFeedThumbHeight = 240;

std::string HexColour(const TColor4b& colour)
{
    return "0x" + Color4bToHex(colour);
}

// The template's files into `folder`, each sub-folder made on the target before its files go.
bool QueueTemplateWithFolders(TAlbarixExporter& exporter, TKivo_AlbumKind& album,
    const std::string& localFolder, const std::string& folder)
{
    // If localFolder can't be opened, the iterator's constructor sets this error instead of
    // throwing. The loop is then skipped, so no sub-folder is made, and the function goes on to
    // ChangeDir.
    std::error_code error;
    // The iterator reaches a folder before what lies in it, so a parent exists on the target
    // before MakeDir is asked for its child: "a" comes before "a/b". An error while advancing ends
    // the walk.
    for (std::filesystem::recursive_directory_iterator it(localFolder, error), end;
         !error && it != end; it.increment(error)) {
        // Kept apart from the walk's error: an entry whose kind can't be read counts as no folder
        // and is passed over, and the walk continues.
        std::error_code kindError;
        if (it->is_directory(kindError))
            exporter.MakeDir(
                folder + "/" + std::filesystem::relative(it->path(), localFolder).string());
    }
    // Built before the folder is changed and alive until the return, so the guard spans both the
    // change and the copy, and also the early exit.
    const publishing::FolderGuard guard(exporter);
    if (!exporter.ChangeDir(folder))
        return false;
    return album.CopyTemplateFolder(exporter, localFolder, folder, false);
}

// What the photo story and the image wall publish, in order, each step only
// while the ones before went well and the run goes on. Pictures first, on every
// run: these kinds keep no state, so every run finds them changed.
template <class Kind>
bool ExportWithoutStates(Kind& album, TAlbarixExporter& exporter, const std::string& viewer)
{
    // Holds the outcome of the latest step that ran. Once it turns false, goOn blocks each later
    // step, so a failure reaches the caller without being overwritten.
    bool result = true;
    // Captures by reference, so each call sees the current result and asks again whether the run
    // was terminated.
    const auto goOn = [&] { return result && !RunTerminated(exporter); };
    publishing::WarnUnprotected(exporter, album.GetName(), album.Visitors());
    if (!RunTerminated(exporter))
        result = album.QueuePictures(exporter);
    TKivo_Checker* checker = album.Checker();
    checker->Setpreview(exporter.Preview);
    // Equal states end the export here: the pictures are already queued, and the album's own files
    // below are skipped.
    if (checker->GetLastExportState() == album.GetExportState())
        return result;
    // Cleared before the first step below, because those steps queue with this same checker.
    checker->Clear();
    const std::string folder = AlbumRunFolder(exporter, album);
    // Testing the run alone is enough, as result is still true here: both QueuePictures methods
    // used with this template end in true, even when the run stops them. If one of them came to
    // return false, this assignment would hide it, and goOn would be needed.
    if (!RunTerminated(exporter))
        result = QueueTemplateWithFolders(exporter, album, album.TemplatePath(), folder);
    if (goOn())
        result = publishing::QueueViewer(exporter, checker, viewer, folder);
    if (goOn())
        result = publishing::QueueFilledPage(exporter, album, checker,
            album.TemplatePath() + "/index.html", folder,
            album.PageName(publishing::PlainPages(exporter)));
    if (goOn())
        result = album.WriteDataXml(exporter);
    if (goOn())
        result = album.FTPExportXMLMenuInfo(exporter);
    // The preview picture belongs to publications, so a preview run leaves it out and result keeps
    // the value of the step before.
    if (goOn() && !exporter.Preview)
        result = album.RenderPreviewPicture(exporter);
    if (publishing::ProtectionFilesWanted(exporter)) {
        if (goOn())
            result = album.WriteHtaccess(exporter);
        if (goOn())
            result = album.WriteHtpasswd(exporter);
    }
    // A terminated run skips the remaining steps without setting result to false. True therefore
    // means that no step reported a failure, not that each of them ran.
    return result;
}

// Every picture of the album fitted into its box to folder + "/images/",
// without thumbnail.
bool QueueFittedPictures(
    TKivo_BoxList& album, TAlbarixExporter& exporter, const std::string& folder)
{
    // Names are looked up by child position, so the list must stay in step with the children,
    // including those the cast below rejects. Numbering just the accepted pictures would shift the
    // names.
    const std::vector<std::string> names = PictureWebNames(album);
    for (int i = 0; i < album.GetChildCount() && !RunTerminated(exporter); ++i) {
        auto* picture = dynamic_cast<TKivo_PhotoAlbum*>(album.GetChild(i));
        const std::string& name = names[static_cast<std::size_t>(i)];
        // The null test has to come first, since the other half reads through the pointer. The
        // state is taken with the web name the picture is about to be published under.
        if (picture == nullptr || picture->LastExportState() == picture->GetExportState(name))
            continue;
        // Cleared before the upload is queued, because NPPublishPhoto receives this same checker.
        picture->Checker()->Clear();
        exporter.NPPublishPhoto(*picture, picture->Checker(), album.MaxImageWidth(),
            album.MaxImageHeight(), folder + "/images/" + name + ".jpg", album.Quality(), -1);
    }
    return true;
}

} // namespace

// ---- photo story
// ---------------------------------------------------------------------------

bool TKivo_Slide::FTPExport(TAlbarixExporter& exporter)
{
    // The viewer script is the one thing passed in; the pictures and the data file come from this
    // class's own QueuePictures and WriteDataXml, which the template calls back.
    return ExportWithoutStates(*this, exporter, "photostory viewer.js");
}

bool TKivo_Slide::QueuePictures(TAlbarixExporter& exporter)
{
    // The template asks AlbumRunFolder for its folder too, so the pictures land below the folder
    // that receives the page and "data.xml".
    return QueueFittedPictures(*this, exporter, AlbumRunFolder(exporter, *this));
}

// The picture names come from PictureWebNames, as they do in QueueFittedPictures, so the entries
// match the files published. A child that is no picture gets no entry but still uses up its index.
// An album without pictures gives a root with the look alone.
bool TKivo_Slide::WriteDataXml(TAlbarixExporter& exporter)
{
    auto root = std::make_unique<TKivo_XmlElem>("PhotoStory");
    root->AddProp("frameColor", HexColour(FrameColor()));
    root->AddProp("textColor", HexColour(TextColor()));
    root->AddProp("cellDimension", kStoryCellDimension);
    root->AddProp("scale", kStoryScale);
    root->AddProp("frameWidth", kStoryFrameWidth);
    root->AddProp("animDuration", kStoryAnimDuration);
    const std::vector<std::string> names = PictureWebNames(*this);
    for (int i = 0; i < GetChildCount(); ++i) {
        const auto* picture = dynamic_cast<const TKivo_PhotoBoxList*>(GetChild(i));
        if (picture == nullptr)
            continue;
        TKivo_XmlElem* image = root->AddItem(std::make_unique<TKivo_XmlElem>("Image"));
        // The bare file name, without the "images/" folder the picture is published in.
        image->AddItem(TextElem("Url", names[static_cast<std::size_t>(i)] + ".jpg"));
        // Written as CDATA so that characters such as "<" and "&" in a comment can stand unescaped
        // in the XML.
        image->AddItem(TextElem("Comment", picture->Comments(), TKivo_XmlTextKind::CData));
        // Every picture is published fitted into the album's box, so that box is
        // its size.
        image->AddItem(TextElem("maxImageWidth", std::to_string(MaxImageWidth())));
        image->AddItem(TextElem("maxImageHeight", std::to_string(MaxImageHeight())));
    }
    publishing::QueueDataFile(exporter, Checker(), *root,
        AlbumRunFolder(exporter, *this) + "/data.xml", "albarixDataXml");
    return true;
}

// ---- image wall
// ----------------------------------------------------------------------------

bool TKivo_ImageWall::FTPExport(TAlbarixExporter& exporter)
{
    return ExportWithoutStates(*this, exporter, "imagewall viewer.js");
}

bool TKivo_ImageWall::QueuePictures(TAlbarixExporter& exporter)
{
    return QueueFittedPictures(*this, exporter, AlbumRunFolder(exporter, *this));
}

bool TKivo_ImageWall::WriteDataXml(TAlbarixExporter& exporter)
{
    // The wall's frames are a quarter of the album's, but a frame never vanishes.
    const int width = FrameWidth();
    // Integer division rounds down: a width of 20 gives 5 and 7 gives 1. Widths 1 to 3 would round
    // to 0 and are raised to 1, while 0 or less gives no frame.
    const int frame = width >= 4 ? width / 4 : (width >= 1 ? 1 : 0);
    auto root = std::make_unique<TKivo_XmlElem>("ImageWall");
    // The cell takes the same width that bounds the published pictures, so a picture is no wider
    // than its cell.
    root->AddProp("cellDimension", std::to_string(MaxImageWidth()));
    root->AddProp("columns", std::to_string(ThumbnailColumns()));
    root->AddProp("lines", std::to_string(ThumbnailRows()));
    root->AddProp("frameWidth", std::to_string(frame));
    root->AddProp("frameColor", HexColour(FrameColor()));
    const std::vector<std::string> names = PictureWebNames(*this);
    for (int i = 0; i < GetChildCount(); ++i)
        if (dynamic_cast<const TKivo_PhotoBoxList*>(GetChild(i)) != nullptr)
            root->AddItem(std::make_unique<TKivo_XmlElem>("Image"))
                ->AddItem(TextElem("Url", names[static_cast<std::size_t>(i)] + ".jpg"));
    publishing::QueueDataFile(exporter, Checker(), *root,
        AlbumRunFolder(exporter, *this) + "/data.xml", "albarixDataXml");
    return true;
}

// ---- Media RSS album
// -----------------------------------------------------------------------

bool TKivo_PicLens::FTPExport(TAlbarixExporter& exporter)
{
    bool result = true;
    const auto goOn = [&] { return result && !RunTerminated(exporter); };
    TKivo_Checker* checker = Checker();
    publishing::WarnUnprotected(exporter, GetName(), FVisitors);
    // Guards the album's own files alone. When they are unchanged, control goes straight to the
    // pictures, which are compared one by one.
    if (publishing::AlbumChanged(*checker, GetExportState(), exporter.Preview)) {
        checker->Clear();
        const std::string folder = AlbumRunFolder(exporter, *this);
        // The files come from the program's folder, not from the album's TemplatePath, which is
        // consulted below just to decide whether a page is made.
        const std::string viewer = publishing::ProgramFolder(exporter) + "/PicLens";
        if (!RunTerminated(exporter))
            result = publishing::QueueTemplateFiles(exporter, checker, viewer, folder);
        // The page is the viewer folder's own, made when the template has a page.
        if (goOn() && UniFileExists(TemplatePath() + "/index.html"))
            result = publishing::QueueFilledPage(exporter, *this, checker, viewer + "/index.html",
                folder, PageName(publishing::PlainPages(exporter)));
        if (goOn())
            result = WritePhotosRss(exporter);
        if (goOn() && !exporter.Preview)
            result = RenderPreviewPicture(exporter);
        if (publishing::ProtectionFilesWanted(exporter)) {
            if (goOn())
                result = WriteHtaccess(exporter);
            if (goOn())
                result = WriteHtpasswd(exporter);
        }
    }
    // Reached whether or not the album's files were queued, so an edited picture goes out even if
    // the album's fingerprint stayed the same. A failed step above holds the pictures back.
    if (goOn())
        result = QueuePictures(exporter);
    return result;
}

bool TKivo_PicLens::QueuePictures(TAlbarixExporter& exporter)
{
    const std::string folder = AlbumRunFolder(exporter, *this);
    const int mode = exporter.Preview ? 0 : 1;
    const std::vector<std::string> names = PictureWebNames(*this);
    for (int i = 0; i < GetChildCount() && !RunTerminated(exporter); ++i) {
        auto* picture = dynamic_cast<TKivo_PhotoAlbum*>(GetChild(i));
        if (picture == nullptr)
            continue;
        const std::string& webName = names[static_cast<std::size_t>(i)];
        // The mode is handed over before the states are compared, because neither state call below
        // takes it as an argument.
        publishing::PictureTakesPart(*picture, mode);
        if (picture->LastExportState() == picture->GetExportState(webName))
            continue;
        picture->Checker()->Clear();
        const std::string name = webName + ".jpg";
        // Picture and thumbnail share one file name in two folders. "thumbs" must stay the folder
        // name WritePhotosRss passes to the feed.
        exporter.NPPublishPhoto(*picture, picture->Checker(), MaxImageWidth(), MaxImageHeight(),
            folder + "/images/" + name, kFeedThumbWidth, kFeedThumbHeight,
            folder + "/thumbs/" + name, Quality(), -1);
    }
    return true;
}

bool TKivo_PicLens::WritePhotosRss(TAlbarixExporter& exporter)
{
    // The photo album's feed, with the thumbnails this album makes and no feed icon.
    publishing::QueueDataFile(exporter, Checker(),
        *publishing::PhotosRssXml(*this, "thumbs", false),
        AlbumRunFolder(exporter, *this) + "/photos.rss", "albarixPhotosRss");
    return true;
}

// ---- slide show
// ----------------------------------------------------------------------------

bool TKivo_SlideShow::FTPExport(TAlbarixExporter& exporter)
{
    bool result = true;
    const auto goOn = [&] { return result && !RunTerminated(exporter); };
    TKivo_Checker* checker = Checker();
    // The mode is set, but no state is compared afterwards, so the steps below run on each export.
    checker->Setpreview(exporter.Preview);
    const std::string folder = FolderName();
    // The album's folder is made before the two folders inside it.
    exporter.MakeDir(folder);
    exporter.MakeDir(folder + "/images");
    exporter.MakeDir(folder + "/thumbs");
    if (goOn())
        result = publishing::QueueTemplateFiles(exporter, checker, TemplatePath(), folder);
    if (goOn())
        result = publishing::QueueViewer(exporter, checker, "slideshow viewer.js", folder);
    if (goOn())
        result = publishing::QueueFilledPage(
            exporter, *this, checker, TemplatePath() + "/index.html", folder, PageName(true));
    if (goOn())
        result = WriteGallery(exporter, folder);
    if (goOn())
        result = WriteMenuEntry(exporter, folder);
    if (goOn()) {
        // The list names the files the pictures are published under, so list and
        // files meet.
        std::string list;
        const std::vector<std::string> names = PictureWebNames(*this);
        for (int i = 0; i < GetChildCount(); ++i)
            if (dynamic_cast<const TKivo_PhotoBoxList*>(GetChild(i)) != nullptr)
                list += "images/" + names[static_cast<std::size_t>(i)] + ".jpg\r\n";
        // The script twin is built first because the next call moves the list away; in the
        // opposite order it would be made from a moved-from string. Each entry ends in a line
        // break, the last one too, as in "images/beach.jpg" followed by CR LF. Without pictures
        // both files are still published, from an empty list.
        exporter.NPPublishStream(publishing::ScriptTwinText("albarixImagesPtm", list),
            folder + "/images.ptm.js", checker, false, -1);
        exporter.NPPublishStream(std::move(list), folder + "/images.ptm", checker, false, -1);
    }
    // Unlike the other kinds here, the slide show asks for this picture in preview runs as well.
    if (goOn())
        result = RenderPreviewPicture(exporter);
    if (goOn())
        result = QueuePictures(exporter);
    return result;
}

// No state is compared, so each picture is cleared and queued again. The target is built from
// FolderName and the same web names as the list in "images.ptm"; changing one side alone would
// leave the list pointing at files that don't exist.
bool TKivo_SlideShow::QueuePictures(TAlbarixExporter& exporter)
{
    const std::vector<std::string> names = PictureWebNames(*this);
    for (int i = 0; i < GetChildCount() && !RunTerminated(exporter); ++i) {
        auto* picture = dynamic_cast<TKivo_PhotoAlbum*>(GetChild(i));
        if (picture == nullptr)
            continue;
        picture->Checker()->Clear();
        exporter.NPPublishPhoto(*picture, picture->Checker(), MaxImageWidth(), MaxImageHeight(),
            FolderName() + "/images/" + names[static_cast<std::size_t>(i)] + ".jpg", Quality(), -1);
    }
    return true;
}
