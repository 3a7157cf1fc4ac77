// The project-properties dialog, the about box, the update-check permission dialog and the
// web-space notice.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include <elf.h>

#include "F_About.h"
#include "F_AllowCheckUpdate.h"
#include "F_Buy.h"
#include "F_Properties.h"
#include "Process.h"
#include "Registry.h"
#include "TestSupport.h"
#include "U_AlbarixEngine.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_Project.h"
#include "UiTestSupport.h"

namespace {

// ---- project properties ------------------------------------------------------------------

enum class Answer { OK, Cancel };

// One run of the dialog: the project's state beforehand, what is typed, the button pressed, and
// the name and modified flag expected afterwards.
struct PropertiesCase {
    const char* what;
    bool hasProperties;
    bool modifiedBefore;
    const char* typed; // nullptr: the name is left as shown
    Answer answer;
    const char* nameAfter;
    bool modifiedAfter;
};

// The flag follows a change of value, not the mere act of typing: retyping "Holidays" and pressing
// OK leaves it false, while "Summer 2026" raises it. An already raised flag survives an OK that
// changes nothing. In the last row the project has no properties node, and OK then leaves both
// name and flag alone.
const PropertiesCase kPropertiesCases[] = {
    { "same name, unmodified", true, false, nullptr, Answer::OK, "Holidays", false },
    { "same name, modified", true, true, nullptr, Answer::OK, "Holidays", true },
    { "retyped the same name", true, false, "Holidays", Answer::OK, "Holidays", false },
    { "new name", true, false, "Summer 2026", Answer::OK, "Summer 2026", true },
    { "new name, then Cancel", true, false, "Summer 2026", Answer::Cancel, "Holidays", false },
    { "no properties node", false, false, "Summer 2026", Answer::OK, "Holidays", false },
};

TEST(ProjectPropertiesDialog, OnlyANewNameMarksTheProjectModified)
{
    // Engine, project and dialog are built anew for each row, so no name or flag carries over.
    for (const PropertiesCase& c : kPropertiesCases) {
        SCOPED_TRACE(c.what);
        TKivo_AlbarixEngine kivo;
        TKivo_Project* project = kivo.AddProject();
        project->SetName("Holidays");
        project->SetProperties(c.hasProperties ? New<TKivo_AlbarixProjectProperties>() : nullptr);
        kivo.BindProject(project);
        // Set after naming and binding, so the dialog starts from the row's flag whatever those
        // steps did to it.
        kivo.SetModified(c.modifiedBefore);
        TFrmProperties dialog;
        dialog.SetAlbarix(&kivo);
        dialog.SetProject(project);
        EXPECT_EQ(dialog.ed_projectname->text(), "Holidays");
        uitest::ScriptedPrompter prompter;
        // The script has to be in place before ShowModal below, because it is the script that
        // presses the button.
        prompter.ExpectDialog("FrmProperties", [&](QDialog&) {
            if (c.typed != nullptr)
                dialog.ed_projectname->setText(c.typed);
            (c.answer == Answer::OK ? dialog.bt_OK : dialog.bt_cancel)->click();
            // click() runs the connected slots before it returns, so result() already holds the
            // answer here.
            return dialog.result();
        });
        EXPECT_EQ(dialog.ShowModal(),
            c.answer == Answer::OK ? TFrmProperties::kResultOK : TFrmProperties::kResultCancel);
        EXPECT_EQ(project->GetName(), c.nameAfter);
        EXPECT_EQ(kivo.Modified(), c.modifiedAfter);
    }
}

// ---- about box ---------------------------------------------------------------------------

// The file version as the running executable's version section holds it, read from the ELF
// file itself: the value after "FileVersion" in the section ".albarix_version".
std::string FileVersionInExecutable()
{
    // On Linux this path leads to the binary of the running process, so the test reads the very
    // file whose code fills the about box.
    std::ifstream in("/proc/self/exe", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Too short to hold an ELF header. The empty result makes the caller's ASSERT_FALSE stop the
    // test.
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return {};
    Elf64_Ehdr header;
    // Copied out instead of cast in place, because the string's buffer gives no promise of the
    // alignment the header struct needs.
    std::memcpy(&header, bytes.data(), sizeof header);
    auto section = [&](int index) {
        Elf64_Shdr s;
        // Section headers form a table starting at e_shoff with a stride of e_shentsize; header 3,
        // for example, lies at e_shoff + 3 * e_shentsize.
        std::memcpy(
            &s, bytes.data() + header.e_shoff + std::size_t(index) * header.e_shentsize, sizeof s);
        return s;
    };
    // The section whose data holds the names of the sections. A header's sh_name is an offset into
    // that data, not a text.
    const Elf64_Shdr names = section(header.e_shstrndx);
    for (int i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        // The std::string constructor reads up to the terminating zero, so this compares the whole
        // name and not just a prefix.
        if (std::string(bytes.data() + names.sh_offset + s.sh_name) != ".albarix_version")
            continue;
        const std::string data = bytes.substr(s.sh_offset, s.sh_size);
        // The explicit length 12 keeps the zero after the 11 letters. Without it the search would
        // also match a longer name that starts with "FileVersion", and the value would be taken
        // from the wrong offset.
        const std::string name("FileVersion\0", 12);
        const std::size_t at = data.find(name);
        if (at == std::string::npos)
            return {};
        // The value starts right behind the name's zero and runs to the next one. With the name at
        // 0 and the value "1.2", value is 12, the closing zero is at 15 and three characters are
        // taken. If no zero follows, the count is so large that substr stops at the section's end.
        const std::size_t value = at + name.size();
        return data.substr(value, data.find('\0', value) - value);
    }
    return {};
}

TEST(AboutBox, ShowsTheExecutablesVersionAndYearsEndingThisYear)
{
    TFrmAbout about;
    const std::string version = FileVersionInExecutable();
    // An empty version would let an empty label pass the comparison below, so the test stops here.
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(about.lb_version->text().toStdString(), version);

    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 126 gives "2026".
    const std::string year = std::to_string(local.tm_year + 1900);
    const std::string copyright = about.lb_Copyright->text().toStdString();
    const std::string range = std::to_string(TFrmAbout::kFirstYear) + "-" + year;
    EXPECT_NE(copyright.find(range), std::string::npos) << copyright;

    uitest::ScriptedPrompter prompter;
    prompter.ExpectDialog("FrmAbout", [&](QDialog&) {
        about.bt_close->click();
        return about.result();
    });
    EXPECT_EQ(about.ShowModal(), TFrmAbout::kResultClose);
}

TEST(AboutBox, LinksOpenTheConfiguredPages)
{
    // Both addresses come from the environment, so they are set before the links are followed. The
    // home address gets the query appended directly; the hosting address first gets the page
    // "/buy.php".
    testsupport::ScopedEnv home("ALBARIX_HOME_URL", "https://www.maker.example");
    testsupport::ScopedEnv site("ALBARIX_HOSTING_WEB_URL", "https://hosting.example");
    uitest::RecordingOpener opener;
    TFrmAbout about;
    about.lb_websiteClick();
    about.lb_buyClick();
    EXPECT_EQ(opener.Opened(),
        (std::vector<std::string> { "https://www.maker.example?from=zarn_app",
            "https://hosting.example/buy.php?from=zarn_app" }));
}

// ---- update-check permission ---------------------------------------------------------------

const std::string kAllowCheck = std::string(TFrm_AllowCheckUpdate::kUpdateKey) + "\\"
    + TFrm_AllowCheckUpdate::kAllowCheckValue;
// Key path and value name joined by a backslash. The same text is passed to the script and used to
// look up the result in StoredDwords' map, so both sides must agree on it.
const std::string kShowAgain = std::string(TFrm_AllowCheckUpdate::kProgramKey) + "\\"
    + TFrm_AllowCheckUpdate::kShowAgainValue;

// What a reader outside the program finds in the settings store's file.
std::map<std::string, std::string> StoredDwords()
{
    // Beside this file, in the source folder CTest names (the compiler's name of this file may
    // be relative to the build).
    const char* source = std::getenv("ALBARIX_SOURCE_DIR");
    const std::string script = source
        ? std::string(source) + "/tests/ui/dialogs/hive_dwords.py"
        : (std::filesystem::path(__FILE__).parent_path() / "hive_dwords.py").string();
    std::string out, err;
    const int rc = platform::RunProcess(
        { "/usr/bin/python3", script, uitest::UserRegistryFile(), kAllowCheck, kShowAgain }, &out,
        &err);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one. On failure the script's error output is shown.
    EXPECT_EQ(rc, 0) << err;
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    // Each output line is split at its last '=', so an '=' within the key path would stay in the
    // path: "a=b=1" gives "a=b" and "1". Lines without '=' are skipped.
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t eq = line.rfind('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// Deletes both value names under both keys, so that an answer stored earlier cannot be taken for a
// new one. A key that does not open is passed over.
void ForgetAnswers()
{
    for (const char* key :
        { TFrm_AllowCheckUpdate::kUpdateKey, TFrm_AllowCheckUpdate::kProgramKey }) {
        platform::Registry reg;
        if (reg.OpenKey(key, false)) {
            reg.DeleteValue(TFrm_AllowCheckUpdate::kAllowCheckValue);
            reg.DeleteValue(TFrm_AllowCheckUpdate::kShowAgainValue);
        }
    }
}

// One answer and what it must leave behind: the dialog's result and the two stored values as text.
struct PermissionCase {
    const char* what;
    bool yes;
    bool dontAskAgain;
    int result;
    const char* allowCheck;
    const char* showAgain;
};

// The stored "show again" value is the reverse of the tick: a ticked box gives "0". It is written
// after a No as well as after a Yes.
const PermissionCase kPermissionCases[] = {
    { "Yes", true, false, 6, "1", "1" },
    { "Yes, do not ask again", true, true, 6, "1", "0" },
    { "No", false, false, 7, "0", "1" },
    { "No, do not ask again", false, true, 7, "0", "0" },
};

TEST(UpdateCheckPermission, TheAnswerAndWhetherToAskAgainAreStored)
{
    // One dialog serves all four rows, so the script below sets the box each time instead of
    // relying on a fresh state.
    TFrm_AllowCheckUpdate dialog;
    for (const PermissionCase& c : kPermissionCases) {
        SCOPED_TRACE(c.what);
        // The first two rows expect the same allowCheck of "1"; without this the second could pass
        // on the value the first one left.
        ForgetAnswers();
        uitest::ScriptedPrompter prompter;
        prompter.ExpectDialog("Frm_AllowCheckUpdate", [&](QDialog&) {
            dialog.CkdontAskAgain->setChecked(c.dontAskAgain);
            (c.yes ? dialog.BtYes : dialog.BtNo)->click();
            return dialog.result();
        });
        EXPECT_EQ(dialog.ShowModal(), c.result);
        const std::map<std::string, std::string> stored = StoredDwords();
        // at() throws when the script printed no line for the value, which gtest reports as a
        // failure.
        EXPECT_EQ(stored.at(kAllowCheck), c.allowCheck);
        EXPECT_EQ(stored.at(kShowAgain), c.showAgain);
    }
}

TEST(UpdateCheckPermission, ClosingTheWindowAnswersNeitherAndWritesNothing)
{
    TFrm_AllowCheckUpdate dialog;
    // Ticked beforehand to show that even a ticked box is not stored when the window is closed
    // without Yes or No.
    dialog.CkdontAskAgain->setChecked(true);
    uitest::ScriptedPrompter prompter;
    prompter.ExpectDialog("Frm_AllowCheckUpdate", [&](QDialog&) {
        dialog.close();
        return dialog.result();
    });
    const int result = dialog.ShowModal();
    EXPECT_NE(result, TFrm_AllowCheckUpdate::kResultYes);
    EXPECT_NE(result, TFrm_AllowCheckUpdate::kResultNo);
    const std::map<std::string, std::string> stored = StoredDwords();
    // The script prints the word "missing" for a value that is not in the store, so the entry
    // exists in the map and at() does not throw.
    EXPECT_EQ(stored.at(kAllowCheck), "missing");
    EXPECT_EQ(stored.at(kShowAgain), "missing");
    EXPECT_TRUE(dialog.CkdontAskAgain->isChecked()) << "the box keeps its state for next time";
}

// ---- web-space notice --------------------------------------------------------------------

TEST(WebSpaceNotice, OKOpensThePurchasePageAndCancelDoesNot)
{
    testsupport::ScopedEnv site("ALBARIX_HOSTING_WEB_URL", "https://hosting.example");
    struct Case {
        bool ok;
        int result;
        std::size_t opened;
    };
    for (const Case c :
        { Case { true, TFrmBuy::kResultOK, 1 }, Case { false, TFrmBuy::kResultCancel, 0 } }) {
        // A new recorder for each case, so the count of opened pages starts at zero.
        uitest::RecordingOpener opener;
        TFrmBuy notice;
        notice.lb_message->setText("Your web space is full.");
        uitest::ScriptedPrompter prompter;
        prompter.ExpectDialog("FrmBuy", [&](QDialog&) {
            EXPECT_EQ(notice.lb_message->text(), "Your web space is full.");
            (c.ok ? notice.bt_ok : notice.bt_cancel)->click();
            return notice.result();
        });
        EXPECT_EQ(notice.ShowModal(), c.result);
        // ASSERT, because the element is read below and a wrong count must stop the test first.
        ASSERT_EQ(opener.Opened().size(), c.opened);
        if (c.opened == 1) {
            EXPECT_EQ(opener.Opened()[0], "https://hosting.example/buy.php?from=zarn_app");
        }
    }
}

} // namespace
