// render-album PROJECT OUT.png W H [--panel [--screenshot SHOT.png]]: draws the first album of
// a project file (its first photo grid, in tree order) into a W x H picture as the album editor
// shows it, and writes it as PNG. Without options headless, cleared to opaque black. With
// --panel through the thumbnail grid's scroll panel in a window at the screen's top-left
// corner (on the platform QT_QPA_PLATFORM names, headless by default), over a dark blue
// background picture with the album's name as the message text; --screenshot also writes the
// whole screen as the display shows it. Prints one line per picture: its index, file name and
// cell rectangle in pixels (left top right bottom); with --panel then "panel at X Y", the grid's
// corner on the screen. A project that does not open or holds no album gives one line on
// standard error and exit code 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include "../KivoEngineBase/KivoProjectNodes.h"
#include "File.h"
#include "KivoPainterDevice.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_Config.h"
#include "U_Kivo_ManagedEngine.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_PhotoBoxList.h"
#include "harness.h"
#include "harness_album_panel.h"

namespace {

constexpr int kMaxPasses = 8;

int Fail(const std::string& message)
{
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "albarix-harness render-album: %s\n", line.c_str());
    return 1;
}

// Photo grids and their pictures, for projects whose albums hold them.
void RegisterAlbumTypes()
{
    RegisterProjectTestTypes();
    if (FindNodeInfo(TKivo_BoxList::kClassName) == nullptr)
        RegisterNodeType(New<TKivo_BoxList>(), "Album");
    if (FindNodeInfo(TKivo_PhotoBoxList::kClassName) == nullptr)
        RegisterNodeType(New<TKivo_PhotoBoxList>(), "Album");
}

TKivo_BoxList* FirstAlbum(const TKivo_Node& top)
{
    for (int i = 0; TKivo_Node* node = top.Getn(i); ++i)
        if (auto* list = dynamic_cast<TKivo_BoxList*>(node))
            return list;
    return nullptr;
}

bool WritePng(const QImage& image, const char* path, std::string& error)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        error = "the picture could not be encoded";
        return false;
    }
    const platform::FileResult saved
        = platform::ReplaceFile(path, std::string_view(png.constData(), png.size()));
    if (!saved)
        error = saved.message;
    return static_cast<bool>(saved);
}

// The album drawn straight on a device of its own, without a window.
QImage DrawHeadless(TKivo_BoxList& list, int width, int height, TKivo_StateVar& state)
{
    kivo3d::TPainterDevice device(width, height);
    state.D3D = EngineD3D();
    state.D3DD = &device;
    device.GetViewport(state.ViewPort);
    state.AspectRatio = static_cast<float>(width) / static_cast<float>(height);
    state.Font.Family = "Tahoma";
    state.Font.Size = 8;
    // Every picture prepared here, in turn, as far as it goes (a file that does not load shows
    // the invalid picture), so that the drawing does not depend on the prerender thread.
    list.SetPrerendering(false);
    list.UpdateLayout(state);
    list.PreRender(state);
    for (int i = 0; i < list.GetChildCount(); ++i)
        if (auto* item = dynamic_cast<TKivo_PhotoBoxList*>(list.GetChild(i)))
            for (int pass = 0; pass < kMaxPasses && !item->GetFullyPrerendered(); ++pass)
                item->PreRender(state);
    device.BeginScene();
    device.Clear(kivo3d::CLEAR_TARGET, 0xFF000000);
    list.Render(state);
    device.EndScene();
    state.D3DD = nullptr;
    return device.Image();
}

void Usage()
{
    std::fprintf(stderr,
        "usage: albarix-harness render-album PROJECT OUT.png W H (1 to %d) "
        "[--panel [--screenshot SHOT.png]]\n",
        kHarnessMaxSide);
}

} // namespace

int HarnessRenderAlbum(int argc, char** argv)
{
    int width = 0, height = 0;
    if (argc < 4 || !HarnessReadSide(argv[2], width) || !HarnessReadSide(argv[3], height)) {
        Usage();
        return 2;
    }
    bool panel = false;
    const char* screenshot = nullptr;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--panel")
            panel = true;
        else if (option == "--screenshot" && i + 1 < argc)
            screenshot = argv[++i];
        else {
            Usage();
            return 2;
        }
    }
    if (screenshot != nullptr && !panel) {
        Usage();
        return 2;
    }
    // The captions draw with Qt's fonts, which need a GUI application; headless by default.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char name[] = "albarix-harness";
    char* qtArgv[] = { name, nullptr };
    std::unique_ptr<QGuiApplication> app = panel
        ? std::make_unique<QApplication>(qtArgc, qtArgv)
        : std::make_unique<QGuiApplication>(qtArgc, qtArgv);

    RegisterAlbumTypes();
    TKivo_ManagedEngine kivo;
    TXMLParserInfo info;
    platform::FileResult loaded;
    TKivo_Project* project = kivo.Load(argv[0], info, &loaded);
    if (project == nullptr)
        return Fail(loaded.message);
    TKivo_BoxList* list = FirstAlbum(*project);
    if (list == nullptr)
        return Fail(std::string(argv[0]) + ": the project holds no album");

    std::string error;
    TKivo_StateVar state;
    QImage picture;
    TAlbumPanelDrawing drawing;
    if (panel) {
        if (!HarnessDrawAlbumOnPanel(
                *project, *list, width, height, screenshot != nullptr, drawing, error))
            return Fail(error);
        picture = drawing.picture;
        state = drawing.state;
    } else {
        picture = DrawHeadless(*list, width, height, state);
    }
    if (!WritePng(picture, argv[1], error))
        return Fail(error);
    if (screenshot != nullptr && !WritePng(drawing.screen, screenshot, error))
        return Fail(error);
    for (int i = 0; i < list->GetChildCount(); ++i) {
        auto* item = dynamic_cast<TKivo_PhotoBoxList*>(list->GetChild(i));
        if (item == nullptr)
            continue;
        const TRect r = list->GetNodeRect(item->FileName(), state);
        std::printf("%d %s %d %d %d %d%s\n", i, item->FileName().c_str(), r.Left, r.Top, r.Right,
            r.Bottom, item->Selected() ? " selected" : "");
    }
    if (panel)
        std::printf("panel at %d %d\n", drawing.origin.x(), drawing.origin.y());
    return 0;
}
