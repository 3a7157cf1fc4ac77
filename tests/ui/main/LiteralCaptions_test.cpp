// The program's own texts on controls that take "&" as their mnemonic mark read as they stand:
// the picture frame's "Black & White" filter in English, and translations that hold an "&" on
// the frames' radio buttons, group boxes, tabs and labels with a buddy, the option pages and the
// dialogs' shared buttons. None of them gains a mnemonic from the "&".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AlbarixForms.h"
#include "F_Main.h"
#include "F_Options.h"
#include "LocaliserSupport.h"
#include "PhotoProjectSupport.h"
#include "QtComponents.h"
#include "U_KivoWAO_ImportOption.h"
#include "U_KivoWAO_WindowsEditorOption.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_Project.h"
#include "U_Localiser.h"
#include "UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A control's caption as the toolkit draws it and whether it carries a mnemonic: "&&" is one
// "&", a single "&" only marks the letter after it.
struct Read {
    std::string text;
    bool mnemonic = false;
    bool operator==(const Read&) const = default;
};

// GoogleTest finds this function through the namespace of Read and uses it to print both sides of
// a failed comparison.
void PrintTo(const Read& read, std::ostream* out)
{
    *out << '"' << read.text << '"' << (read.mnemonic ? " with a mnemonic" : "");
}

// Buttons, group boxes and labels are widgets too, so the plain QWidget branch has to stay last or
// it would take them all. A control of no known kind gives an empty caption, which then fails the
// comparison.
Read ReadAsDrawn(const QObject* control)
{
    QString caption;
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        caption = button->text();
    else if (const auto* group = qobject_cast<const QGroupBox*>(control))
        caption = group->title();
    else if (const auto* label = qobject_cast<const QLabel*>(control))
        caption = label->text();
    else if (const auto* page = qobject_cast<const QWidget*>(control)) {
        // a tab page: the text of its tab
        const QWidget* stack = page->parentWidget();
        // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
        // grandparent, not its parent.
        const auto* tabs
            = stack != nullptr ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs != nullptr)
            caption = tabs->tabText(tabs->indexOf(page));
    }
    Read read;
    read.mnemonic = !QKeySequence::mnemonic(caption).isEmpty();
    QString shown;
    // A "&" is skipped and the character after it taken as it is. "Noir && blanc" therefore reads
    // "Noir & blanc", while an undoubled "Noir & blanc" loses its "&" and reads with two blanks. A
    // "&" at the very end has nothing to mark and is kept.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    read.text = shown.toStdString();
    return read;
}

// The program's windows as the program starts them, in the test's own folder, with a French
// translation written by the test as the user's choice.
class LiteralCaptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old folder is saved before the change, for TearDown to return to.
        savedCwd_ = fs::current_path();
        fs::current_path(uitest::TestFolder());
    }
    void TearDown() override
    {
        // The windows are destroyed while the test's own folder is still current, so a relative
        // path used on their way out resolves there.
        forms_.reset();
        fs::current_path(savedCwd_);
    }
    // The returned reference belongs to forms_ and is good until TearDown or another Start
    // replaces it.
    TFrmMain& Start(std::vector<std::string> parameters)
    {
        forms_ = std::make_unique<forms::ApplicationForms>(std::move(parameters));
        TFrmMain& main = forms_->Main();
        // Both other sources of translations are turned away before the window is shown, so that
        // the French file written by the test is the one in the list.
        main.Localizer().set_program_folder(uitest::TestFolder() + "/no-catalogue");
        main.Localizer().shipped_folder.clear();
        main.show();
        QElapsedTimer timer;
        timer.start();
        // The start-up goes on inside the event loop, so events are processed until it reports its
        // end, for 15 seconds at most. Running out of time fails the test but still returns the
        // window.
        while (!main.Initialized() && timer.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(main.Initialized());
        return main;
    }
    std::unique_ptr<forms::ApplicationForms> forms_;
    fs::path savedCwd_;
};

} // namespace

TEST_F(LiteralCaptions, AnAmpersandInTheProgramsTextsIsNoMnemonic)
{
    const std::string folder = uitest::TestFolder();
    uitest::WriteJpeg(folder + "/a.jpg", 64, 48, TColor32(0xFF3060C0));
    const std::string project = folder + "/trip.zarn";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Start opens it.
    std::ofstream(project, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TKivo_Project><Name Value=\"Trip\"/>"
           "<Root><Name Value=\"Root\"/><Children><Server><Name Value=\"Target\"/><Children>"
           "<Album><Name Value=\"holiday\"/><FolderName Value=\"holiday\"/><Children>"
           "<PhotoAlbum><Name Value=\"a.jpg\"/><FileName Value=\""
        << folder
        << "/a.jpg\"/></PhotoAlbum></Children></Album></Children></Server></Children></Root>"
           "</TKivo_Project>\n";
    // This has to be written before Start for the localiser to list it. A hex escape in a literal
    // runs on over every hex digit after it; "l" and "m" end the ones here, but a letter from a to
    // f would be swallowed.
    uitest::WriteFrenchTranslation(folder + "/Lang",
        { { { "Black & White", "Noir & blanc" }, { "Filters", "Filtres & niveaux" },
              { "Image", "Image & couleur" }, { "Template", "Mod\xC3\xA8le & th\xC3\xA8me" },
              { "Subtitle", "Sous-titre & commentaire" }, { "Clear", "Vider & ranger" },
              { "Small icons", "Petites & simples" }, { "Cancel", "Annuler & fermer" } },
            {} });
    TFrmMain& main = Start({ project });
    ASSERT_NE(main.CurrentProject(), nullptr);
    TLocaliser& localiser = main.Localizer();
    ASSERT_GE(localiser.locale_files().Count(), 1u);
    TLocale_file* french = &localiser.locale_files().Items(0);

    // The picture frame as a click on the picture in the tree shows it.
    TKivo_Node* picture = nullptr;
    // Getn numbers the nodes below the root through all levels, which is how the picture inside
    // the album is reached; null marks the end.
    for (int i = 0; picture == nullptr && main.CurrentProject()->Root()->Getn(i) != nullptr; ++i)
        if (main.CurrentProject()->Root()->Getn(i)->Name() == "a.jpg")
            picture = main.CurrentProject()->Root()->Getn(i);
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(main.SelectTreeNode(picture));
    TKivoWAPanel* panel = main.ParameterPanel();
    ASSERT_TRUE(panel != nullptr && panel->Frame() != nullptr);
    // The panel shows the frame of the selected node, so the picture must be selected before this
    // is read.
    QWidget* pictureFrame = panel->Frame();
    TKivoW_AttributeFrame* albumFrame = nullptr;
    // The album's frame is not the one on show. It is taken from the panel's list by class name,
    // so its captions are checked while another frame is displayed.
    for (TKivoW_AttributeFrame* frame : panel->Frames())
        if (frame->ClassName() == std::string_view("TKivoWA_Album"))
            albumFrame = frame;
    ASSERT_NE(albumFrame, nullptr);
    auto* options = dynamic_cast<TFrmOptions*>(forms_->Form("TFrmOptions"));
    ASSERT_NE(options, nullptr);
    QWidget* newAlbum = forms_->Form("TFrmNewAlbum");
    ASSERT_NE(newAlbum, nullptr);

    const struct {
        QWidget* window;
        const char* control;
        const char* english;
        const char* french;
    } cases[] = {
        { pictureFrame, "rb_BlackWhite", "Black & White", "Noir & blanc" },
        { pictureFrame, "gb_Filters", "Filters", "Filtres & niveaux" },
        { pictureFrame, "ts_image", "Image", "Image & couleur" },
        { albumFrame, "lb_template", "Template", "Mod\xC3\xA8le & th\xC3\xA8me" },
        { options->ImportFrame(), "gb_subtitle", "Subtitle", "Sous-titre & commentaire" },
        { options->WindowFrame(), "bt_clear", "Clear", "Vider & ranger" },
        { options->WindowFrame(), "cb_smallicon", "Small icons", "Petites & simples" },
        { newAlbum, "bt_cancel", "Cancel", "Annuler & fermer" },
    };
    // Null selects the program's own English. French comes twice, the second time out of English,
    // so a caption that gains or loses an "&" in a change of language is noticed. The cast gives
    // the list a single element type.
    for (TLocale_file* language : { french, static_cast<TLocale_file*>(nullptr), french }) {
        localiser.set_selected(language);
        QApplication::processEvents();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.control);
            ASSERT_NE(c.window, nullptr);
            const QObject* control = uikit::FindNamedChild(*c.window, c.control);
            ASSERT_NE(control, nullptr);
            // Only the text is given, so the expected mnemonic stays false in both languages.
            EXPECT_EQ(ReadAsDrawn(control), (Read { language != nullptr ? c.french : c.english }));
        }
    }
}
