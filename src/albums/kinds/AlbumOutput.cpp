/*
 * Produces what an album puts into its published folder: template files, viewer script, filled
 * page, data files, preview picture and visitor protection files. The functions copy a local file
 * or build the content in memory, then queue it with the exporter together with the node's
 * tracker. The member functions at the end only pass their own tracker, and where needed their
 * visitors, to the shared functions. Missing optional input answers true with nothing queued;
 * false stands for a folder that could not be entered, a page that could not be read or a visitor
 * that was refused.
 */
#include "AlbumOutput.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "File.h"
#include "HostingService.h"
#include "KivoPainterDevice.h"
#include "StrUtils.h"
#include "U_AlbarixExporter.h"
#include "U_GDIPLoader.h"
#include "U_Kivo_Album.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_Clip.h"
#include "U_Kivo_Config.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_Geometry.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_Material.h"
#include "U_Kivo_Matrixf.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Shape.h"
#include "U_Kivo_TextureTransform.h"
#include "U_Kivo_Xml.h"
#include "U_Log.h"
#include "U_UniFile.h"
#include "XdgFolders.h"

namespace fs = std::filesystem;

namespace publishing {

namespace {

// An index page larger than this is not a page of ours.
constexpr std::size_t kMaxPageBytes = 16u << 20;

// Prerender steps given to the preview's scene before it is drawn as it stands: each texture
// loads in one step, so two suffice; the rest is a margin.
constexpr int kPreviewPrerenderPasses = 8;

// "trip//" becomes "trip". The last character is never removed, so "/" stays the root, and an
// empty path stays empty.
std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

} // namespace

std::unique_ptr<TKivo_XmlElem> TextElem(const char* name, std::string text, TKivo_XmlTextKind kind)
{
    auto elem = std::make_unique<TKivo_XmlElem>(name);
    elem->Text = std::move(text);
    elem->TextKind = kind;
    return elem;
}

// The result has no trailing slash, because callers append parts such as "/viewers/". Without a
// configured folder, a program at /opt/x/prog gives /opt/x/data.
std::string ProgramFolder(const TAlbarixExporter& exporter)
{
    if (!exporter.SoftwareFolder.empty())
        return WithoutTrailingSlash(exporter.SoftwareFolder);
    return platform::ParentFolder(platform::ExecutablePath()) + "/data";
}

// Preview runs share the fixed folder "test", whichever album is shown.
std::string AlbumRunFolder(const TAlbarixExporter& exporter, const TKivo_BoxList& album)
{
    return exporter.Preview ? std::string("test") : album.FolderName();
}

bool RunTerminated(const TAlbarixExporter& exporter)
{
    return exporter.IsTerminated();
}

// ---- template, viewer, page -----------------------------------------------------------------

bool CopyTemplateFolder(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const std::string& localFolder, const std::string& name, bool descend)
{
    // A cancelled run is not a failure of the copy, hence true. Nested calls test this again, so a
    // cancel also takes effect between subfolders.
    if (RunTerminated(exporter))
        return true;
    std::error_code error;
    if (!fs::is_directory(localFolder, error))
        return true;
    // Files are queued under bare names, relative to the exporter's current folder. After a nested
    // call the loop goes on with entries of this folder, so the change of folder must not outlast
    // the call; the guard is created before ChangeDir for that reason.
    const FolderGuard guard(exporter);
    if (descend && !exporter.ChangeDir(name))
        return false;
    bool result = true;
    fs::directory_iterator it(localFolder, error), end;
    // A nested folder that could not be entered ends the loop at once and its false travels up
    // through all levels. The error_code forms are used so that a file system error ends the walk
    // instead of throwing.
    for (; result && !error && it != end; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        const std::string entryName = entry.path().filename().string();
        std::error_code kindError;
        if (entry.is_directory(kindError)) {
            // Subfolders are always entered under their own name, even when the top call was made
            // with descend false to put the files straight into the current folder.
            result = CopyTemplateFolder(exporter, checker, entry.path().string(), entryName, true);
        } else if (entryName != "index.html" && entryName != "template.xml"
            && entryName != "preview.jpg") {
            // The three excluded names are left out at every depth, since nested calls run the
            // same test, and the comparison is case-sensitive. The preview picture comes from
            // QueuePreviewPicture instead of the template.
            exporter.NPPublishFile(entry.path().string(), entryName, checker, -1, false);
        }
    }
    return result;
}

bool QueueTemplateFiles(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const std::string& templatePath, const std::string& folder)
{
    return CopyTemplateFolder(exporter, checker, templatePath, folder, true);
}

// Whichever viewer script is chosen, it arrives as viewer.js, so the published name does not
// depend on viewerName.
bool QueueViewer(TAlbarixExporter& exporter, TKivo_Checker* checker, const std::string& viewerName,
    const std::string& folder)
{
    exporter.NPPublishFile(ProgramFolder(exporter) + "/viewers/" + viewerName,
        folder + "/viewer.js", checker, -1, false);
    return true;
}

bool PlainPages(const TAlbarixExporter& exporter)
{
    return !exporter.IndexExt.empty() || exporter.Preview;
}

// A template without this page is accepted and queues nothing. A page that exists but can't be
// read, or exceeds kMaxPageBytes (16 times 1,048,576 bytes), is refused with the reader's message,
// and nothing is queued.
bool QueueFilledPage(TAlbarixExporter& exporter, const TKivo_BoxList& album, TKivo_Checker* checker,
    const std::string& pagePath, const std::string& folder, const std::string& pageName)
{
    std::error_code error;
    if (!fs::exists(pagePath, error))
        return true;
    std::string page;
    const platform::FileResult read = platform::ReadRegularFile(pagePath, page, kMaxPageBytes);
    if (!read) {
        exporter.NPRefuse({ "Error Copying file : %s", { read.message } });
        return false;
    }
    // The placeholders are filled in the loaded copy; the template on disk stays as it is. The
    // text is then moved into the queue, so page must not be used after that.
    album.FillPageTemplate(page, exporter.Version);
    exporter.NPPublishStream(std::move(page), folder + "/" + pageName, checker, false, -1);
    return true;
}

// ---- data files -----------------------------------------------------------------------------

namespace {

void AppendUnitEscape(std::string& out, unsigned unit)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(unit >> shift) & 0xF];
}

} // namespace

std::string ScriptTwinText(std::string_view variable, std::string_view text)
{
    std::string out = "var ";
    out += variable;
    out += " = \"";
    for (const char16_t c : platform::Utf8ToUtf16(text)) {
        switch (c) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        default:
            if (c >= 0x20 && c < 0x80)
                out += static_cast<char>(c);
            else
                AppendUnitEscape(out, c);
        }
    }
    out += "\";\r\n";
    return out;
}

// The twin carries the same XML text under the path with ".js" added: "a.xml" gets "a.xml.js". It
// has to be queued first, because the second call moves the text away.
void QueueDataFile(TAlbarixExporter& exporter, TKivo_Checker* checker, const TKivo_XmlElem& root,
    const std::string& path, std::string_view twinVariable)
{
    std::string text = KivoAlbumXmlToText(root);
    if (!twinVariable.empty())
        exporter.NPPublishStream(
            ScriptTwinText(twinVariable, text), path + ".js", checker, false, -1);
    exporter.NPPublishStream(std::move(text), path, checker, false, -1);
}

std::unique_ptr<TKivo_XmlElem> MenuEntryXml(const TKivo_BoxList& album)
{
    auto root = std::make_unique<TKivo_XmlElem>("MENUENTRY");
    root->AddProp("TITLE", XmlEscape(album.Title()));
    // Counts every child, of whatever type, not only pictures.
    root->AddProp("NUMBEROFPHOTO", std::to_string(album.GetChildCount()));
    return root;
}

bool QueueMenuEntry(TAlbarixExporter& exporter, const TKivo_BoxList& album, TKivo_Checker* checker,
    const std::string& folder)
{
    QueueDataFile(exporter, checker, *MenuEntryXml(album), folder + "/menu_entry.xml");
    return true;
}

// Builds one item per published picture name. The name "p1" with the thumbnail folder "t" gives
// "p1.jpg" as title and link, "images/p1.jpg" as content and "t/p1.jpg" as thumbnail. The
// addresses are relative, so the feed has to lie in the folder that holds both subfolders.
std::unique_ptr<TKivo_XmlElem> PhotosRssXml(
    const TKivo_BoxList& album, const std::string& thumbFolder, bool withIcon)
{
    auto rss = std::make_unique<TKivo_XmlElem>("rss");
    rss->AddProp("xmlns:media", "http://search.yahoo.com/mrss");
    rss->AddProp("xmlns:atom", "http://www.w3.org/2005/Atom");
    auto* channel = rss->AddItem(std::make_unique<TKivo_XmlElem>("channel"));
    // Without the service's web address the icon would be a bare "/i/..." path.
    if (withIcon && !hosting::CurrentSettings().webUrl.empty()) {
        auto icon = std::make_unique<TKivo_XmlElem>("atom:icon");
        icon->Text = hosting::HostingFeedIconAddress();
        channel->AddItem(std::move(icon));
    }
    const std::vector<std::string> names = PictureWebNames(album);
    for (const std::string& name : names) {
        // Built before the inner loop, whose own variable called name hides the picture's name.
        const std::string file = name + ".jpg";
        auto* item = channel->AddItem(std::make_unique<TKivo_XmlElem>("item"));
        for (const char* name : { "title", "link" }) {
            auto text = std::make_unique<TKivo_XmlElem>(name);
            text->Text = file;
            item->AddItem(std::move(text));
        }
        auto content = std::make_unique<TKivo_XmlElem>("media:content");
        content->AddProp("url", "images/" + file);
        item->AddItem(std::move(content));
        auto thumbnail = std::make_unique<TKivo_XmlElem>("media:thumbnail");
        thumbnail->AddProp("url", thumbFolder + "/" + file);
        item->AddItem(std::move(thumbnail));
    }
    return rss;
}

// ---- preview picture ------------------------------------------------------------------------

namespace {

// The album's picture at `index`, or none.
std::string ChildPictureFile(const TKivo_BoxList& album, int index)
{
    if (index < 0)
        return {};
    if (auto* photo = dynamic_cast<const TKivo_PhotoBoxList*>(album.GetChild(index)))
        return photo->FileName();
    return {};
}

std::unique_ptr<TKivo_Shape> CardShape(
    double side, const std::string& textureFile, bool withTextureTransform)
{
    auto shape = New<TKivo_Shape>();
    auto plane = New<TKivo_Plane>();
    plane->SetWidth(side);
    plane->SetHeight(side);
    shape->SetGeometry(std::move(plane));
    auto colour = New<TKivo_Color>();
    colour->SetColor(MakeColor4b(255, 255, 255, 255));
    shape->SetMaterial(std::move(colour));
    if (!textureFile.empty()) {
        auto texture = New<TKivo_ImageTexture>();
        texture->SetFileName(textureFile);
        shape->SetTexture(std::move(texture));
    }
    if (withTextureTransform) {
        auto transform = New<TKivo_TextureTransform>();
        transform->SetScale(TVector3f { 0.7307692f, 1.0f, 1.0f });
        shape->SetTextureTransform(std::move(transform));
    }
    return shape;
}

// One card: the card picture and, on it, the album's picture, turned by `angle` about the
// view's axis and moved to `translation`.
std::unique_ptr<TKivo_Transform> Card(const TVector3f& translation, float angle,
    const std::string& layerFile, const std::string& pictureFile)
{
    // The inner transform stretches both planes in height, the outer one halves them. The card
    // picture ends up 0.5 wide and about 0.615 high, the album's picture on it 0.4 by about 0.492.
    // Because the outer scale is equal in x and y, turning the card does not skew it.
    auto inner = New<TKivo_Transform>();
    inner->SetScale(TVector3f { 1.0f, 1.2307693f, 1.0f });
    std::unique_ptr<TKivo_Node> part = CardShape(1.0, layerFile, true);
    inner->Add(part);
    part = CardShape(0.8, pictureFile, false);
    inner->Add(part);

    auto card = New<TKivo_Transform>();
    card->SetTranslation(translation);
    card->SetScale(TVector3f { 0.5f, 0.5f, 1.0f });
    card->SetRotation(TRotationf { 0.0f, 0.0f, 1.0f, angle });
    // Add is given a named owner of the base type, so the transform is moved into one first.
    std::unique_ptr<TKivo_Node> innerNode = std::move(inner);
    card->Add(innerNode);
    return card;
}

// The device of the preview: made only where the engine has an adapter object.
std::unique_ptr<kivo3d::TPainterDevice> MakePreviewDevice()
{
    IKivoD3D* d3d = EngineD3D();
    if (d3d == nullptr) {
        EngineLog("GetAdapterDisplayMode : ERROR");
        return nullptr;
    }
    kivo3d::DisplayMode mode;
    // A failed query is only logged; the size test further down decides whether there is a device.
    EngineLog(kivo3d::Succeeded(d3d->GetAdapterDisplayMode(kivo3d::kDefaultAdapter, mode))
            ? "GetAdapterDisplayMode : OK"
            : "GetAdapterDisplayMode : ERROR");
    kivo3d::Format depthFormat = kivo3d::FMT_D16, adapterFormat = mode.Format;
    SelectDepthStencilFormat(depthFormat, adapterFormat);
    auto device = std::make_unique<kivo3d::TPainterDevice>(kPreviewRenderSide, kPreviewRenderSide);
    kivo3d::DisplayMode target;
    // Constructing the device gives no answer about success, so its size is read back. Any size
    // other than the requested square counts as a device that was not created, and the object is
    // released on return.
    if (kivo3d::Failed(device->GetDisplayMode(0, target))
        || static_cast<int>(target.Width) != kPreviewRenderSide
        || static_cast<int>(target.Height) != kPreviewRenderSide) {
        EngineLog("D3D Device NOT Created : D3DERR_OUTOFVIDEOMEMORY");
        return nullptr;
    }
    EngineLog("D3D Optimized Device Created");
    return device;
}

// The device's drawing as a picture of our own (both hold B, G, R, A bytes, straight alpha).
bool CopyImage(const QImage& image, TBitmap32& bitmap)
{
    if (!bitmap.SetSize(image.width(), image.height()))
        return false;
    // Copied row by row through each picture's own row pointer, so neither has to keep its rows
    // next to each other in memory.
    for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const TColor32*>(image.constScanLine(y));
        std::copy(src, src + image.width(), bitmap.ScanLine(y));
    }
    return true;
}

} // namespace

// Draws three overlapping cards with the first pictures of the album, then scales the drawing down
// to the preview's size. The caller's picture is assigned only at the very end, so it is unchanged
// when the answer is false.
bool RenderPreviewBitmap(const TKivo_BoxList& album, const std::string& programFolder,
    EScaler interpolation, TBitmap32& picture)
{
    std::unique_ptr<kivo3d::TPainterDevice> device = MakePreviewDevice();
    if (!device)
        return false;
    kivo3d::Viewport viewport;
    viewport.Width = viewport.Height = kPreviewRenderSide;
    viewport.MinZ = -100;
    viewport.MaxZ = 100;
    device->SetViewport(viewport);

    TKivo_StateVar state;
    state.D3D = EngineD3D();
    state.D3DD = device.get();
    state.ViewPort = viewport;
    state.Alpha = 1;
    state.Time = 0;
    state.Synchronize = true;
    state.Font.Family = "Arial";
    state.Font.Size = 20;
    state.Font.FontStyle = 0;
    state.Font.Color = MakeColor4b(0, 0, 0, 255);
    state.PrerenderLevel = 1;

    const std::string layer = programFolder + "/Template/layer.jpg";
    // min picks the nearest existing child. With three or more children the cards show 2, 1 and 0;
    // with two they show 1, 1 and 0; with one all show 0. In an empty album last is -1, so every
    // card stays without an album picture.
    const int last = album.GetChildCount() - 1;
    struct CardPlace {
        TVector3f translation;
        float angle;
        int child;
    };
    const CardPlace places[] = {
        { { 0.0f, -0.2f, 0.0f }, -1.3f, std::min(last, 2) },
        { { 0.0f, -0.2f, 0.0f }, 0.9f, std::min(last, 1) },
        { { 0.4f, -0.35f, 0.0f }, 1.5707964f, std::min(last, 0) },
    };
    std::unique_ptr<TKivo_Project> project = New<TKivo_Project>();
    std::unique_ptr<TKivo_Clip> clip = New<TKivo_Clip>();
    for (const CardPlace& place : places) {
        std::unique_ptr<TKivo_Node> card
            = Card(place.translation, place.angle, layer, ChildPictureFile(album, place.child));
        clip->Add(card);
    }
    project->AddClip(clip);

    // Every texture is loaded before the scene is drawn.
    for (int pass = 0; pass < kPreviewPrerenderPasses; ++pass) {
        // PreRender runs before the completeness test, so at least one pass is made. A texture
        // that never finishes loading can't block the run: when the passes are used up, drawing
        // goes ahead.
        project->PreRender(state);
        bool complete = true;
        for (int i = 0; i < project->Count(); ++i)
            complete = complete && project->Clip(i)->FullyPrerendered();
        if (complete)
            break;
    }
    kivo3d::Matrix m;
    MatrixIdentity(m);
    device->SetTransform(kivo3d::TS_TEXTURE0, m);
    device->SetTransform(kivo3d::TS_VIEW, m);
    device->SetTransform(kivo3d::TS_WORLD, m);
    // The view is a square of side 1 around the origin, so a card 0.5 wide covers half of the
    // picture's width before it is turned.
    MatrixOrthoOffCenter(m, -0.5f, 0.5f, -0.5f, 0.5f, -10, 10);
    device->SetTransform(kivo3d::TS_PROJECTION, m);
    device->BeginScene();
    // The background is opaque white; the JPEG made from this drawing has no alpha channel to
    // carry transparency.
    device->Clear(kivo3d::CLEAR_TARGET, kivo3d::MakeColorARGB(255, 255, 255, 255));
    project->Render(state);
    device->EndScene();
    project->PostRender(PRL_HIGH);
    // The scene is released while the device is still alive, since the nodes were rendered with a
    // state that points to it. The drawing remains in the device's image.
    project.reset();

    TBitmap32 drawn;
    if (!CopyImage(device->Image(), drawn))
        return false;
    TBitmap32 scaled;
    scaled.SetSize(kPreviewSide, kPreviewSide);
    if (!ScaleBitmap32(drawn, scaled, interpolation, 1, nullptr))
        return false;
    picture.Assign(scaled);
    return true;
}

// The picture is an extra: without a device, or when encoding fails, the album is published
// without it, and true keeps the run going. Only the encoding failure is logged here.
bool QueuePreviewPicture(
    TAlbarixExporter& exporter, const TKivo_BoxList& album, TKivo_Checker* checker)
{
    TBitmap32 picture;
    if (!RenderPreviewBitmap(album, ProgramFolder(exporter), exporter.Interpolation, picture))
        return true; // no device: no preview picture, and no failure
    std::string jpeg;
    if (TTeskGDIPLoader().SaveToJpgStream(picture, nullptr, jpeg, kPreviewQuality, -1)
        != LOAD_SUCCESS) {
        GlobalAddLogFmt(
            LK_ERROR, "The preview picture of \"%s\" was not encoded", { album.Title() });
        return true;
    }
    exporter.NPPublishStream(std::move(jpeg),
        WithoutTrailingSlash(album.FolderName()) + "/preview.jpg", checker, false, -1);
    return true;
}

// ---- protection files -----------------------------------------------------------------------

bool ProtectionFilesWanted(const TAlbarixExporter& exporter)
{
    // The test for an empty hosting host matters when exporter.Host is empty as well: the two
    // would compare equal, and protection files would be queued for a run without the hosting
    // service.
    return !exporter.Preview && !HostingFtpHost.empty() && exporter.Host == HostingFtpHost;
}

// Warns only when all three hold: a real publication, a host other than the hosting service, and
// an album that asks for protection. The run itself goes on.
void WarnUnprotected(
    TAlbarixExporter& exporter, const std::string& albumName, const TKivo_Visitors& visitors)
{
    if (exporter.Preview || ProtectionFilesWanted(exporter)
        || !VisitorProtectionWanted(visitors.PasswordEnabled, visitors.Logins))
        return;
    exporter.NPWarn("The album \"%s\" is published without its visitor protection: only the "
                    "hosting service can protect an album",
        { albumName });
}

// Without protection the file is deleted rather than just not written, because one left from an
// earlier publication would keep the album locked. QueueHtpasswd uses the same condition, so the
// two files are written or removed together.
bool QueueHtaccess(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_Visitors& visitors, const std::string& folderName)
{
    const std::string folder = WithoutTrailingSlash(folderName);
    if (!VisitorProtectionWanted(visitors.PasswordEnabled, visitors.Logins)) {
        exporter.NPDeleteFile(folder + "/.htaccess", checker);
        return true;
    }
    // The password file lies where this run puts it: the target's start folder, then the
    // album's folder.
    exporter.NPPublishStream(
        HtaccessText(HostingRootFolder, exporter.User, HtpasswdFolder(exporter.Folder, folder)),
        folder + "/.htaccess", checker, false, -1);
    return true;
}

bool QueueHtpasswd(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_Visitors& visitors, const std::string& folderName, const std::string& albumName)
{
    const std::string folder = WithoutTrailingSlash(folderName);
    if (!VisitorProtectionWanted(visitors.PasswordEnabled, visitors.Logins)) {
        exporter.NPDeleteFile(folder + "/.htpasswd", checker);
        return true;
    }
    // Never a file that opens the album to the wrong password.
    for (std::size_t i = 0; i < visitors.Logins.size(); ++i) {
        const std::string& login = visitors.Logins[i];
        // A login without a password at its index is checked with an empty one: with three logins
        // and two passwords, the third is tested against "". The first problem refuses the album
        // before any password file is queued.
        const TVisitorProblem problem = VisitorProblem(
            login, i < visitors.Passwords.size() ? visitors.Passwords[i] : std::string());
        if (problem != TVisitorProblem::None) {
            exporter.NPRefuse({ "The album \"%s\" cannot be protected (visitor \"%s\"): %s",
                { albumName, login, publishing::RunText::InCode(VisitorProblemText(problem)) } });
            return false;
        }
    }
    exporter.NPPublishStream(HtpasswdText(visitors.Logins, visitors.Passwords),
        folder + "/.htpasswd", checker, false, -1);
    return true;
}

// The album supplies its publication folder here; the password variant below also passes the
// album's name, which is used in the refusal message.
bool QueueHtaccess(TAlbarixExporter& exporter, const TKivo_BoxList& album,
    const TKivo_Visitors& visitors, TKivo_Checker* checker)
{
    return QueueHtaccess(exporter, checker, visitors, album.FolderName());
}

bool QueueHtpasswd(TAlbarixExporter& exporter, const TKivo_BoxList& album,
    const TKivo_Visitors& visitors, TKivo_Checker* checker)
{
    return QueueHtpasswd(exporter, checker, visitors, album.FolderName(), album.GetName());
}

} // namespace publishing

// ---- the exportable bases' and the grid kinds' writers -------------------------------------

bool TKivo_FTPExportable2::FTPExportXMLMenuInfo(TAlbarixExporter& exporter)
{
    return publishing::QueueMenuEntry(
        exporter, *this, FChecker.get(), publishing::AlbumRunFolder(exporter, *this));
}

bool TKivo_FTPExportable3::CopyTemplateFolder(TAlbarixExporter& exporter,
    const std::string& localFolder, const std::string& name, bool descend)
{
    return publishing::CopyTemplateFolder(exporter, FChecker.get(), localFolder, name, descend);
}

bool TKivo_AlbumKind::CopyTemplateFolder(TAlbarixExporter& exporter, const std::string& localFolder,
    const std::string& name, bool descend)
{
    return publishing::CopyTemplateFolder(exporter, FChecker.get(), localFolder, name, descend);
}

// Here the caller chooses the folder; the preview rule of FTPExportXMLMenuInfo is not applied.
bool TKivo_AlbumKind::WriteMenuEntry(TAlbarixExporter& exporter, const std::string& folder)
{
    return publishing::QueueMenuEntry(exporter, *this, FChecker.get(), folder);
}

bool TKivo_AlbumKind::RenderPreviewPicture(TAlbarixExporter& exporter)
{
    return publishing::QueuePreviewPicture(exporter, *this, FChecker.get());
}

// Passing the kind's own tracker ties the file to the album's export state: while its path is
// pending there, StoreIfComplete does not store the album's fingerprint.
bool TKivo_AlbumKind::WriteHtaccess(TAlbarixExporter& exporter)
{
    return publishing::QueueHtaccess(exporter, *this, FVisitors, FChecker.get());
}

bool TKivo_AlbumKind::WriteHtpasswd(TAlbarixExporter& exporter)
{
    return publishing::QueueHtpasswd(exporter, *this, FVisitors, FChecker.get());
}
