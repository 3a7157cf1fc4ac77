#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "KivoTextureTestSupport.h"
#include "Registry.h"
#include "U_Kivo_ThumbTexture.h"

namespace {

// The user's settings store in a scratch file for the test's life; TextureThumbSize is read
// again from the real store afterwards.
class ThumbSizeSetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("ALBARIX_REGISTRY_USER", dir_.File("registry-user.reg").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("ALBARIX_REGISTRY_USER");
        TextureThumbSizeInit();
    }

    texture_test::ScratchFolder dir_;
};

} // namespace

TEST_F(ThumbSizeSetting, ReadsAnIntegerOrKeepsTheDefault)
{
    using platform::Registry;
    struct Case {
        const char* what;
        std::function<void(Registry&)> write;
        int expected;
    } cases[] = {
        { "no value", [](Registry&) {}, 256 },
        { "a number", [](Registry& r) { r.WriteDWord("TextureThumbSize", 300); }, 300 },
        { "a text", [](Registry& r) { r.WriteString("TextureThumbSize", "300"); }, 256 },
        { "zero", [](Registry& r) { r.WriteDWord("TextureThumbSize", 0); }, 1 },
        { "negative", [](Registry& r) { r.WriteDWord("TextureThumbSize", 0xFFFFFFF0u); }, 1 },
    };
    for (const Case& c : cases) {
        {
            Registry reg(platform::RegRoot::HKCU);
            reg.DeleteKey("Software\\Tesk");
            ASSERT_TRUE(reg.OpenKey("Software\\Tesk", true));
            c.write(reg);
        }
        TextureThumbSizeInit();
        EXPECT_EQ(TextureThumbSize, c.expected) << c.what;
    }
}

TEST_F(ThumbSizeSetting, MissingKeyGivesTheDefaultAndCreatesNothing)
{
    EXPECT_EQ(ReadRegistryInteger(platform::RegRoot::HKCU, "Software\\Nowhere", "Value", -7), -7);
    platform::Registry reg(platform::RegRoot::HKCU);
    EXPECT_FALSE(reg.KeyExists("Software\\Nowhere"));
}
