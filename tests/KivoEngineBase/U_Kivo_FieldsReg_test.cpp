// Fields in the settings store: the stored form of each kind and reading it back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "KivoSampleNodes.h"
#include "Registry.h"

namespace fs = std::filesystem;
using platform::Registry;
using platform::RegRoot;

namespace {

const std::string kKey = "Software\\Corvantis\\Albarix\\AlbarixData\\Test";

// Points the per-user store at a scratch file through an environment variable, so that what
// SaveAll and LoadAll do under HKCU stays inside a temporary directory. TearDown deletes it, and
// each test starts with no key.
class KivoFieldsReg : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("kivo_reg_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ::setenv("ALBARIX_REGISTRY_USER", (dir_ / "user.reg").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("ALBARIX_REGISTRY_USER");
        fs::remove_all(dir_);
    }
    static void SaveAll(const TKivo_Node& n)
    {
        // Starts at 1, so the field at index 0 is never stored; LoadAll has to skip the same one.
        for (int i = 1; i < n.GetFieldCount(); ++i)
            n.GetField(n.GetFieldName(i))->SaveReg(RegRoot::HKCU, kKey, n.GetFieldName(i));
    }
    static void LoadAll(TKivo_Node& n)
    {
        for (int i = 1; i < n.GetFieldCount(); ++i)
            n.GetField(n.GetFieldName(i))->LoadReg(RegRoot::HKCU, kKey, n.GetFieldName(i));
    }
    fs::path dir_;
};

TEST_F(KivoFieldsReg, StoredForms)
{
    auto n = New<TKivoTest_Sample>();
    n->s = "caf\xC3\xA9 \"x\"";
    n->b = true;
    n->d = 0.1;
    n->i = -2;
    n->c = MakeColor4b(1, 2, 250, 128);
    n->sv = { "not stored" };
    n->v = MakeVector3f(1, 2, 3);
    SaveAll(*n);

    Registry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString("Text"), n->s);
    EXPECT_EQ(reg.ReadDWord("Flag"), 1u);
    // 0.1 is 0x3FB999999999999A in IEEE 754; little-endian bytes.
    const std::vector<std::uint8_t> tenth = { 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F };
    EXPECT_EQ(reg.ReadBinary("Number"), tenth);
    // A negative number is stored as its two's complement: 2^32 - 2 = 0xFFFFFFFE.
    EXPECT_EQ(reg.ReadDWord("Count"), 0xFFFFFFFEu);
    EXPECT_EQ(reg.ReadDWord("Colour_R"), 1u);
    EXPECT_EQ(reg.ReadDWord("Colour_G"), 2u);
    EXPECT_EQ(reg.ReadDWord("Colour_B"), 250u);
    EXPECT_EQ(reg.ReadDWord("Colour_A"), 128u);
    // Vectors, rotations and the arrays are not stored.
    EXPECT_EQ(reg.GetValueNames(),
        (std::vector<std::string> {
            "Text", "Flag", "Number", "Count", "Colour_R", "Colour_G", "Colour_B", "Colour_A" }));

    auto back = New<TKivoTest_Sample>();
    LoadAll(*back);
    EXPECT_EQ(back->s, n->s);
    EXPECT_TRUE(back->b);
    EXPECT_EQ(back->d, 0.1);
    EXPECT_EQ(back->i, -2);
    EXPECT_TRUE(Color4bEqual(back->c, n->c));
    // The list held a text in the saved node, so an empty one here shows that loading skips it as
    // well.
    EXPECT_TRUE(back->sv.empty());
    EXPECT_EQ(back->v.x, 0.0f);
}

TEST_F(KivoFieldsReg, ReadingTakesOnlyWhatExists)
{
    auto n = New<TKivoTest_Sample>();
    n->i = 5;
    n->c = MakeColor4b(9, 9, 9, 9);
    LoadAll(*n); // no key at all
    EXPECT_EQ(n->i, 5);
    EXPECT_FALSE(Registry().KeyExists(kKey)); // reading creates nothing

    Registry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteDWord("Colour_R", 300);
    reg.WriteDWord("Colour_G", 1);
    reg.WriteDWord("Colour_B", 2);
    reg.WriteDWord("Flag", 5);
    // The writes above are seen although reg still has the key open.
    LoadAll(*n);
    EXPECT_EQ(n->c.r, 9); // three of the four colour values: the colour stays
    EXPECT_EQ(n->i, 5);
    EXPECT_TRUE(n->b); // any value but 0 is true
    // With the fourth value in place the colour is complete, and this time all its components are
    // taken.
    reg.WriteDWord("Colour_A", 255);
    LoadAll(*n);
    // 300 - 256 = 44.
    EXPECT_EQ(n->c.r, 44); // the low 8 bits
    EXPECT_EQ(n->c.a, 255);
}

TEST_F(KivoFieldsReg, AValueOfAnotherTypeRaises)
{
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString("Count", "12");
    const std::uint8_t four[4] = { 1, 2, 3, 4 };
    // Binary is the right type for this field, but a Double takes eight bytes, so the length is
    // what makes it fail.
    reg.WriteBinary("Number", four, 4);
    reg.WriteDWord("Text", 1);
    auto n = New<TKivoTest_Sample>();
    // Each field is loaded by itself, because LoadAll would stop at the first exception and leave
    // the others untested.
    for (const char* name : { "Count", "Number", "Text" })
        EXPECT_THROW(n->GetField(name)->LoadReg(RegRoot::HKCU, kKey, name), platform::RegistryError)
            << name;
    EXPECT_EQ(n->i, 0);
}

} // namespace
