// render-scene FILE OUT.png W H: renders the scene of a node file headless, as a render panel
// of W x H pixels shows it (the scene one unit wide, y up, cleared to opaque black), after
// prerendering it until it is complete, and writes the picture as PNG. Prints the size and
// the number of prerender passes; a file that does not load or a root that draws nothing
// gives one line on standard error and exit code 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include "File.h"
#include "KivoPainterDevice.h"
#include "U_Kivo_Config.h"
#include "U_Kivo_Matrixf.h"
#include "U_Kivo_Node.h"
#include "U_Kivo_Renderable.h"
#include "harness.h"

namespace {

constexpr int kMaxPasses = 8;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "albarix-harness render-scene: %s\n", message.c_str());
    return 1;
}

} // namespace

int HarnessRenderScene(int argc, char** argv)
{
    int width = 0, height = 0;
    if (argc != 4 || !HarnessReadSide(argv[2], width) || !HarnessReadSide(argv[3], height)) {
        std::fprintf(stderr, "usage: albarix-harness render-scene FILE OUT.png W H (1 to %d)\n",
            kHarnessMaxSide);
        return 2;
    }
    // Text nodes draw with Qt's fonts, which need a GUI application; headless by default.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char name[] = "albarix-harness";
    char* qtArgv[] = { name, nullptr };
    QGuiApplication app(qtArgc, qtArgv);

    std::string error;
    std::unique_ptr<TKivo_Node> node = HarnessReadNodeFile(argv[0], error);
    if (!node)
        return Fail(error);
    auto* scene = dynamic_cast<TKivo_Renderable*>(node.get());
    if (scene == nullptr)
        return Fail(std::string(argv[0]) + ": the root node \"" + node->GetNodeType()
            + "\" is not a scene node");

    kivo3d::TPainterDevice device(width, height);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    kivo3d::Matrix m;
    MatrixOrthoOffCenter(m, -0.5f, 0.5f, -0.5f / aspect, 0.5f / aspect, -10, 10);
    device.SetTransform(kivo3d::TS_PROJECTION, m);
    MatrixIdentity(m);
    device.SetTransform(kivo3d::TS_VIEW, m);
    device.SetTransform(kivo3d::TS_WORLD, m);

    TKivo_StateVar state;
    state.D3D = EngineD3D();
    state.D3DD = &device;
    device.GetViewport(state.ViewPort);
    state.AspectRatio = aspect;
    state.Font.Family = "Arial";
    state.Font.Size = 20;
    state.Font.Color = MakeColor4b(0, 0, 0, 255);
    int passes = 0;
    while (passes < kMaxPasses && (passes == 0 || !scene->FullyPrerendered())) {
        scene->PreRender(state);
        ++passes;
    }
    device.BeginScene();
    device.Clear(kivo3d::CLEAR_TARGET, 0xFF000000);
    scene->Render(state);
    device.EndScene();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!device.Image().save(&buffer, "PNG"))
        return Fail("the picture could not be encoded");
    const platform::FileResult saved
        = platform::ReplaceFile(argv[1], std::string_view(png.constData(), png.size()));
    if (!saved)
        return Fail(saved.message);
    std::printf("%d x %d, %d prerender passes\n", width, height, passes);
    return 0;
}

bool HarnessReadSide(const char* text, int& side)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > kHarnessMaxSide)
        return false;
    side = static_cast<int>(value);
    return true;
}
