/*
 * Tests how a depth and adapter format pair is chosen, and with it the mipmap check, the engine
 * log and the format name tables. The KivoConfig fixture turns the log on, notes its length and
 * can swap the global adapter for a TFakeD3D that passes chosen pairs. A test installs the fake,
 * calls SelectDepthStencilFormat, then reads the outputs, the pairs asked about and the logged
 * lines. Adapter and log are global state, so each test has to leave both as it found them.
 */
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KivoPainterDevice.h"
#include "U_Kivo_Config.h"

using namespace kivo3d;

namespace {

// An adapter that passes only the depth and adapter format pairs it is given, and records
// every pair it is asked about.
class TFakeD3D : public IKivoD3D {
public:
    // The depth format stands first here, the reverse of CheckDeviceFormat's arguments, where the
    // adapter format comes before it.
    std::vector<std::pair<Format, Format>> passing; // (depth, adapter)
    std::vector<std::pair<Format, Format>> asked;
    bool displayModeFails = false;
    Format display = FMT_X8R8G8B8;

    Result GetAdapterDisplayMode(std::uint32_t, DisplayMode& mode) override
    {
        if (displayModeFails)
            return kFailed;
        mode.Format = display;
        return kOk;
    }
    Result CheckDeviceFormat(std::uint32_t, DeviceType, Format adapterFormat, std::uint32_t,
        ResourceType, Format checkFormat) override
    {
        // Recorded before the answer is known, so refused pairs count too and the list shows the
        // whole search in order.
        asked.emplace_back(checkFormat, adapterFormat);
        for (const auto& p : passing)
            if (p.first == checkFormat && p.second == adapterFormat)
                return kOk;
        return kNotAvailable;
    }
    Result GetDeviceCaps(std::uint32_t, DeviceType, Caps& caps) override
    {
        caps = Caps {};
        return kOk;
    }
};

// Puts an adapter in place for one test, with the engine log switched on, and restores both.
class KivoConfig : public testing::Test {
protected:
    TFakeD3D* Install()
    {
        auto fake = std::make_unique<TFakeD3D>();
        // The engine takes ownership, so the test keeps a raw pointer, which is good until
        // TearDown puts the old adapter back.
        TFakeD3D* raw = fake.get();
        FSaved = SetEngineD3D(std::move(fake));
        FSwapped = true;
        return raw;
    }
    void SetUp() override
    {
        EngineLogEnabled = true;
        // The log outlives a single test, so its present length marks where this test's own lines
        // begin.
        FFirstLine = EngineLogLines().size();
    }
    void TearDown() override
    {
        EngineLogEnabled = false;
        // FSaved alone cannot tell whether a swap took place, since the engine may also hold no
        // adapter. Without the flag, a test that never called Install would leave the engine with
        // a null one.
        if (FSwapped)
            SetEngineD3D(std::move(FSaved));
    }
    // The lines this test logged.
    std::vector<std::string> Lines() const
    {
        const auto& all = EngineLogLines();
        return std::vector<std::string>(
            all.begin() + static_cast<std::ptrdiff_t>(FFirstLine), all.end());
    }
    bool Logged(const std::string& line) const
    {
        for (const std::string& l : Lines())
            if (l == line)
                return true;
        return false;
    }

private:
    std::unique_ptr<IKivoD3D> FSaved;
    bool FSwapped = false;
    std::size_t FFirstLine = 0;
};

} // namespace

TEST_F(KivoConfig, OurAdapterTakesTheFirstDepthFormatItOffers)
{
    ASSERT_NE(EngineD3D(), nullptr);
    Format depth = FMT_UNKNOWN, adapter = FMT_UNKNOWN;
    ASSERT_TRUE(SelectDepthStencilFormat(depth, adapter));
    EXPECT_EQ(adapter, FMT_X8R8G8B8);
    EXPECT_EQ(depth, FMT_D16);
    EXPECT_TRUE(Logged("Check Depht format D3DFMT_D32 : ERROR"));
    EXPECT_TRUE(Logged("selected Format: D3DFMT_D16, default"));
    EXPECT_GE(CheckAutoGenMipMapFormat(FMT_A8R8G8B8, FMT_X8R8G8B8), 0);
    EXPECT_GE(CheckAutoGenMipMapFormat(FMT_R5G6B5, FMT_X8R8G8B8), 0);
    EXPECT_LT(CheckAutoGenMipMapFormat(FMT_L8, FMT_X8R8G8B8), 0);
}

TEST_F(KivoConfig, PairsAreTriedAdapterMajorAfterTheDisplayFormatFails)
{
    TFakeD3D* d3d = Install();
    // Neither passing pair uses the display format set below, so the first round finds nothing and
    // the table order decides.
    d3d->passing = { { FMT_D24S8, FMT_R5G6B5 }, { FMT_D16, FMT_X8R8G8B8 } };
    d3d->display = FMT_A2R10G10B10;
    Format depth = FMT_UNKNOWN, adapter = FMT_UNKNOWN;
    ASSERT_TRUE(SelectDepthStencilFormat(depth, adapter));
    // R5G6B5 stands before X8R8G8B8 in the adapter table.
    EXPECT_EQ(depth, FMT_D24S8);
    EXPECT_EQ(adapter, FMT_R5G6B5);
    // Twelve checks on the display format, then the pairs from (A8R8G8B8, D32).
    ASSERT_GT(d3d->asked.size(), 13u);
    EXPECT_EQ(d3d->asked[12], std::make_pair(FMT_D32, FMT_A8R8G8B8));
    EXPECT_TRUE(Logged("Check Depht format D3DFMT_D32, D3DFMT_A8R8G8B8 : ERROR"));
    EXPECT_TRUE(Logged("selected Format: D3DFMT_D24S8, D3DFMT_R5G6B5"));
}

TEST_F(KivoConfig, NoPairLeavesTheLastOneTriedAndFails)
{
    TFakeD3D* d3d = Install();
    d3d->displayModeFails = true;
    Format depth = FMT_UNKNOWN, adapter = FMT_UNKNOWN;
    EXPECT_FALSE(SelectDepthStencilFormat(depth, adapter));
    EXPECT_EQ(depth, FMT_VERTEXDATA);
    EXPECT_EQ(adapter, FMT_A4L4);
    // Even without a display mode twelve checks come first, then 12 depth formats against 23
    // adapter formats: 12 + 276 = 288.
    EXPECT_EQ(d3d->asked.size(), 12u + 12u * 23u);
    EXPECT_TRUE(Logged("GetAdapterDisplayMode : ERROR"));
    for (const std::string& line : Lines())
        EXPECT_EQ(line.rfind("selected Format", 0), std::string::npos) << line;
}

TEST_F(KivoConfig, NoAdapterLeavesTheOutputsAlone)
{
    // Swapped by hand, as Install can only put in a fake. A failed EXPECT does not leave the
    // function, so the restore at the end still runs.
    auto saved = SetEngineD3D(nullptr);
    Format depth = FMT_D24X8, adapter = FMT_R5G6B5;
    EXPECT_FALSE(SelectDepthStencilFormat(depth, adapter));
    EXPECT_EQ(depth, FMT_D24X8);
    EXPECT_EQ(adapter, FMT_R5G6B5);
    EXPECT_LT(CheckDepthStencilFormat(FMT_D16, FMT_X8R8G8B8), 0);
    SetEngineD3D(std::move(saved));
}

// A plain TEST, because the fixture's SetUp would switch the log on.
TEST(KivoConfigLog, KeepsNothingWhileSwitchedOff)
{
    ASSERT_FALSE(EngineLogEnabled);
    const std::size_t before = EngineLogLines().size();
    EngineLog("dropped");
    EXPECT_EQ(EngineLogLines().size(), before);
}

TEST(KivoConfigTables, FormatNamesFollowTheTables)
{
    EXPECT_EQ(KivoDepthFormats.front().format, FMT_D32);
    EXPECT_EQ(KivoAdapterFormats[16].format, FMT_X8R8G8B8);
    EXPECT_EQ(KivoFormatName(FMT_A8R8G8B8), "D3DFMT_A8R8G8B8");
    EXPECT_EQ(KivoFormatName(FMT_D24S8), "D3DFMT_D24S8");
    EXPECT_EQ(KivoFormatName(FMT_UNKNOWN), "");
}
