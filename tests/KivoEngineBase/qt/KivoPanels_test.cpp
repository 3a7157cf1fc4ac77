/*
 * Tests the Qt side of the engine's panels: device creation and loss, letterboxing, files dropped
 * in and dragged out, scroll bars, background drawing, input routing and the render threads.
 * Events are either sent straight to a widget, which handles them before the call returns, or left
 * to PumpAll, which alternates Qt's event loop with the main-thread call queue. That split lets a
 * test look at a panel both before and after queued work has run. Scene nodes belong to a project
 * or a local pointer that outlives the panel, so each panel is torn down first.
 */
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "Dispatcher.h"
#include "KivoRenderPanel.h"
#include "KivoScrollPanel.h"
#include "KivoSoundDevice.h"
#include "U_Bitmap32.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_Config.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_Listener.h"
#include "U_Kivo_PhotoBoxList.h"

namespace {

// The function-local statics are set up by the first call only, so each test may call this from
// its SetUp and still share one application object.
void StartApplication()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so neither may
    // be an ordinary local.
    static int argc = 1;
    static char name[] = "tests_KivoEngineQt";
    static char* argv[] = { name, nullptr };
    // Held by a pointer that is not deleted, so no QApplication destructor runs among the static
    // destructors at exit.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// Runs Qt's events and the calls queued for the main thread until both are quiet.
int PumpAll()
{
    // The sum over all rounds is what tests use to prove how many calls were waiting: 0 means that
    // nothing was posted.
    int queued = 0;
    // A queued call can post further Qt events or calls, so one pass is not enough. The bound of
    // 50 rounds ends the loop even if calls keep queueing new ones.
    for (int round = 0; round < 50; ++round) {
        QApplication::processEvents();
        const size_t ran = platform::dispatcher::Pump();
        queued += static_cast<int>(ran);
        // A round that ran no call has already processed Qt's events just before, so stopping here
        // leaves nothing from earlier rounds undone.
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
    // The side that is too long is cut and the rest is centred, with halves rounded down. For 400
    // x 300 at aspect 1 the width becomes 300 and x is (400 - 300) / 2 = 50. At 1.7777778 the
    // height becomes 225 and y is 75 / 2 = 37. With no height the single pixel sits at (400 - 1) /
    // 2 = 199.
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
        // The depth range is the same for each case, whatever the size or aspect.
        EXPECT_FLOAT_EQ(v.MinZ, -100.0f);
        EXPECT_FLOAT_EQ(v.MaxZ, 100.0f);
    }
}

TEST_F(PanelTest, DropsAreAlwaysCopies)
{
    using kivopanel::ChooseDropEffect;
    // Only the allowed actions decide: if copy is among them the answer is copy, otherwise the
    // drop is refused. The modifier keys vary between rows to show that they change nothing,
    // although Shift commonly asks for a move.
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
    // Pumping here proves that the missing device is due to the missing window and not to a resize
    // event still waiting.
    PumpAll();
    EXPECT_EQ(panel.Direct3DDevice(), nullptr);
    EXPECT_EQ(panel.SoundBuffer(), nullptr);
    panel.show();
    PumpAll();
    ASSERT_NE(panel.Direct3DDevice(), nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_NE(panel.SoundBuffer(), nullptr);
    EXPECT_EQ(panel.FrameImage().size(), QSize(120, 80));
    // Kept to compare addresses after the second resize: the same device must serve the new size,
    // and the creation handler must not fire again.
    IKivoDevice* device = panel.Direct3DDevice();
    panel.resize(200, 100);
    PumpAll();
    EXPECT_EQ(panel.Direct3DDevice(), device); // kept across resizes, frame rebuilt
    EXPECT_EQ(panel.FrameImage().size(), QSize(200, 100));
    EXPECT_EQ(created, 1);
}

TEST_F(PanelTest, LostDeviceIsRebuiltAtTheNextPaint)
{
    // Both kinds of loss must end in the same rebuilt state. A new panel for each keeps the reset
    // count starting from zero.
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
        // repaint() paints before it returns, which triggers the rebuild. The pump afterwards may
        // paint again, and the count of 1 shows that a device already rebuilt is left alone.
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
    // The list mixes a web address with local files. The expected result drops the web address and
    // keeps the order of the rest, c, a, b b, unsorted and with the blank in the last name intact.
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile("/pictures/c.jpg"), QUrl("https://example.org/x.jpg"),
        QUrl::fromLocalFile("/pictures/a.jpg"), QUrl::fromLocalFile("/pictures/b b.png") });
    // A drag enters first, as from a file manager, offering a move with Shift held.
    QDragEnterEvent enter(
        QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&panel, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The drag allows both actions and Shift is held, yet the panel has to answer with copy, so
    // that the source does not remove its files.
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
    // Still the one drop from above: the text drop did not reach the handler.
    EXPECT_EQ(drops.size(), 1u);
}

TEST_F(PanelTest, DraggedFilesAreOfferedAsACopyOnly)
{
    // A file manager that took a move would take the user's pictures out of their folder.
    TKivoPanel panel;
    panel.resize(100, 100);
    panel.show();
    PumpAll();
    // The handler names the files and a folder. A relative name is joined to the folder, so a.jpg
    // becomes /pictures/a.jpg, while the absolute /elsewhere/b.png stays as it is.
    panel.SetOnDragFile([](TKivoPanel*, std::vector<std::string>& files, std::string& path) {
        files = { "a.jpg", "/elsewhere/b.png" };
        path = "/pictures";
    });
    for (const TShiftState keys : { TShiftState(0), TShiftState(shift::Ctrl),
             TShiftState(shift::Shift), TShiftState(shift::Shift | shift::Ctrl) }) {
        SCOPED_TRACE(testing::Message() << "keys " << keys);
        // By the time the call returns the drag is over, so IsDragging is already false, but the
        // QDrag remains as a child of the panel and can be inspected.
        panel.DoBeginDrag(nullptr, keys, 5, 5);
        EXPECT_FALSE(panel.IsDragging());
        // The drag object lives on until the event loop deletes it.
        QDrag* drag = panel.findChild<QDrag*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(drag, nullptr);
        // Checking the full set of supported actions matters more than the default one: if a move
        // were merely offered, the target could still choose it.
        EXPECT_EQ(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
        EXPECT_EQ(drag->defaultAction(), Qt::CopyAction);
        EXPECT_EQ(drag->mimeData()->urls(),
            (QList<QUrl> {
                QUrl::fromLocalFile("/pictures/a.jpg"), QUrl::fromLocalFile("/elsewhere/b.png") }));
        // Deleted by hand so that the next pass finds its own drag object and the last check below
        // finds none left over.
        delete drag;
    }
    // Nothing named, nothing dragged.
    panel.SetOnDragFile([](TKivoPanel*, std::vector<std::string>&, std::string&) {});
    panel.DoBeginDrag(nullptr, 0, 5, 5);
    EXPECT_EQ(panel.findChild<QDrag*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
}

// A listener with a fixed ideal size that scrolls itself with the wheel, as a photo grid does.
class TTestListener : public TKivo_Listener {
public:
    // The width equals that of the default test panel and the height exceeds it, so only the
    // vertical bar is needed.
    int idealWidth = 660, idealHeight = 2000;
    float wheelStep = 0.25f;
    // Atomic because idle() can run on a render thread while the test reads the count from the
    // main thread.
    std::atomic<int> idles { 0 };
    void GetIdealViewPort(int& Width, int& Height, const kivo3d::Viewport&) override
    {
        Width = idealWidth;
        Height = idealHeight;
    }
    void MouseWheel(TKivo_StateVar& state, TShiftState, float, int, int) override
    {
        // The offset is a fraction of the ideal height and stops at 1. One wheel event moves it by
        // 0.25, which is 500 of 2000 pixels.
        state.OffsetY = std::min(1.0f, state.OffsetY + wheelStep);
    }
    void idle(TKivo_StateVar& state) override
    {
        ++idles;
        // Reports something to animate in each pass. A scene that reports nothing makes the panel
        // stop itself, and the tests that wait for several idles would then not get them.
        state.Animated += 1;
    }
};

// Builds a scene of project, inner group and listener, and a shown scroll panel bound to that
// listener. The project owns the nodes; `listener` is a plain pointer into it, valid while the
// project lives.
struct ScrollPanelTest : PanelTest {
    // SetUp reads this after construction, so a derived fixture can choose another size in its
    // constructor.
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
        // Taken before the move below, after which `owned` is empty.
        listener = owned.get();
        // Add takes a reference to a pointer of the base node type, so the listener must first be
        // moved into a variable of that type. The same is done for the inner group.
        std::unique_ptr<TKivo_Node> node = std::move(owned);
        clip->Add(node);
        std::unique_ptr<TKivo_Node> clipNode = std::move(clip);
        project->Add(clipNode);
        panel = std::make_unique<TKivoScrollPanel>(nullptr, "grid");
        panel->resize(size);
        panel->show();
        PumpAll();
        // Adding comes before binding: BindNode selects among the nodes already in the switch, and
        // one that is not there gives the choice -1.
        panel->AddListeners(project.get());
        panel->BindNode(listener);
    }
    void TearDown() override
    {
        // The panel goes while the project still owns the listeners it refers to. The pump then
        // runs calls the panel left queued, before the next test can see them.
        panel.reset();
        PumpAll();
    }
};

TEST_F(ScrollPanelTest, IdealSizeSetsTheBarRanges)
{
    // The listener sits two groups deep, and the count of 1 shows that the search goes down
    // through groups without adding the groups themselves.
    EXPECT_EQ(panel->Switch().ChildCount(), 1);
    panel->AddListeners(project.get()); // a second time adds nothing
    panel->AddNode(listener);
    EXPECT_EQ(panel->Switch().ChildCount(), 1);
    EXPECT_EQ(panel->Switch().WhichChoice(), 0);

    // The mode change is queued to the main thread, as the render thread raises it.
    listener->OnChangeMode()(listener);
    // Still zero, because the handler only queued the change. The pump below applies it.
    EXPECT_EQ(panel->VirtualHeight(), 0);
    PumpAll();
    EXPECT_EQ(panel->VirtualWidth(), 660);
    EXPECT_EQ(panel->VirtualHeight(), 2000);
    const QScrollBar& v = *panel->VScrollBar();
    EXPECT_TRUE(v.isVisible());
    // The ideal width of 660 equals the panel's width, so nothing is left to scroll sideways.
    EXPECT_FALSE(panel->HScrollBar()->isVisible());
    EXPECT_EQ(TKivoScrollPanel::BarMaximum(v), 2000);
    EXPECT_LE(v.pageStep(), panel->PanelHeight());
    EXPECT_EQ(panel->PanelHeight(), 579);

    // The bar counts in pixels of the ideal height, so the value 500 becomes the offset 500 / 2000
    // = 0.25.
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
    // Gives the bar its range first. Without it the bar could not move to 500 later.
    listener->OnChangeMode()(listener);
    PumpAll();
    int changes = 0;
    QObject::connect(panel->VScrollBar(), &QScrollBar::valueChanged, [&] { ++changes; });
    // An angle of -120 is one notch of a usual wheel, turned towards the user.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel->RenderPanel(), &wheel);
    // The scene's offset changes at once, while the bar follows only after the pump, at 0.25 x
    // 2000 = 500.
    EXPECT_FLOAT_EQ(panel->RenderPanel()->OffsetY(), 0.25f);
    PumpAll();
    EXPECT_EQ(panel->VScrollBar()->value(), 500);
    // One change and no more: an echo from bar to panel and back would raise further changes or
    // leave calls in the queue.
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
    // No change of mode was raised here, so the bars have no range yet, and the offset still has
    // to move.
    QApplication::sendEvent(panel->RenderPanel(), &wheel);
    EXPECT_FLOAT_EQ(panel->RenderPanel()->OffsetY(), 0.25f);
}

// Small enough that Qt paints it on the main thread alone: Qt's own workers, which split the
// fills of large images, hand their work over in code ThreadSanitizer does not see.
struct SmallScrollPanelTest : ScrollPanelTest {
    // Runs before SetUp, so the panel is created at this size at once and is not resized later.
    SmallScrollPanelTest() { size = QSize(200, 150); }
};

TEST_F(SmallScrollPanelTest, DestroyingThePanelLeavesTheListenersWithTheirProject)
{
    panel->SetRun(KIVOTP_RUN);
    // Waits in steps of 5 ms, for 100 steps at most, until the running panel has idled three
    // times. Pumping in between lets calls queued for the main thread run.
    for (int i = 0; i < 100 && listener->idles.load() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PumpAll();
    }
    EXPECT_GE(listener->idles.load(), 3);
    // Destroyed while still running, so its destructor has to end the threads itself.
    panel.reset();
    PumpAll();
    // The panel only referred to the listener, so the project must still hold the same one,
    // exactly once.
    EXPECT_EQ(project->GetChild(0)->GetChild(0), listener);
    EXPECT_EQ(project->GetChild(0)->ChildCount(), 1);
    // The panel's handlers the listener keeps do nothing now.
    ASSERT_TRUE(listener->OnBeginDrag());
    // The handlers outlive the panel they were made for. Between them they queue one call, and
    // running it must not touch the destroyed panel.
    listener->OnBeginDrag()(listener, 0, 1, 1);
    listener->OnChangeMode()(listener);
    EXPECT_EQ(PumpAll(), 1);
}

// Cells of 64 x 96, 32 apart: in a view 300 wide three columns, centres at x = 48, 144, 240
// and y = 64, 192, ...
TEST_F(PanelTest, FilesDropLandWhereTheMouseIs)
{
    // Declared before the panel, so it is destroyed after it.
    auto list = New<TKivo_BoxList>();
    list->SetPrerendering(false);
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<TKivo_Node> item = New<TKivo_PhotoBoxList>();
        static_cast<TKivo_PhotoBoxList*>(item.get())->SetFileName("p" + std::to_string(i));
        list->Add(item);
    }
    TKivoScrollPanel panel(nullptr, "drop");
    panel.resize(300, 600);
    panel.show();
    PumpAll();
    panel.AddNode(list.get());
    panel.BindNode(list.get());
    panel.RenderPanel()->Idle(); // lays the grid out for the panel's size
    // No real index is -100. It is set again before each case, so a drop that raises no call fails
    // instead of passing on the previous result.
    int index = -100;
    bool over = false;
    panel.RenderPanel()->SetOnDropFile(
        [&](TKivoPanel*, const std::vector<std::string>&, Qt::DropAction, int i, bool o) {
            index = i;
            over = o;
        });
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile("/pictures/new.jpg") });
    // Five pictures fill the first row and two cells of the second. x = 96 is halfway between the
    // centres 48 and 144, so a drop there inserts at 1 in the first row and at 3 + 1 = 4 in the
    // second. (240, 64) is the centre of picture 2, which sets `over`. (240, 192) is the empty
    // cell 5.
    struct Case {
        QPoint at;
        int index;
        bool over;
    } cases[] = {
        { { 96, 64 }, 1, false }, // between the first and the second picture
        { { 96, 192 }, 4, false }, // between the fourth and the fifth
        { { 240, 64 }, 2, true }, // onto the third
        { { 240, 192 }, 5, false }, // the free cell after the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        index = -100;
        // As a file manager drags: it enters, moves, drops.
        QDragEnterEvent enter(c.at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel.RenderPanel(), &enter);
        QDragMoveEvent move(c.at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel.RenderPanel(), &move);
        QDropEvent drop(QPointF(c.at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel.RenderPanel(), &drop);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(over, c.over);
    }
}

QImage FrameOf(TKivoScrollPanel& panel)
{
    // repaint() draws at once, so the image returned includes whatever the test has just changed.
    panel.RenderPanel()->repaint();
    return panel.RenderPanel()->FrameImage();
}

// Pixels darker than `limit` in the rectangle.
int DarkPixels(const QImage& image, QRect area, int limit = 80)
{
    // QRect's bottom() and right() are the last row and column inside, hence the <= in both loops.
    // The rectangle must lie within the image.
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < limit)
                ++dark;
    return dark;
}

TEST_F(SmallScrollPanelTest, BackgroundAndMessageAreDrawnBehindTheGrid)
{
    const QColor panelColour = panel->RenderPanel()->palette().color(QPalette::Window);
    EXPECT_EQ(FrameOf(*panel).pixelColor(100, 75), panelColour) << "no picture: the colour";

    TBitmap32 blue(2, 2);
    blue.Clear(0xFF0000FFu); // opaque blue, 0xAARRGGBB
    panel->SetBackground(blue);
    panel->PreRender(nullptr);
    QImage frame = FrameOf(*panel);
    // Near two opposite corners and in the middle, to show that the 2 x 2 picture covers the whole
    // panel.
    for (const QPoint p : { QPoint(1, 1), QPoint(100, 75), QPoint(198, 148) })
        EXPECT_EQ(frame.pixelColor(p), QColor(0, 0, 255)) << p.x() << "," << p.y();

    // A new picture shows at once, not the one prepared before.
    TBitmap32 green(2, 2);
    green.Clear(0xFF00FF00u);
    // No PreRender call follows this time, so the panel has to notice by itself that its prepared
    // picture is out of date.
    panel->SetBackground(green);
    EXPECT_EQ(FrameOf(*panel).pixelColor(100, 75), QColor(0, 255, 0));

    // The message text: black, in the bottom-left corner, one pixel in.
    panel->SetMessageText("Loading pictures");
    panel->SetMessageTextVisible(true);
    // The green background keeps the counts honest: qGray gives 255 x 16 / 32 = 127 for it, above
    // the limit of 80, so only text counts as dark. Blue would give 39 and count everywhere.
    frame = FrameOf(*panel);
    const int bottomLeft = DarkPixels(frame, QRect(0, 110, 100, 40));
    EXPECT_GT(bottomLeft, 20);
    EXPECT_EQ(DarkPixels(frame, QRect(0, 0, 200, 60)), 0) << "nothing at the top";
    EXPECT_EQ(DarkPixels(frame, QRect(0, 149, 200, 1)), 0) << "the bottom row stays free";
    EXPECT_EQ(DarkPixels(frame, QRect(0, 0, 1, 150)), 0) << "the left column stays free";
    // A longer text is drawn anew and reaches further right.
    panel->SetMessageText("Loading pictures, please wait");
    // `frame` still holds the picture with the shorter text, so both are compared over the same
    // right half.
    EXPECT_GT(DarkPixels(FrameOf(*panel), QRect(100, 110, 100, 40)),
        DarkPixels(frame, QRect(100, 110, 100, 40)));
    panel->SetMessageTextVisible(false);
    EXPECT_EQ(DarkPixels(FrameOf(*panel), QRect(0, 0, 200, 150)), 0);

    // A rebuilt device prepares the panel's shapes again.
    panel->RenderPanel()->LoseDevice(TKivoPanel::EDeviceLoss::NotReset);
    // This paint rebuilds the device, and FrameOf then takes a further frame. The background must
    // return without the test setting it again.
    panel->RenderPanel()->repaint();
    EXPECT_EQ(FrameOf(*panel).pixelColor(100, 75), QColor(0, 255, 0));
}

TEST_F(SmallScrollPanelTest, LoadedHandsThePicturesToThePhotoItems)
{
    // The widths differ, 4 and 8, so swapping the two pictures would show.
    TBitmap32 wait(4, 4), invalid(8, 2);
    panel->SetPictureImage(wait);
    panel->SetInvalidPictureImage(invalid);
    panel->Loaded();
    // A state put together by hand from the panel's device and viewport, so that the textures can
    // be prepared outside a normal frame.
    TKivo_StateVar state;
    state.D3D = EngineD3D();
    state.D3DD = panel->D3DD();
    state.ViewPort = panel->RenderPanel()->Viewport();
    WaitPictureTexture->PreRender(state);
    InvalidPictureTexture->PreRender(state);
    EXPECT_EQ(WaitPictureTexture->Width(), 4);
    EXPECT_EQ(InvalidPictureTexture->Width(), 8);

    // Empty pictures leave the items' pictures alone.
    panel->SetPictureImage(TBitmap32());
    panel->SetInvalidPictureImage(TBitmap32());
    panel->Loaded();
    EXPECT_EQ(WaitPictureTexture->Width(), 4);
    // The textures are reached without the panel and would carry these pictures into later tests,
    // so they are taken out here. PostRender then answers the PreRender calls above.
    SetWaitPicture(nullptr);
    SetInvalidPicture(nullptr);
    WaitPictureTexture->PostRender(PRL_HIGH);
    InvalidPictureTexture->PostRender(PRL_HIGH);
}

TEST_F(SmallScrollPanelTest, InputOnTheGridReachesTheHost)
{
    std::vector<TKivoPanel*> clicks;
    panel->SetOnDblClick([&](TKivoPanel* sender) { clicks.push_back(sender); });
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel->RenderPanel(), &dbl);
    ASSERT_EQ(clicks.size(), 1u);
    // The handler is set on the scroll panel, but the sender it receives is the inner render
    // panel.
    EXPECT_EQ(clicks[0], panel->RenderPanel());

    // What the grid leaves, the host's own handling sees (the Delete key of the main window).
    struct Watch : QObject {
        std::vector<int> keys;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress)
                keys.push_back(static_cast<QKeyEvent*>(event)->key());
            // Returning false lets the event go on, so the filter only records.
            return false;
        }
    } watch;
    // The filter sits on the outer panel while the key is sent to the inner one. Qt passes a key
    // event to the parent only if the child leaves it unaccepted, so one recorded key proves that
    // the grid did.
    panel->installEventFilter(&watch);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(panel->RenderPanel(), &del);
    panel->removeEventFilter(&watch);
    EXPECT_EQ(watch.keys, std::vector<int> { Qt::Key_Delete });
}

TEST_F(PanelTest, TimedPanelStartsStopsAndIsDestroyedWhileRunning)
{
    // One clock serves all three rounds and is shared with each panel. The test moves it forward
    // itself.
    auto clock = std::make_shared<sound::ManualSoundClock>();
    for (int round = 0; round < 3; ++round) {
        // Declared before the panel, so the scene is still alive while the panel is destroyed.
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
        // Only the middle round pauses and stops the panel. The first and the last go into the
        // destructor with the panel still set to run.
        if (round == 1) {
            panel.SetRun(KIVOTP_PAUSE);
            panel.SetRun(KIVOTP_STOP);
        }
        panel.SetProject(nullptr);
    }
    PumpAll();
}

TEST_F(PanelTest, PanelThatStopsItselfIsDestroyedSafely)
{
    // A scene with nothing to animate stops the panel from the render thread's own pass,
    // which sets the state of both threads while the panel may be ending them.
    for (int round = 0; round < 100; ++round) {
        auto scene = New<TKivo_Group>();
        TKivoRenderPanel panel;
        panel.resize(16, 16);
        panel.show();
        PumpAll();
        panel.SetProject(scene.get());
        panel.SetRun(KIVOTP_RUN);
        // The wait runs through 0, 100, ... 700 microseconds and starts again, so that StopThreads
        // meets the panel's own stop at different moments over the 100 rounds.
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 8)));
        // Ends the threads before the scene is detached and, at the end of the round, destroyed.
        panel.StopThreads();
        panel.SetProject(nullptr);
    }
    PumpAll();
}

} // namespace
