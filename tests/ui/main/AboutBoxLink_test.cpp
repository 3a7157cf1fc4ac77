// The about box's "Add more web space" is the Help item's twin: the same caption in every
// language, the same translated address, and no live link while no address is set (the Help item
// is disabled then).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AlbarixForms.h"
#include "F_About.h"
#include "F_Main.h"
#include "LocaliserSupport.h"
#include "QtComponents.h"
#include "TestSupport.h"
#include "U_Localiser.h"
#include "UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPage = "https://hosting.example/buy.php?from=zarn_app";
constexpr const char* kFrenchPage = "https://hosting.example/fr/achat.php?from=zarn_app";

// What the about box shows of its link, and what a click on it opened.
struct LinkSeen {
    std::string caption;
    bool live = false; // enabled, with the hand cursor
    std::vector<std::string> opened;
    bool operator==(const LinkSeen&) const = default;
};

void PrintTo(const LinkSeen& seen, std::ostream* out)
{
    *out << '"' << seen.caption << '"' << (seen.live ? " live" : " not live") << " opened "
         << testing::PrintToString(seen.opened);
}

// The program's windows as the program starts them, in the test's own folder; its catalogue
// knows the Help item by its component path and the purchase page as a text.
class AboutBoxLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCwd_ = fs::current_path();
        fs::current_path(uitest::TestFolder());
    }
    void TearDown() override
    {
        forms_.reset();
        fs::current_path(savedCwd_);
    }
    TFrmMain& Start()
    {
        forms_ = std::make_unique<forms::ApplicationForms>(std::vector<std::string> {});
        TFrmMain& main = forms_->Main();
        main.Localizer().set_program_folder(uitest::TestFolder() + "/no-catalogue");
        main.Localizer().shipped_folder.clear();
        uitest::AddComponentPaths(
            main.Localizer(), { { "FrmMain.xi_addmorewebspace.Caption", "Add more web space" } });
        // A catalogue that knows the purchase page, so that a translation may replace it.
        main.Localizer().in_code().direct_add(kPage).revision = 1;
        main.show();
        QElapsedTimer timer;
        timer.start();
        while (!main.Initialized() && timer.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(main.Initialized());
        return main;
    }
    QAction* HelpItem() const
    {
        return qobject_cast<QAction*>(uikit::FindNamedChild(forms_->Main(), "xi_addmorewebspace"));
    }
    // Help > About, its link clicked as the user clicks it, Close.
    LinkSeen ClickTheAboutBoxsLink()
    {
        LinkSeen seen;
        uitest::RecordingOpener opener;
        uitest::ScriptedPrompter script;
        script.ExpectDialog("FrmAbout", [&](QDialog& dialog) {
            auto& about = dynamic_cast<TFrmAbout&>(dialog);
            QTimer::singleShot(0, &about, [&] {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&about));
                seen.caption = about.lb_buy->text().toStdString();
                seen.live = about.lb_buy->isEnabled()
                    && about.lb_buy->cursor().shape() == Qt::PointingHandCursor;
                QTest::mouseClick(about.lb_buy, Qt::LeftButton);
                about.bt_close->click();
            });
            return about.exec();
        });
        for (QAction* item : forms_->Main().findChildren<QAction*>())
            if (item->text() == QStringLiteral("About"))
                item->trigger();
        seen.opened = opener.Opened();
        return seen;
    }
    std::unique_ptr<forms::ApplicationForms> forms_;
    fs::path savedCwd_;
};

} // namespace

// In French and in English the link reads as the Help item does and opens the page the Help item
// opens, translated alike.
TEST_F(AboutBoxLink, FollowsTheHelpItemInEveryLanguage)
{
    testsupport::ScopedEnv site("ALBARIX_HOSTING_WEB_URL", "https://hosting.example");
    uitest::WriteFrenchTranslation(uitest::TestFolder() + "/Lang",
        { { { kPage, kFrenchPage } },
            { { "FrmMain.xi_addmorewebspace.Caption", "Plus d'espace web" } } });
    TFrmMain& main = Start();
    TLocaliser& localiser = main.Localizer();
    ASSERT_GE(localiser.locale_files().Count(), 1u);
    TLocale_file* french = &localiser.locale_files().Items(0);
    QAction* help = HelpItem();
    ASSERT_NE(help, nullptr);
    const struct {
        TLocale_file* language;
        const char* caption;
        const char* page;
    } languages[] = {
        { french, "Plus d'espace web", kFrenchPage },
        { nullptr, "Add more web space", kPage },
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.caption);
        localiser.set_selected(l.language);
        EXPECT_EQ(help->text().toStdString(), l.caption);
        EXPECT_TRUE(help->isEnabled());
        std::vector<std::string> byHelp;
        {
            uitest::RecordingOpener opener;
            help->trigger();
            byHelp = opener.Opened();
        }
        EXPECT_EQ(byHelp, std::vector<std::string> { l.page });
        EXPECT_EQ(ClickTheAboutBoxsLink(), (LinkSeen { l.caption, true, byHelp }));
    }
}

// With no address for the hosting service's pages the Help item is disabled, and the about box
// shows the caption as text that a click does not open.
TEST_F(AboutBoxLink, IsNoLiveLinkWithoutAnAddress)
{
    testsupport::ScopedEnv site("ALBARIX_HOSTING_WEB_URL", std::nullopt);
    Start();
    QAction* help = HelpItem();
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isEnabled());
    EXPECT_EQ(ClickTheAboutBoxsLink(), (LinkSeen { "Add more web space", false, {} }));
}
