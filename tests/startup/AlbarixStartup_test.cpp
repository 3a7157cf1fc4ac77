// The process's one start-up. This executable has its own main: before it starts the process, a
// worker thread touches the dispatcher, as a library's thread could during static set-up.
#include "AlbarixStartup.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Dispatcher.h"
#include "U_CpuFeatures.h"
#include "U_Kivo_NodeInfo.h"
#include "U_LineRoutines.h"
#include "U_SysUtils.h"
#include "U_TeskMP.h"
#include "U_TeskResampler.h"
#include "U_TeskResamplersLowLevel.h"
#include "U_UniFile.h"

namespace dispatcher = platform::dispatcher;

namespace {

// What the worker that touched the dispatcher first was told, before start-up ran.
bool gEarlyWorkerWasMain = true;

bool IsMainThreadElsewhere()
{
    bool result = true;
    std::thread([&] { result = dispatcher::IsMainThread(); }).join();
    return result;
}

} // namespace

TEST(AlbarixStartup, TheMainThreadIsTheOneThatStarted)
{
    // Touching the dispatcher first does not make a thread the main thread.
    EXPECT_FALSE(gEarlyWorkerWasMain);
    EXPECT_TRUE(dispatcher::IsMainThread());
    EXPECT_FALSE(IsMainThreadElsewhere());
    // A call queued by a worker runs here when this thread pumps.
    std::thread::id ranOn;
    std::thread([&] { dispatcher::Post([&] { ranOn = std::this_thread::get_id(); }); }).join();
    dispatcher::Pump();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(AlbarixStartup, EveryStepRan)
{
    EXPECT_FALSE(SystemCodePageList().empty());
    EXPECT_FALSE(OSDescription.empty());
    if (PortableRoutinesForced())
        EXPECT_EQ(InstructionSetLevel, ISL_NONE);
    else
        EXPECT_EQ(InstructionSetLevel, DetectInstructionSet());
    EXPECT_EQ(Fill32Line[0], Fill32Line[SelectedDispatchSlot()]);
    EXPECT_NE(AlphaLanesTable(), nullptr);
    EXPECT_EQ(HFilterLine32[0], HFilterLine32[SelectedDispatchSlot()]);
    EXPECT_NE(WeightLanesTable(), nullptr);
    EXPECT_EQ(ResamplerSlot, CpuDispatchSlot());
    EXPECT_NE(DefaultMP(), nullptr);
    EXPECT_NE(NodeInfos(), nullptr);
}

TEST(AlbarixStartup, AStartedProcessStartsOnceWhoeverCallsAgain)
{
    const auto pool = DefaultMP();
    TKivo_NodeInfos* const registry = NodeInfos();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] { AlbarixInit(); });
    AlbarixInit();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(DefaultMP(), pool);
    EXPECT_EQ(NodeInfos(), registry);
    // A second call from another thread does not move the main thread.
    EXPECT_TRUE(dispatcher::IsMainThread());
    EXPECT_FALSE(IsMainThreadElsewhere());
}

TEST(AlbarixStartup, DoneEndsWhatInitStartedAndInitStartsAgain)
{
    AlbarixDone();
    EXPECT_EQ(DefaultMP(), nullptr);
    EXPECT_EQ(NodeInfos(), nullptr);
    EXPECT_TRUE(SystemCodePageList().empty());
    AlbarixDone(); // a second end does nothing
    AlbarixInit();
    EXPECT_NE(DefaultMP(), nullptr);
    EXPECT_NE(NodeInfos(), nullptr);
    EXPECT_FALSE(SystemCodePageList().empty());
    EXPECT_TRUE(dispatcher::IsMainThread());
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::thread([] { gEarlyWorkerWasMain = dispatcher::IsMainThread(); }).join();
    AlbarixInit();
    const int result = RUN_ALL_TESTS();
    AlbarixDone();
    return result;
}
