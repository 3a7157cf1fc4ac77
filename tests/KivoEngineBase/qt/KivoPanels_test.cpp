#include <QApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "Dispatcher.h"
#include "KivoRenderPanel.h"
#include "KivoScrollPanel.h"
#include "KivoSoundDevice.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_Listener.h"

namespace {

void StartApplication()
{
    static int argc = 1;
    static char name[] = "tests_KivoEngineQt";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// Runs Qt's events and the calls queued for the main thread until both are quiet.
int PumpAll()
{
    int queued = 0;
    for (int round = 0; round < 50; ++round) {
        QApplication::processEvents();
        const size_t ran = platform::dispatcher::Pump();
        queued += static_cast<int>(ran);
        if (ran == 0)
            break;
    }
    return queued;
}

struct PanelTest : testing::Test {
    void SetUp() override { StartApplication(); }
};

TEST_F(PanelTest, ViewportIsLetterboxedToTheAspectRatio)
{
    struct Case {
        int w, h;
        float aspect;
        std::uint32_t x, y, width, height;
    } cases[] = {
        { 400, 300, 1.0f, 50, 0, 300, 300 },
        { 400, 300, 1.7777778f, 0, 37, 400, 225 },
        { 400, 300, 4.0f / 3.0f, 0, 0, 400, 300 },
        { 400, 300, -1.0f, 0, 0, 400, 300 }, // negative: the whole panel
        { 400, 0, 1.0f, 199, 0, 1, 1 }, // no height: one pixel
        { 90, 90, 1.0f, 0, 0, 90, 90 },
    };
    for (const Case& c : cases) {
        const kivo3d::Viewport v = TKivoRenderPanel::LetterboxViewport(c.w, c.h, c.aspect);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " aspect " << c.aspect);
        EXPECT_EQ(v.X, c.x);
        EXPECT_EQ(v.Y, c.y);
        EXPECT_EQ(v.Width, c.width);
        EXPECT_EQ(v.Height, c.height);
        EXPECT_FLOAT_EQ(v.MinZ, -100.0f);
        EXPECT_FLOAT_EQ(v.MaxZ, 100.0f);
    }
}

TEST_F(PanelTest, DropsAreAlwaysCopies)
{
    using kivopanel::ChooseDropEffect;
    struct Case {
        Qt::KeyboardModifiers keys;
        Qt::DropActions allowed;
        Qt::DropAction expected;
    } cases[] = {
        { Qt::ShiftModifier | Qt::ControlModifier, Qt::CopyAction | Qt::MoveAction,
            Qt::CopyAction },
        { Qt::ShiftModifier, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction },
        { Qt::ControlModifier, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction },
        { Qt::NoModifier, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction },
        { Qt::NoModifier, Qt::MoveAction, Qt::IgnoreAction }, // a move only: refused
        { Qt::ShiftModifier, Qt::MoveAction, Qt::IgnoreAction },
        { Qt::NoModifier, Qt::CopyAction, Qt::CopyAction },
        { Qt::NoModifier, Qt::IgnoreAction, Qt::IgnoreAction },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDropEffect(c.keys, c.allowed), c.expected);
}

TEST_F(PanelTest, DeviceIsMadeAtTheFirstResizeOnceTheWindowExists)
{
    TKivoPanel panel;
    int created = 0;
    panel.SetOnCreatedD3D([&](TKivoPanel*, IKivoDevice* device) {
        ++created;
        EXPECT_NE(device, nullptr);
    });
    panel.resize(120, 80); // no window yet
    PumpAll();
    EXPECT_EQ(panel.Direct3DDevice(), nullptr);
    EXPECT_EQ(panel.SoundBuffer(), nullptr);
    panel.show();
    PumpAll();
    ASSERT_NE(panel.Direct3DDevice(), nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_NE(panel.SoundBuffer(), nullptr);
    EXPECT_EQ(panel.FrameImage().size(), QSize(120, 80));
    IKivoDevice* device = panel.Direct3DDevice();
    panel.resize(200, 100);
    PumpAll();
    EXPECT_EQ(panel.Direct3DDevice(), device); // kept across resizes, frame rebuilt
    EXPECT_EQ(panel.FrameImage().size(), QSize(200, 100));
    EXPECT_EQ(created, 1);
}

TEST_F(PanelTest, LostDeviceIsRebuiltAtTheNextPaint)
{
    for (const auto how : { TKivoPanel::EDeviceLoss::Lost, TKivoPanel::EDeviceLoss::NotReset }) {
        TKivoPanel panel;
        int reset = 0;
        panel.SetOnResetedD3D([&](TKivoPanel*, IKivoDevice* device) {
            ++reset;
            EXPECT_NE(device, nullptr);
        });
        panel.resize(64, 48);
        panel.show();
        PumpAll();
        panel.LoseDevice(how);
        panel.repaint();
        PumpAll();
        EXPECT_EQ(reset, 1);
        ASSERT_NE(panel.Direct3DDevice(), nullptr);
        EXPECT_EQ(panel.FrameImage().size(), QSize(64, 48));
        EXPECT_NE(panel.SoundBuffer(), nullptr);
    }
}

TEST_F(PanelTest, DroppedFilesArriveAsOneOrderedCopy)
{
    TKivoPanel panel;
    panel.resize(100, 100);
    panel.show();
    PumpAll();
    std::vector<std::vector<std::string>> drops;
    std::vector<Qt::DropAction> effects;
    std::vector<int> indexes;
    panel.SetOnDropFile([&](TKivoPanel*, const std::vector<std::string>& files,
                            Qt::DropAction effect, int index, bool) {
        drops.push_back(files);
        effects.push_back(effect);
        indexes.push_back(index);
    });
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile("/pictures/c.jpg"), QUrl("https://example.org/x.jpg"),
        QUrl::fromLocalFile("/pictures/a.jpg"), QUrl::fromLocalFile("/pictures/b b.png") });
    // A drag enters first, as from a file manager, offering a move with Shift held.
    QDragEnterEvent enter(
        QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&panel, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(
        QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&panel, &drop);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0],
        (std::vector<std::string> { "/pictures/c.jpg", "/pictures/a.jpg", "/pictures/b b.png" }));
    EXPECT_EQ(effects[0], Qt::CopyAction);
    EXPECT_EQ(indexes[0], 0);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);

    // Data without files raises nothing.
    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent textEnter(
        QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
    QDropEvent textDrop(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &textDrop);
    EXPECT_EQ(drops.size(), 1u);
}

// A listener with a fixed ideal size that scrolls itself with the wheel, as a photo grid does.
class TTestListener : public TKivo_Listener {
public:
    int idealWidth = 660, idealHeight = 2000;
    float wheelStep = 0.25f;
    std::atomic<int> idles { 0 };
    void GetIdealViewPort(int& Width, int& Height, const kivo3d::Viewport&) override
    {
        Width = idealWidth;
        Height = idealHeight;
    }
    void MouseWheel(TKivo_StateVar& state, TShiftState, float, int, int) override
    {
        state.OffsetY = std::min(1.0f, state.OffsetY + wheelStep);
    }
    void idle(TKivo_StateVar& state) override
    {
        ++idles;
        state.Animated += 1;
    }
};

struct ScrollPanelTest : PanelTest {
    QSize size { 660, 579 };
    std::unique_ptr<TKivo_Group> project;
    TTestListener* listener = nullptr;
    std::unique_ptr<TKivoScrollPanel> panel;

    void SetUp() override
    {
        PanelTest::SetUp();
        project = New<TKivo_Group>();
        auto clip = New<TKivo_Group>();
        auto owned = New<TTestListener>();
        listener = owned.get();
        std::unique_ptr<TKivo_Node> node = std::move(owned);
        clip->Add(node);
        std::unique_ptr<TKivo_Node> clipNode = std::move(clip);
        project->Add(clipNode);
        panel = std::make_unique<TKivoScrollPanel>(nullptr, "grid");
        panel->resize(size);
        panel->show();
        PumpAll();
        panel->AddListeners(project.get());
        panel->BindNode(listener);
    }
    void TearDown() override
    {
        panel.reset();
        PumpAll();
    }
};

TEST_F(ScrollPanelTest, IdealSizeSetsTheBarRanges)
{
    EXPECT_EQ(panel->Switch().ChildCount(), 1);
    panel->AddListeners(project.get()); // a second time adds nothing
    panel->AddNode(listener);
    EXPECT_EQ(panel->Switch().ChildCount(), 1);
    EXPECT_EQ(panel->Switch().WhichChoice(), 0);

    // The mode change is queued to the main thread, as the render thread raises it.
    listener->OnChangeMode()(listener);
    EXPECT_EQ(panel->VirtualHeight(), 0);
    PumpAll();
    EXPECT_EQ(panel->VirtualWidth(), 660);
    EXPECT_EQ(panel->VirtualHeight(), 2000);
    const QScrollBar& v = *panel->VScrollBar();
    EXPECT_TRUE(v.isVisible());
    EXPECT_FALSE(panel->HScrollBar()->isVisible());
    EXPECT_EQ(TKivoScrollPanel::BarMaximum(v), 2000);
    EXPECT_LE(v.pageStep(), panel->PanelHeight());
    EXPECT_EQ(panel->PanelHeight(), 579);

    panel->VScrollBar()->setValue(500);
    EXPECT_FLOAT_EQ(panel->RenderPanel()->OffsetY(), 500.0f / 2000.0f);
    EXPECT_FLOAT_EQ(panel->RenderPanel()->OffsetX(), 0.0f);

    // A listener not in the switch shows nothing.
    auto stranger = New<TTestListener>();
    panel->BindNode(stranger.get());
    EXPECT_EQ(panel->Switch().WhichChoice(), -1);
}

TEST_F(ScrollPanelTest, ListenerScrollingMovesTheBarsWithoutEcho)
{
    listener->OnChangeMode()(listener);
    PumpAll();
    int changes = 0;
    QObject::connect(panel->VScrollBar(), &QScrollBar::valueChanged, [&] { ++changes; });
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel->RenderPanel(), &wheel);
    EXPECT_FLOAT_EQ(panel->RenderPanel()->OffsetY(), 0.25f);
    PumpAll();
    EXPECT_EQ(panel->VScrollBar()->value(), 500);
    EXPECT_EQ(changes, 1);
    // Nothing more is queued: the bar's change did not post the position back.
    EXPECT_EQ(PumpAll(), 0);
    EXPECT_FLOAT_EQ(panel->RenderPanel()->OffsetY(), 0.25f);
}

TEST_F(ScrollPanelTest, InputReachesTheSceneWithoutASoundBuffer)
{
    // Routing needs a device and a scene, nothing more.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel->RenderPanel(), &wheel);
    EXPECT_FLOAT_EQ(panel->RenderPanel()->OffsetY(), 0.25f);
}

// Small enough that Qt paints it on the main thread alone: Qt's own workers, which split the
// fills of large images, hand their work over in code ThreadSanitizer does not see.
struct SmallScrollPanelTest : ScrollPanelTest {
    SmallScrollPanelTest() { size = QSize(200, 150); }
};

TEST_F(SmallScrollPanelTest, DestroyingThePanelLeavesTheListenersWithTheirProject)
{
    panel->SetRun(KIVOTP_RUN);
    for (int i = 0; i < 100 && listener->idles.load() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PumpAll();
    }
    EXPECT_GE(listener->idles.load(), 3);
    panel.reset();
    PumpAll();
    EXPECT_EQ(project->GetChild(0)->GetChild(0), listener);
    EXPECT_EQ(project->GetChild(0)->ChildCount(), 1);
}

TEST_F(PanelTest, TimedPanelStartsStopsAndIsDestroyedWhileRunning)
{
    auto clock = std::make_shared<sound::ManualSoundClock>();
    for (int round = 0; round < 3; ++round) {
        auto project = New<TTestListener>();
        TKivoRenderPanel panel(nullptr, clock);
        panel.resize(90, 90);
        panel.show();
        PumpAll();
        panel.SetProject(project.get());
        panel.SetRun(KIVOTP_RUN);
        clock->Advance(1'000'000'000);
        for (int i = 0; i < 100 && project->idles.load() < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            PumpAll();
        }
        EXPECT_GE(project->idles.load(), 2);
        if (round == 1) {
            panel.SetRun(KIVOTP_PAUSE);
            panel.SetRun(KIVOTP_STOP);
        }
        panel.SetProject(nullptr);
    }
    PumpAll();
}

} // namespace
