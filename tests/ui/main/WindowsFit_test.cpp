// The options dialog and the Parameters panel at the size the program gives them, in English
// and in the French shipped with the program: every page and frame fits its place, no text is
// cut or elided, no group box loses its right border, and the panel never scrolls sideways.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AlbarixForms.h"
#include "F_Main.h"
#include "F_Options.h"
#include "PhotoProjectSupport.h"
#include "Registry.h"
#include "U_AlbarixData.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_KivoZarn_LangOption.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_Project.h"
#include "U_LocaleListBox.h"
#include "U_Localiser.h"
#include "U_Morb3_StructView.h"
#include "UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFrench = "fran\xC3\xA7"
                                "ais (France) - Corvantis";

std::string NameOf(const QWidget& widget)
{
    const QString name = widget.objectName();
    return (name.isEmpty() ? QString::fromUtf8(widget.metaObject()->className()) : name)
        .toStdString();
}

// A button's text as it is drawn: without its mnemonic marks.
QString ShownText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// What of the controls shown in `root` does not fit: a control that reaches out of `place`
// (sideways; also at its bottom when `bottom` counts), a text narrower than it needs (cut or
// elided), a word-wrapped text lower than its lines, a group box narrower than its title and
// contents, a tab bar that hides tabs. Each as "name: why".
std::vector<std::string> Misfits(QWidget& root, QWidget& place, bool bottom)
{
    std::vector<std::string> found;
    const auto report = [&](const QWidget& widget, const std::string& why) {
        const QRect at(widget.mapTo(&place, QPoint(0, 0)), widget.size());
        found.push_back(NameOf(widget) + ": " + why + " (at " + std::to_string(at.x()) + ","
            + std::to_string(at.y()) + " " + std::to_string(at.width()) + "x"
            + std::to_string(at.height()) + ", needs " + std::to_string(widget.sizeHint().width())
            + " in " + std::to_string(place.width()) + "x" + std::to_string(place.height()) + ")");
    };
    QSet<const QWidget*> outside;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&place) || widget->isWindow())
            continue;
        // The inner parts of composite controls (a spin box's line, a combo box's list) are
        // the control's own business.
        if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr
            || qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr
            || widget->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        // What lies in a control that reaches out is not named again.
        const QRect at(widget->mapTo(&place, QPoint(0, 0)), widget->size());
        const bool out = at.left() < 0 || at.right() >= place.width()
            || (bottom && (at.top() < 0 || at.bottom() >= place.height()));
        if (out && !outside.contains(widget->parentWidget()))
            report(*widget, "reaches out of its place");
        if (out)
            outside.insert(widget);
        if (auto* label = qobject_cast<QLabel*>(widget);
            label != nullptr && label->pixmap().isNull() && !label->text().isEmpty()) {
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height())
                    report(*widget, "its lines are cut");
            } else if (label->sizeHint().width() > label->width()) {
                report(*widget, "text cut");
            }
        } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
            // The text, the style's margin and the frame on both sides.
            const QStyle* style = push->style();
            const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push)
                + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push);
            if (!push->text().isEmpty()
                && push->fontMetrics().horizontalAdvance(ShownText(push->text())) + margin
                    > push->width())
                report(*widget, "text cut");
        } else if (qobject_cast<QCheckBox*>(widget) != nullptr
            || qobject_cast<QRadioButton*>(widget) != nullptr) {
            if (widget->sizeHint().width() > widget->width())
                report(*widget, "text cut");
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            if (group->minimumSizeHint().width() > group->width())
                report(*widget, "narrower than its title and contents");
        } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
            if (bar->count() > 0 && bar->tabRect(bar->count() - 1).right() >= bar->width())
                report(*widget, "tabs hidden");
        } else if (qobject_cast<QLineEdit*>(widget) != nullptr
            || qobject_cast<QComboBox*>(widget) != nullptr
            || qobject_cast<QAbstractSpinBox*>(widget) != nullptr) {
            if (widget->minimumSizeHint().width() > widget->width())
                report(*widget, "squeezed");
        }
    }
    return found;
}

// Every page of every page control of `frame`, one after the other, checked in its place.
std::vector<std::string> MisfitsOnEveryPage(QWidget& frame, QWidget& place, bool bottom)
{
    std::vector<std::string> found;
    const auto check = [&](const std::string& where) {
        QApplication::processEvents();
        for (const std::string& misfit : Misfits(frame, place, bottom))
            found.push_back(where + misfit);
    };
    check("");
    for (QTabWidget* pages : frame.findChildren<QTabWidget*>()) {
        // A target's pages are its kinds: choosing one changes the target.
        if (!pages->isVisibleTo(&place) || pages->objectName() == QStringLiteral("pc_parameters"))
            continue;
        const int shown = pages->currentIndex();
        for (int page = 0; page < pages->count(); ++page) {
            if (page == shown)
                continue;
            pages->setCurrentIndex(page);
            check(pages->tabText(page).toStdString() + " page: ");
        }
        pages->setCurrentIndex(shown);
    }
    return found;
}

// The program's windows as the program starts them, with its own catalogue and the French
// shipped beside it, in the test's own folder.
class WindowsFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCwd_ = fs::current_path();
        fs::current_path(uitest::TestFolder());
    }
    void TearDown() override
    {
        windows_.reset();
        fs::current_path(savedCwd_);
        const TAlbarixData defaults;
        AlbarixData()->Assign(defaults);
    }
    TFrmMain& Start(std::vector<std::string> parameters = {})
    {
        windows_ = std::make_unique<forms::ApplicationForms>(std::move(parameters));
        TFrmMain& main = windows_->Main();
        main.show();
        QElapsedTimer timer;
        timer.start();
        while (!main.Initialized() && timer.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(main.Initialized());
        return main;
    }

    // Runs `act` in the options dialog that Tools > Options opens, inside the dialog's own
    // modal loop once it shows; Cancel closes it.
    void InOptions(const std::function<void(TFrmOptions&)>& act)
    {
        uitest::ScriptedPrompter script;
        script.ExpectDialog("FrmOptions", [&](QDialog& shown) {
            auto& options = dynamic_cast<TFrmOptions&>(shown);
            QTimer::singleShot(0, &options, [&] {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&options));
                act(options);
                options.findChild<QPushButton*>(QStringLiteral("bt_Cancel"))->click();
            });
            return shown.exec();
        });
        windows_->Main().Actions().Options->trigger();
    }

    // Tools > Options > Language, French picked there and confirmed, as the user does.
    void ChooseFrench()
    {
        uitest::ScriptedPrompter script;
        script.ExpectDialog("FrmOptions", [&](QDialog& shown) {
            auto& options = dynamic_cast<TFrmOptions&>(shown);
            options.Tree()->setCurrentIndex(options.Tree()->Get(options.Data().LangOption()));
            auto* list = options.findChild<TLocaleListBox*>();
            EXPECT_NE(list, nullptr);
            for (int row = 0; list != nullptr && row < list->count(); ++row)
                if (list->item(row)->text().toStdString() == kFrench)
                    list->setCurrentRow(row);
            options.bt_OKClick();
            return shown.result();
        });
        windows_->Main().Actions().Options->trigger();
        ASSERT_NE(windows_->Main().Localizer().selected(), nullptr);
        ASSERT_EQ(windows_->Main().Localizer().selected()->file_name(), "Zarn_FR.ini");
    }

    // Every page of the options dialog as Tools > Options shows it.
    std::vector<std::string> OptionsMisfits()
    {
        std::vector<std::string> found;
        InOptions([&](TFrmOptions& options) {
            EXPECT_EQ(options.size(), QSize(570, 433));
            const TAlbarixData& data = options.Data();
            const std::vector<TKivo_Node*> nodes
                = { data.FTPServers(), data.PublishOption(), data.ImportOption(), data.ImagePanel(),
                      data.WindowsEditorOption(), data.LangOption() };
            TKivoWAPanel* panel = options.Panel();
            for (TKivo_Node* node : nodes) {
                options.Tree()->setCurrentIndex(options.Tree()->Get(node));
                QApplication::processEvents();
                const std::string where = node->Name() + ": ";
                if (panel->Frame() == nullptr || panel->Frame()->isHidden()) {
                    found.push_back(where + "no page shown");
                    continue;
                }
                for (const std::string& misfit : MisfitsOnEveryPage(*panel->Frame(), *panel, true))
                    found.push_back(where + misfit);
                if (!options.rect().contains(
                        QRect(panel->mapTo(&options, QPoint(0, 0)), panel->size())))
                    found.push_back(where + "the page reaches out of the dialog");
            }
            // The dialog's own controls fit the dialog.
            for (const std::string& misfit : Misfits(*options.Tree(), options, true))
                found.push_back("tree: " + misfit);
            for (QPushButton* button : options.findChildren<QPushButton*>())
                if (button->parentWidget() == &options)
                    for (const std::string& misfit : Misfits(*button, options, true))
                        found.push_back("dialog: " + misfit);
        });
        return found;
    }

    // A project with every kind of node that has a frame in the Parameters panel: targets of
    // the three kinds, a photo album with a picture, a photo story, an image wall, a 3D wall, a
    // video album and a media channel holding a video.
    std::string WriteProject()
    {
        const std::string folder = uitest::TestFolder();
        uitest::WriteJpeg(folder + "/a.jpg", 64, 48, TColor32(0xFF3060C0));
        const std::string picture
            = "<Children><PhotoAlbum><Name Value=\"a.jpg\"/><FileName Value=\"" + folder
            + "/a.jpg\"/></PhotoAlbum></Children>";
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<TKivo_Project><Name Value=\"Trip\"/><Root><Name Value=\"Root\"/>"
                                 "<Children>"
                                 "<Server><Name Value=\"ftp\"/><ServerType Value=\"0\"/>"
                                 "<Host Value=\"ftp.example.org\"/><Children>"
                                 "<Album><Name Value=\"holiday\"/><FolderName Value=\"holiday\"/>"
            + picture
            + "</Album>"
              "<Slide><Name Value=\"story\"/><FolderName Value=\"story\"/></Slide>"
              "<ImageWall><Name Value=\"wall\"/><FolderName Value=\"wall\"/></ImageWall>"
              "<Piclens><Name Value=\"feed\"/><FolderName Value=\"feed\"/></Piclens>"
              "<VideoAlbum><Name Value=\"clip\"/></VideoAlbum>"
              "<MediaChannel><Name Value=\"channel\"/><FolderName Value=\"channel\"/><Children>"
              "<VideoAlbum><Name Value=\"inchannel\"/></VideoAlbum></Children></MediaChannel>"
              "</Children></Server>"
              "<Server><Name Value=\"hosting\"/><ServerType Value=\"1\"/></Server>"
              "<Server><Name Value=\"local\"/><ServerType Value=\"-1\"/></Server>"
              "</Children></Root></TKivo_Project>\n";
        const std::string path = folder + "/trip.zarn";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TKivo_Node* NodeNamed(const std::string& name) const
    {
        TKivo_Project* project = windows_->Main().CurrentProject();
        for (int i = 0; project != nullptr; ++i) {
            TKivo_Node* node = project->Root()->Getn(i);
            if (node == nullptr)
                break;
            if (node->Name() == name)
                return node;
        }
        return nullptr;
    }

    // Every frame of the Parameters panel, each shown for its node as a click in the tree
    // shows it, at the panel's own width; what does not fit.
    std::vector<std::string> ParametersMisfits()
    {
        TFrmMain& main = windows_->Main();
        std::vector<std::string> found;
        auto* scroll = main.findChild<QScrollArea*>(QStringLiteral("sb_Parameters"));
        EXPECT_NE(scroll, nullptr);
        if (scroll == nullptr)
            return found;
        for (const char* name : { "ftp", "hosting", "local", "holiday", "a.jpg", "story", "wall",
                 "feed", "clip", "inchannel" }) {
            TKivo_Node* node = NodeNamed(name);
            EXPECT_NE(node, nullptr) << name;
            if (node == nullptr || !main.SelectTreeNode(node))
                continue;
            QApplication::processEvents();
            const std::string where = std::string(name) + ": ";
            TKivoWAPanel* panel = main.ParameterPanel();
            if (panel == nullptr || panel->Frame() == nullptr || panel->Frame()->isHidden()
                || panel->Frame()->Node() != node) {
                found.push_back(where + "no frame shown");
                continue;
            }
            for (const std::string& misfit :
                MisfitsOnEveryPage(*panel->Frame(), *scroll->viewport(), false))
                found.push_back(where + misfit);
            if (scroll->horizontalScrollBar()->isVisible())
                found.push_back(where + "the panel scrolls sideways");
        }
        return found;
    }

    std::unique_ptr<forms::ApplicationForms> windows_;
    fs::path savedCwd_;
};

} // namespace

// Each page of Tools > Options at the dialog's own size, in English and after French was chosen
// on its language page.
TEST_F(WindowsFit, EveryOptionsPageFitsTheDialogInEnglishAndFrench)
{
    Start();
    EXPECT_EQ(OptionsMisfits(), std::vector<std::string> {});
    ChooseFrench();
    EXPECT_EQ(OptionsMisfits(), std::vector<std::string> {});
}

// Every frame of the Parameters panel at the dock's default width: in English, after French was
// chosen in the options, and in a program that starts in French.
TEST_F(WindowsFit, EveryParametersFrameFitsTheDockInEnglishAndFrench)
{
    const std::string project = WriteProject();
    {
        SCOPED_TRACE("English, then French chosen");
        Start({ project });
        ASSERT_NE(windows_->Main().CurrentProject(), nullptr);
        EXPECT_EQ(ParametersMisfits(), std::vector<std::string> {});
        ChooseFrench();
        EXPECT_EQ(ParametersMisfits(), std::vector<std::string> {});
    }
    windows_.reset();
    {
        SCOPED_TRACE("started in French");
        platform::Registry user(platform::RegRoot::HKCU);
        ASSERT_TRUE(user.OpenKey("Software\\Corvantis\\Albarix", true));
        ASSERT_TRUE(user.WriteString("locale_file", "Zarn_FR.ini"));
        Start({ project });
        ASSERT_NE(windows_->Main().CurrentProject(), nullptr);
        EXPECT_EQ(ParametersMisfits(), std::vector<std::string> {});
    }
}
