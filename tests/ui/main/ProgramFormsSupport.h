// The program's windows as the program makes them (forms::ApplicationForms), started in the
// test's own folder, with a saved project of the kinds a user makes and the few steps a user
// takes with them: File > Open through the dialog, a node picked in the structure tree, a
// menu command given while its item is enabled.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AlbarixForms.h"
#include "F_Main.h"
#include "MainNodeViews.h"
#include "PhotoProjectSupport.h"
#include "U_AlbarixData.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_Project.h"
#include "UiTestSupport.h"

namespace uitest {

inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class ProgramForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(TestFolder());
    }
    void TearDown() override
    {
        forms_.reset();
        std::filesystem::current_path(savedCwd_);
        const TAlbarixData defaults;
        AlbarixData()->Assign(defaults);
    }

    // Makes the program's windows; `beforeShown` runs on the main window before it shows (and
    // so before its first activation).
    TFrmMain& Start(const std::function<void(TFrmMain&)>& beforeShown = nullptr)
    {
        forms_.reset();
        forms_ = std::make_unique<forms::ApplicationForms>(std::vector<std::string> {});
        TFrmMain& main = forms_->Main();
        if (beforeShown)
            beforeShown(main);
        main.show();
        EXPECT_TRUE(PumpUntil([&] { return main.Initialized(); }));
        return main;
    }
    TFrmMain& Main() const { return forms_->Main(); }

    // A saved project: one local-folder target holding the album "holiday" of the pictures
    // named (JPEGs of one colour each, written beside it), a photo story "story", an image wall
    // "wall" and a video album "clip".
    std::string WriteProject(const std::vector<std::pair<std::string, TColor32>>& pictures
        = { { "a.jpg", 0xFF3060C0 }, { "b.jpg", 0xFF3060C0 } })
    {
        const std::string folder = TestFolder();
        std::string items;
        for (const auto& [name, colour] : pictures) {
            WriteJpeg(folder + "/" + name, 64, 48, colour);
            items += "<PhotoAlbum><Name Value=\"" + name + "\"/><FileName Value=\"" + folder + "/"
                + name + "\"/></PhotoAlbum>";
        }
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<TKivo_Project><Name Value=\"Trip\"/><Root><Name Value=\"Root\"/>"
                                 "<Children><Server><Name Value=\"Target\"/><Children>"
                                 "<Album><Name Value=\"holiday\"/><FolderName Value=\"holiday\"/>"
                                 "<Children>"
            + items
            + "</Children></Album>"
              "<Slide><Name Value=\"story\"/><FolderName Value=\"story\"/></Slide>"
              "<ImageWall><Name Value=\"wall\"/><FolderName Value=\"wall\"/></ImageWall>"
              "<VideoAlbum><Name Value=\"clip\"/></VideoAlbum>"
              "</Children></Server></Children></Root></TKivo_Project>\n";
        const std::string path = folder + "/trip.zarn";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The first node of the current project with that name (preorder).
    TKivo_Node* NodeNamed(const std::string& name) const
    {
        TKivo_Project* project = Main().CurrentProject();
        for (int i = 0; project != nullptr; ++i) {
            TKivo_Node* node = project->Root()->Getn(i);
            if (node == nullptr)
                break;
            if (node->Name() == name)
                return node;
        }
        return nullptr;
    }

    // A menu command as the user gives it: its item is enabled by the command state of now.
    void Trigger(QAction* item)
    {
        Main().Views()->FlushCommands();
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        item->trigger();
    }

    void OpenThroughTheDialog(ScriptedPrompter& prompter, const std::string& path)
    {
        prompter.ExpectOpenFile(path);
        Trigger(Main().Actions().Open);
    }

    // The editor frame the Parameters panel shows; nil when none is shown.
    TKivoW_AttributeFrame* ShownFrame() const
    {
        TKivoWAPanel* panel = Main().ParameterPanel();
        return panel != nullptr && panel->isVisible() && panel->Frame() != nullptr
                && !panel->Frame()->isHidden()
            ? panel->Frame()
            : nullptr;
    }

    // Gives the window the keyboard focus on `widget`, as a click into it does.
    void GiveFocus(QWidget* widget)
    {
        Main().activateWindow();
        QApplication::setActiveWindow(&Main());
        widget->setFocus();
        EXPECT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == widget; }, 5000));
    }

    std::unique_ptr<forms::ApplicationForms> forms_;
    std::filesystem::path savedCwd_;
};

} // namespace uitest
