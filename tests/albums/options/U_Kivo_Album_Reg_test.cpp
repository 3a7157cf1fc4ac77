// The option tree in the settings store: saving, loading, hand-edited stores and failed saves.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <map>
#include <set>

#include "OptionStoreFixture.h"
#include "Registry.h"
#include "StrUtils.h"
#include "U_AlbarixData.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_KivoZarn_LangOption.h"
#include "U_KivoZarn_Options.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_Album_Reg.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"

using platform::Registry;
using platform::RegRoot;

namespace {

// Round-trips the option tree: one TAlbarixData writes itself with SaveReg and a second, fresh one
// reads it back with LoadReg, so a value that matches has been through the store. The result is
// checked from three sides: the loaded nodes, the raw keys and values through Registry, and the
// bytes of the file at hive_. Tests that need a particular starting store write hive_ or the keys
// themselves before the first load or save.
const std::string kData = "Software\\Corvantis\\Albarix\\AlbarixData";
// Each option node has its key directly below this one, so the image panel's values are at
// kOptions + "\\Image panel".
const std::string kOptions = kData + "\\Options";

// Keeps the child order, so comparing the result with a vector checks positions as well as names.
std::vector<std::string> ChildNames(const TKivo_Node& node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node.GetChildCount(); ++i)
        names.push_back(node.GetChild(i)->GetName());
    return names;
}

// The order of a tree loaded after a save, and of GetKeyNames. A tree loaded from an empty store
// has the same six names in another order and must not be compared with this list.
const std::vector<std::string> kSortedNames = { "FTP servers", "Image panel", "Import option",
    "Language", "Main window", "Publish option" };

class OptionStore : public optiontest::SettingsStoreTest { };

} // namespace

TEST_F(OptionStore, SaveThenLoadKeepsEveryValueWithTheNodesInTheStoresOrder)
{
    TAlbarixData saved;
    saved.SetInterpolation(SCALER_SWS_SPLINE);
    // 0.1 has no exact binary form, so it comes back equal only if the full double is stored; a
    // detour through float would change it.
    saved.ImagePanel()->SetDefaultBorderWidth(0.1);
    saved.ImagePanel()->SetFocusedBorderColor(MakeColor4b(1, 2, 3, 4));
    saved.ImagePanel()->SetSelectedBorderColor(MakeColor4b(255, 0, 128, 0));
    saved.WindowsEditorOption()->SetBigIcons(true);
    saved.WindowsEditorOption()->SetProjectWindow(false);
    saved.WindowsEditorOption()->SetInfologWindowX(-1);
    saved.WindowsEditorOption()->SetInfologWindowY(-20);
    saved.WindowsEditorOption()->SetInfologWindowWidth(800);
    saved.ImportOption()->SetSubtitleFromFileName(true);
    saved.PublishOption()->SetConnections(7);
    saved.PublishOption()->SetSendEmail(false);
    ASSERT_TRUE(saved.SaveReg());

    TAlbarixData loaded;
    EXPECT_TRUE(loaded.LoadReg());
    EXPECT_EQ(ChildNames(*loaded.Options()), kSortedNames);
    EXPECT_EQ(loaded.Interpolation(), SCALER_SWS_SPLINE);
    EXPECT_EQ(loaded.FTPServers()->GetChildCount(), 0);
    // Every node's fields compared through its node file form.
    for (TKivo_Node* node : { static_cast<TKivo_Node*>(loaded.ImagePanel()),
             static_cast<TKivo_Node*>(loaded.WindowsEditorOption()),
             static_cast<TKivo_Node*>(loaded.ImportOption()),
             static_cast<TKivo_Node*>(loaded.PublishOption()),
             static_cast<TKivo_Node*>(loaded.LangOption()),
             static_cast<TKivo_Node*>(loaded.FTPServers()) }) {
        SCOPED_TRACE(node->GetName());
        const TKivo_Node* original = nullptr;
        // Matched by name, not by index: the loaded tree follows the store's order, so child i
        // need not be the same option in both trees.
        for (int i = 0; i < saved.Options()->GetChildCount(); ++i)
            if (saved.Options()->GetChild(i)->GetName() == node->GetName())
                original = saved.Options()->GetChild(i);
        ASSERT_NE(original, nullptr);
        EXPECT_EQ(KivoXmlToText(*node->GenXML(nullptr)), KivoXmlToText(*original->GenXML(nullptr)));
    }
    // The stored forms: a Boolean and an integer as dwords, -1 with all bits set, a width as the
    // 8 bytes of the double, a colour as four dwords, the scaler by its member's name.
    Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kOptions + "\\Main window"));
    EXPECT_EQ(reg.ReadString("Type"), "WindowsEditorOption");
    EXPECT_EQ(reg.ReadDWord("BigIcons"), 1u);
    EXPECT_EQ(reg.ReadDWord("InfologWindowX"), 0xFFFFFFFFu);
    // The key's own name already is the node's name. A "Name" value is written only when the key
    // had to be called something else.
    EXPECT_FALSE(reg.ValueExists("Name"));
    ASSERT_TRUE(reg.OpenKeyReadOnly(kOptions + "\\Image panel"));
    EXPECT_EQ(reg.GetDataType("DefaultBorderWidth"), platform::RegDataType::Binary);
    EXPECT_EQ(reg.ReadBinary("DefaultBorderWidth")->size(), 8u);
    EXPECT_EQ(reg.ReadDWord("FocusedBorderColor_R"), 1u);
    EXPECT_EQ(reg.ReadDWord("FocusedBorderColor_A"), 4u);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kData));
    EXPECT_EQ(reg.ReadString("Type"), "TKivo_Project");
    EXPECT_EQ(reg.ReadString("Interpolation"), "SCALER_SWS_SPLINE");
}

TEST_F(OptionStore, AnEmptyStoreGivesTheDefaultTreeInItsOwnOrder)
{
    TAlbarixData data;
    data.SetInterpolation(SCALER_TESK_BOX);
    data.PublishOption()->SetConnections(1);
    // An empty store counts as a successful load, and the options are still reset: the 1
    // connection set above goes back to the default 4.
    EXPECT_TRUE(data.LoadReg());
    EXPECT_EQ(ChildNames(*data.Options()),
        (std::vector<std::string> { "FTP servers", "Publish option", "Import option", "Image panel",
            "Main window", "Language" }));
    EXPECT_EQ(data.PublishOption()->GetConnections(), 4);
    EXPECT_EQ(data.Interpolation(), SCALER_TESK_BOX); // nothing stored: kept
}

// A load of a damaged store succeeds as a whole. A value of the wrong type, size or text falls
// back on its own, and a key with an unusable "Type" is left out without stopping its siblings.
TEST_F(OptionStore, HandEditedStoreReadsWhatFitsAndKeepsDefaultsForTheRest)
{
    // Made by hand the way a user's editor would leave it.
    WriteFile(hive_, R"([Software\Corvantis\Albarix]
"locale_file"="Zarn_Deutsch.ini"
[Software\Corvantis\Albarix\AlbarixData]
"Type"="TKivo_Project"
"Interpolation"="SCALER_NO_SUCH_SCALER"
[Software\Corvantis\Albarix\AlbarixData\Options]
"Type"="Zarn_Options"
[Software\Corvantis\Albarix\AlbarixData\Options\FTP servers]
"Type"="FTPServers"
[Software\Corvantis\Albarix\AlbarixData\Options\FTP servers\lower case type]
"Type"="server"
"Host"="ftp.example.org"
[Software\Corvantis\Albarix\AlbarixData\Options\FTP servers\Not a target]
"Type"="ImagePanel"
[Software\Corvantis\Albarix\AlbarixData\Options\Main window]
"Type"="WindowsEditorOption"
"InfologWindowX"=dword:ffffffff
"InfologWindowY"=dword:00000064
"BigIcons"=dword:00000002
"ExportWindow"="yes"
[Software\Corvantis\Albarix\AlbarixData\Options\Image panel]
"Type"="ImagePanel"
"DefaultBorderWidth"=hex:00,00,00,00,00,00,f0
"FocusedBorderWidth"=hex:00,00,00,00,00,00,14,40
"SelectedBorderColor_R"=dword:00000001
"SelectedBorderColor_G"=dword:00000002
"SelectedBorderColor_B"=dword:00000003
"DefaultBorderColor_R"=dword:00000110
"DefaultBorderColor_G"=dword:00000020
"DefaultBorderColor_B"=dword:00000030
"DefaultBorderColor_A"=dword:00000040
[Software\Corvantis\Albarix\AlbarixData\Options\Image panel\Child of a panel]
"Type"="LangOption"
[Software\Corvantis\Albarix\AlbarixData\Options\Publish option]
"Type"="PublishOption"
"Connections"="4x"
"SendEmail"=dword:00000000
[Software\Corvantis\Albarix\AlbarixData\Options\Publish option\Below publish]
"Type"="LangOption"
[Software\Corvantis\Albarix\AlbarixData\Options\No type]
"Connections"=dword:00000002
[Software\Corvantis\Albarix\AlbarixData\Options\Number type]
"Type"=dword:00000001
[Software\Corvantis\Albarix\AlbarixData\Options\Unknown]
"Type"="Zarn_Unknown"
[Software\Corvantis\Albarix\AlbarixData\Options\Second language]
"Type"="LangOption"
)");
    TAlbarixData data;
    data.SetInterpolation(SCALER_IPP_SUPER);
    // The text above lists "Main window" before "Image panel", yet the tree comes out the other
    // way round: the order is that of the sorted keys, not of the lines in the file.
    ASSERT_TRUE(data.LoadReg());
    EXPECT_EQ(data.Interpolation(), SCALER_IPP_SUPER); // no such member: kept

    // The store's order, then the options it lacked; keys without a known type are skipped.
    EXPECT_EQ(ChildNames(*data.Options()),
        (std::vector<std::string> { "FTP servers", "Image panel", "Main window", "Publish option",
            "Second language", "Import option" }));
    EXPECT_EQ(data.FTPServers()->GetChildCount(), 0); // "server" and an image panel refused
    // The language option is found by its type, not by its name, so no default "Language" is added
    // beside it. The LangOption keys below the image panel and the publish option do not count,
    // being nested deeper.
    EXPECT_EQ(data.LangOption()->GetName(), "Second language");
    EXPECT_EQ(data.ImportOption()->GetName(), "Import option");

    const auto& window = *data.WindowsEditorOption();
    // The dword is read as a signed 32-bit number: ffffffff gives -1, and 00000064 below gives 6 *
    // 16 + 4 = 100.
    EXPECT_EQ(window.GetInfologWindowX(), -1);
    EXPECT_EQ(window.GetInfologWindowY(), 100);
    EXPECT_TRUE(window.GetBigIcons()); // any value but 0
    EXPECT_TRUE(window.GetExportWindow()); // a text where a dword is due: default
    const auto& panel = *data.ImagePanel();
    EXPECT_EQ(panel.GetDefaultBorderWidth(), 1.0); // 7 bytes: default
    // All 8 bytes of the double are present here, so the stored width is taken; the one above is a
    // byte short and is not padded.
    EXPECT_EQ(panel.GetFocusedBorderWidth(), 5.0);
    // A colour is taken whole or not at all: r is the default 0x99 and not the stored 1, although
    // R, G and B are all there.
    EXPECT_EQ(panel.GetSelectedBorderColor().r, 0x99); // "_A" missing: default colour
    // The stored red is 0x110, and 0x110 & 0xFF leaves 0x10; it is neither clamped to 255 nor
    // refused.
    const TColor4b c = panel.GetDefaultBorderColor(); // each value's low 8 bits
    EXPECT_EQ(
        std::vector<int>({ c.r, c.g, c.b, c.a }), std::vector<int>({ 0x10, 0x20, 0x30, 0x40 }));
    EXPECT_EQ(panel.GetChildCount(), 1); // the panel's list takes any node
    EXPECT_EQ(data.PublishOption()->GetConnections(), 4);
    EXPECT_FALSE(data.PublishOption()->GetSendEmail());
    // A child key with a known type stands below this option too, but unlike the image panel it
    // takes no children.
    EXPECT_EQ(data.PublishOption()->GetChildCount(), 0);
}

TEST_F(OptionStore, SavingTouchesOnlyTheOptionKey)
{
    {
        // The block ends this Registry before SaveReg runs, so the save does not meet a key the
        // test still holds open.
        Registry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Corvantis\\Albarix", true));
        ASSERT_TRUE(reg.WriteString("locale_file", "Zarn_Deutsch.ini"));
        ASSERT_TRUE(reg.OpenKey("Software\\Corvantis\\Albarix\\Update", true));
        ASSERT_TRUE(reg.WriteDWord("LastCheck", 7));
        ASSERT_TRUE(reg.OpenKey(kOptions + "\\Added by hand", true));
        ASSERT_TRUE(reg.WriteString("Type", "LangOption"));
    }
    // This tree is never loaded, so it knows nothing of "Added by hand". The save drops that key
    // although its type is valid, because the options key mirrors the tree.
    TAlbarixData data;
    ASSERT_TRUE(data.SaveReg());
    Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Corvantis\\Albarix"));
    EXPECT_EQ(reg.ReadString("locale_file"), "Zarn_Deutsch.ini");
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string> { "AlbarixData", "Update" }));
    ASSERT_TRUE(reg.OpenKeyReadOnly(kOptions));
    EXPECT_EQ(reg.GetKeyNames(), kSortedNames); // the key is rewritten from the tree
    ASSERT_TRUE(reg.OpenKeyReadOnly(kOptions + "\\FTP servers"));
    EXPECT_FALSE(reg.HasSubKeys());
}

TEST_F(OptionStore, SiblingsTheStoreCannotTellApartGetKeysOfTheirOwn)
{
    TAlbarixData data;
    // "Home", "home" and "HOME" are one key to a store that ignores letter case, a backslash would
    // start a subkey, and an empty name gives no key at all. "Home #2" clashes with none of the
    // others and must keep its key even while its siblings are being renamed.
    const std::vector<std::string> names = { "Home", "home", "a\\b", "Home #2", "HOME", "" };
    for (const std::string& name : names) {
        std::unique_ptr<TKivo_Node> n = New<TKivoZarn_LangOption>();
        n->SetName(name);
        ASSERT_TRUE(data.Options()->Add(n));
    }
    ASSERT_TRUE(data.SaveReg());

    // Keys differ by more than letter case; only the renamed ones carry a "Name" value.
    Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kOptions));
    const std::vector<std::string> keys = reg.GetKeyNames();
    // Six default options plus the six added here make 12 keys; fewer would mean that one node
    // overwrote another.
    EXPECT_EQ(keys.size(), 6u + names.size());
    // Holds the upper-case form of each key seen so far; insert reports false when a second key
    // folds to the same text.
    std::set<std::string> folded;
    for (const std::string& k : keys)
        EXPECT_TRUE(folded.insert(platform::UpperCase(k)).second) << k;
    int named = 0;
    for (const std::string& k : keys) {
        Registry child;
        ASSERT_TRUE(child.OpenKeyReadOnly(kOptions + "\\" + k));
        if (const auto name = child.ReadString("Name")) {
            ++named;
            EXPECT_NE(*name, k);
        }
    }
    EXPECT_EQ(named, 4); // "home", "a\b", "HOME" and the empty name; "Home #2" keeps its own

    TAlbarixData loaded;
    ASSERT_TRUE(loaded.LoadReg());
    // The key a renamed node was given decides its place in the loaded tree, so names are compared
    // without order. A multiset still notices a name that was loaded twice.
    std::multiset<std::string> got;
    for (const std::string& name : ChildNames(*loaded.Options()))
        got.insert(name);
    std::multiset<std::string> want(kSortedNames.begin(), kSortedNames.end());
    want.insert(names.begin(), names.end());
    EXPECT_EQ(got, want);
}

TEST_F(OptionStore, NamesWithColonsAndSlashesDoNotShiftTheKeysOfLaterSiblings)
{
    // "ftp://host:21/x" sorts between "FTP servers" and "Image panel": the walk leaves its key
    // before it enters the image panel's.
    TAlbarixData data;
    data.ImagePanel()->SetDefaultBorderWidth(6.5);
    std::unique_ptr<TKivo_Node> n = New<TKivoZarn_LangOption>();
    n->SetName("ftp://host:21/x");
    ASSERT_TRUE(data.Options()->Add(n));
    ASSERT_TRUE(data.SaveReg());
    TAlbarixData loaded;
    ASSERT_TRUE(loaded.LoadReg());
    // Position 1, because with letter case ignored the space in "FTP servers" sorts before the
    // colon, and F before I. A case-sensitive sort would put this name last.
    EXPECT_EQ(loaded.Options()->GetChild(1)->GetName(), "ftp://host:21/x");
    // The panel comes after the odd name, so its width would be lost if the slashes had left the
    // walk at the wrong depth.
    EXPECT_EQ(loaded.ImagePanel()->GetDefaultBorderWidth(), 6.5);
    Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kOptions + "\\ftp://host:21/x"));
    EXPECT_FALSE(reg.ValueExists("Name"));
}

TEST_F(OptionStore, SavedTargetsRoundTripWithTheirPasswordsProtected)
{
    TAlbarixData data;
    // "Home" and "home" compete for one key and "a\\b" cannot be a key as it stands, so the
    // targets also go through the renaming.
    const char* names[] = { "Home", "home", "a\\b" };
    for (const char* name : names) {
        std::unique_ptr<TKivo_Node> n = New<TKivo_Server>();
        // Borrowed from n, which still owns the server; it is used only until n is handed to Add.
        auto* target = static_cast<TKivo_Server*>(n.get());
        target->SetName(name);
        target->SetHost(std::string("ftp.") + name);
        // Each password ends in the same "-secret", so one search of the file below finds any of
        // them left in plain text.
        target->SetPasswd(std::string("pw-") + name + "-secret");
        // True for "home" alone, so a mix-up with "Home" shows in this flag as well as in the host
        // and password.
        target->SetTemplate(std::string(name) == "home");
        ASSERT_TRUE(data.FTPServers()->Accept(n.get()));
        ASSERT_TRUE(data.FTPServers()->Add(n));
    }
    ASSERT_TRUE(data.SaveReg());
    EXPECT_EQ(ReadFile(hive_).find("-secret"), std::string::npos);

    TAlbarixData loaded;
    ASSERT_TRUE(loaded.LoadReg());
    ASSERT_EQ(loaded.FTPServers()->GetChildCount(), 3);
    // Keyed by exact name, since the loaded order depends on the keys and std::map keeps "Home"
    // and "home" apart. The pointers belong to loaded.
    std::map<std::string, const TKivo_Server*> byName;
    for (int i = 0; i < 3; ++i) {
        auto* target = dynamic_cast<const TKivo_Server*>(loaded.FTPServers()->GetChild(i));
        ASSERT_NE(target, nullptr);
        byName[target->GetName()] = target;
    }
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(byName.count(name), 1u);
        EXPECT_EQ(byName[name]->Host(), std::string("ftp.") + name);
        EXPECT_EQ(byName[name]->Passwd(), std::string("pw-") + name + "-secret");
        EXPECT_EQ(byName[name]->Template(), std::string(name) == "home");
    }
}

TEST_F(OptionStore, ASaveThatCannotWriteLeavesTheStoredOptionsByteForByte)
{
    TAlbarixData data;
    data.PublishOption()->SetConnections(3);
    ASSERT_TRUE(data.SaveReg());
    const std::string before = ReadFile(hive_);
    ASSERT_FALSE(before.empty());

    // Files may grow no further than a few bytes (the administrator is held to it as well):
    // the new settings file cannot be written.
    data.PublishOption()->SetConnections(5);
    std::unique_ptr<TKivo_Node> extra = New<TKivoZarn_LangOption>();
    ASSERT_TRUE(data.Options()->Add(extra));
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, the write
    // fails with an error instead, and SaveReg can report it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept and checked only after the limit and the handler are restored, because the limit
    // applies to every file this process writes, not just to the settings.
    const bool saved = data.SaveReg();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(hive_), before);
    TAlbarixData loaded;
    ASSERT_TRUE(loaded.LoadReg());
    // 3 is the value of the first save; neither the 5 nor the extra node of the failed one may
    // show up.
    EXPECT_EQ(loaded.PublishOption()->GetConnections(), 3);
    EXPECT_EQ(ChildNames(*loaded.Options()), kSortedNames);
    // A later save that can write goes through.
    EXPECT_TRUE(data.SaveReg());
    // The failed save left the tree in memory as it was, so the 5 connections and the extra node
    // are stored now and the file differs.
    EXPECT_NE(ReadFile(hive_), before);
}

TEST_F(OptionStore, FactoryKnowsTheOptionTypesByTheirExactNames)
{
    const std::pair<const char*, const char*> known[] = {
        { "Zarn_Options", TKivoZarn_Options::kClassName },
        { "FTPServers", TKivoZarn_FTPServers::kClassName },
        { "ImagePanel", TKivoZarn_ImagePanel::kClassName },
        { "ImportOption", TKivoZarn_ImportOption::kClassName },
        { "LangOption", TKivoZarn_LangOption::kClassName },
        { "WindowsEditorOption", TKivoZarn_WindowsEditorOption::kClassName },
        { "PublishOption", TKivoZarn_PublishOption::kClassName },
    };
    for (const auto& [type, className] : known) {
        const auto node = CreateOptionNode(type);
        ASSERT_NE(node, nullptr) << type;
        // Compares the characters, not the pointers, so equal names match wherever their text is
        // kept.
        EXPECT_STREQ(node->ClassName(), className);
    }
    // Letter case counts, and even "TKivo_Project", which a save stores as the type of the key
    // above the options, is refused. The answer is null and not some general node, so a caller
    // must test it.
    for (const char* type : { "imagepanel", "IMAGEPANEL", "Options", "TKivo_Project", "Group", "" })
        EXPECT_EQ(CreateOptionNode(type), nullptr) << type;
}
