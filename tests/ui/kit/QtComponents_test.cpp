// Windows as the localiser's components: their paths, the properties the localiser collects
// and writes, a translation file applied to a real dialog, and the component going with its
// window.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "LocaliserSupport.h"
#include "QtComponents.h"
#include "SampleFrames.h"
#include "U_StoredStrings.h"
#include "U_TranslatableProps.h"
#include "UiTestSupport.h"

namespace {

// A dialog as the program builds them: a label with a hint, a label whose hint is not shown,
// a button, a combo box, a tab page, a text box, an action, an unnamed label, a label with
// a font of its own and a file dialog.
struct SampleDialog {
    SampleDialog()
    {
        dialog.setWindowTitle("Sample");
        auto* layout = new QVBoxLayout(&dialog);
        info = Add<QLabel>(layout, "lb_info", "Welcome");
        info->setToolTip("Read me");
        ok = Add<QPushButton>(layout, "bt_ok", "OK");
        kind = Add<QComboBox>(layout, "cb_kind", "");
        kind->addItems({ "Album", "Slide show" });
        kind->setCurrentIndex(1);
        auto* tabs = new QTabWidget;
        tabs->setObjectName("pc_main");
        page = new QWidget;
        page->setObjectName("ts_general");
        tabs->addTab(page, "General");
        layout->addWidget(tabs);
        notes = Add<QPlainTextEdit>(layout, "me_notes", "");
        notes->setPlainText("line one\nline two");
        open = new QAction("Open", &dialog);
        open->setObjectName("xi_open");
        Add<QLabel>(layout, "", "nameless");
        big = Add<QLabel>(layout, "lb_big", "Big");
        QFont font("DejaVu Sans");
        font.setPixelSize(20);
        big->setFont(font);
        files = new QFileDialog(&dialog, "Pictures");
        files->setObjectName("OpenDialog");
        files->setOption(QFileDialog::DontUseNativeDialog);
    }
    template <class W> W* Add(QVBoxLayout* layout, const char* name, const char* text)
    {
        auto* w = new W;
        w->setObjectName(name);
        if constexpr (std::is_same_v<W, QLabel> || std::is_same_v<W, QPushButton>)
            w->setText(text);
        layout->addWidget(w);
        return w;
    }

    QDialog dialog;
    QLabel* info;
    QPushButton* ok;
    QComboBox* kind;
    QWidget* page;
    QPlainTextEdit* notes;
    QAction* open;
    QLabel* big;
    QFileDialog* files;
};

// The catalogue keys a walk with auto-creation adds for the component and what it owns.
std::set<std::string> CollectedKeys(TLocaliser& localiser, components::Component* component)
{
    localiser.in_comps().Clear();
    localiser.parse_components(component, true, true, nullptr);
    std::set<std::string> keys;
    for (std::size_t i = 0; i < localiser.in_comps().Count(); ++i) {
        const Tin_comp_string& entry = localiser.in_comps().Items(i);
        keys.insert(entry.name() + "." + entry.prop_name()
            + (entry.prop_index() >= 0 ? "." + std::to_string(entry.prop_index()) : ""));
    }
    return keys;
}

TEST(ComponentLayer, WalkFindsTheDocumentedPaths)
{
    components::Application application;
    SampleDialog sample;
    components::Component* window
        = uikit::ShowToComponentLayer(sample.dialog, "TFrmSample", application);
    EXPECT_EQ(sample.dialog.objectName(), "FrmSample");
    uitest::AlbumFrame frame("TKivoWA_Album");
    frame.setObjectName("SecondAlbumFrame");
    uikit::ShowToComponentLayer(frame, frame.ClassName(), application);

    TLocaliser localiser;
    Tsaved_props& props = localiser.prop_list();
    props.SetDefaultProps();
    const std::set<std::string> keys = CollectedKeys(localiser, window);
    for (const char* expected : { "FrmSample.Caption", "FrmSample.lb_info.Caption",
             "FrmSample.lb_info.Hint", "FrmSample.bt_ok.Caption", "FrmSample.cb_kind.Items.0",
             "FrmSample.cb_kind.Items.1", "FrmSample.ts_general.Caption",
             "FrmSample.me_notes.Lines.1", "FrmSample.xi_open.Caption", "FrmSample.lb_big.Font" })
        EXPECT_TRUE(keys.count(expected)) << expected;
    for (const char* absent : { "FrmSample.bt_ok.Hint", "FrmSample.lb_info.Font",
             "FrmSample..Caption", "FrmSample.lb_title.Caption" })
        EXPECT_FALSE(keys.count(absent)) << absent;
    // The file dialog's own controls are the toolkit's: none of them is collected.
    for (const std::string& key : keys) {
        if (key.rfind("FrmSample.OpenDialog.", 0) == 0) {
            EXPECT_EQ(std::count(key.begin(), key.end(), '.'), 2) << key;
        }
    }

    // A frame hosted at run time is named by its class, whatever its own name.
    const std::set<std::string> frameKeys
        = CollectedKeys(localiser, application.Components(application.ComponentCount() - 1));
    EXPECT_TRUE(frameKeys.count("KivoWA_Album.lb_title.Caption"));
    EXPECT_TRUE(frameKeys.count("KivoWA_Album.ts_general.Caption"));
}

TEST(ComponentLayer, ShowHintAndParentFontGateTheCollection)
{
    SampleDialog sample;
    components::Application application;
    uikit::ShowToComponentLayer(sample.dialog, "TFrmSample", application);
    std::unique_ptr<components::Component> info = uikit::WidgetComponent(*sample.info);
    EXPECT_EQ(GetPropText(info.get(), "Hint"), "Read me");
    EXPECT_TRUE(SetPropText(info.get(), "ShowHint", "False"));
    EXPECT_EQ(GetPropText(info.get(), "ParentFont"), "True");
    std::unique_ptr<components::Component> big = uikit::WidgetComponent(*sample.big);
    EXPECT_EQ(GetPropText(big.get(), "ParentFont"), "False");
    EXPECT_EQ(GetPropPathText(big.get(), "Font.Height"), "-20");
    EXPECT_EQ(GetPropPathText(big.get(), "Font.Name"), "DejaVu Sans");
    // Writing the font through the path changes the widget's.
    EXPECT_TRUE(SetPropPathText(big.get(), "Font.Height", "-30"));
    EXPECT_EQ(sample.big->font().pixelSize(), 30);
    EXPECT_TRUE(SetPropPathText(big.get(), "Font.Style", "fsBold,fsItalic"));
    EXPECT_TRUE(sample.big->font().bold());
    EXPECT_TRUE(sample.big->font().italic());
}

TEST(ComponentLayer, FixtureTranslationReachesTheDialogsWidgets)
{
    components::Application application;
    SampleDialog sample;
    uikit::ShowToComponentLayer(sample.dialog, "TFrmSample", application);
    uitest::StartFrenchLocaliser(application,
        { {},
            { { "FrmSample.Caption", "Exemple" }, { "FrmSample.lb_info.Caption", "Bienvenue" },
                { "FrmSample.lb_info.Hint", "Lisez-moi" },
                { "FrmSample.bt_ok.Caption", "D'accord" },
                { "FrmSample.cb_kind.Items.1", "Diaporama" },
                { "FrmSample.ts_general.Caption", "G\xC3\xA9n\xC3\xA9ral" },
                { "FrmSample.me_notes.Lines.0", "ligne un" },
                { "FrmSample.xi_open.Caption", "Ouvrir" },
                { "FrmSample.lb_gone.Caption", "Parti" } } });
    EXPECT_EQ(sample.dialog.windowTitle().toStdString(), "Exemple");
    EXPECT_EQ(sample.info->text().toStdString(), "Bienvenue");
    EXPECT_EQ(sample.info->toolTip().toStdString(), "Lisez-moi");
    EXPECT_EQ(sample.ok->text().toStdString(), "D'accord");
    EXPECT_EQ(sample.kind->itemText(0).toStdString(), "Album");
    EXPECT_EQ(sample.kind->itemText(1).toStdString(), "Diaporama");
    EXPECT_EQ(sample.kind->currentIndex(), 1);
    auto* tabs = sample.dialog.findChild<QTabWidget*>("pc_main");
    EXPECT_EQ(tabs->tabText(0).toStdString(), "G\xC3\xA9n\xC3\xA9ral");
    EXPECT_EQ(sample.notes->toPlainText().toStdString(), "ligne un\nline two");
    EXPECT_EQ(sample.open->text().toStdString(), "Ouvrir");
}

TEST(ComponentLayer, TheComponentGoesWithItsWindow)
{
    components::Application application;
    auto* dialog = new QDialog;
    auto* label = new QLabel("x", dialog);
    label->setObjectName("lb_x");
    uikit::ShowToComponentLayer(*dialog, "TFrmGone", application);
    ASSERT_EQ(application.ComponentCount(), 1u);
    EXPECT_EQ(ComponentPath(application.Components(0)->Components(0)), "FrmGone.lb_x");
    delete dialog;
    EXPECT_EQ(application.ComponentCount(), 0u);

    // The other way round: the application object ends first, the window stays usable.
    QDialog survivor;
    {
        components::Application shortLived;
        uikit::ShowToComponentLayer(survivor, "TFrmSurvivor", shortLived);
    }
    survivor.setWindowTitle("still here");
}

// A text set as the caption of a control that takes "&" as its mnemonic mark reads as it
// stands and gives the control no mnemonic; other controls show it unchanged.
TEST(LiteralCaption, OnlyControlsWithMnemonicsDoubleTheAmpersand)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* button = new QPushButton;
    auto* check = new QCheckBox;
    auto* radio = new QRadioButton;
    auto* group = new QGroupBox;
    auto* edit = new QLineEdit;
    auto* buddy = new QLabel;
    buddy->setBuddy(edit);
    auto* plain = new QLabel;
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    tabs->addTab(page, "x");
    for (QWidget* w :
        std::initializer_list<QWidget*> { button, check, radio, group, edit, buddy, plain, tabs })
        layout->addWidget(w);
    QAction action("x", &dialog);
    const struct {
        const QObject* control;
        const char* expected;
    } cases[] = {
        { button, "Black && White" },
        { check, "Black && White" },
        { radio, "Black && White" },
        { group, "Black && White" },
        { page, "Black && White" },
        { &action, "Black && White" },
        { buddy, "Black && White" },
        { plain, "Black & White" },
        { edit, "Black & White" },
        { tabs, "Black & White" },
    };
    for (const auto& c : cases) {
        const QString caption = uikit::LiteralCaption(*c.control, "Black & White");
        EXPECT_EQ(caption.toStdString(), c.expected) << c.control->metaObject()->className();
    }
    // Set as captions, none has a mnemonic; an "&&" already doubled is doubled again.
    button->setText(uikit::LiteralCaption(*button, "A & B"));
    EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty());
    EXPECT_EQ(uikit::LiteralCaption(*button, "R&&D").toStdString(), "R&&&&D");
    EXPECT_EQ(uikit::LiteralCaption(*button, "").toStdString(), "");
}

} // namespace
