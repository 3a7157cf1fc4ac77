// A small album project in the program's engine with the views the picture commands keep in
// step (a real structure tree and thumbnail panel), and JPEG files made for each test:
//
//   Target (publish target)
//     Album 1: p1
//     Album 2: q1
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "PictureCommands.h"
#include "StructTreeSupport.h"
#include "U_AlbarixEngine.h"
#include "U_Morb3_StructView.h"
#include "UiTestSupport.h"

namespace picturetest {

class RecordingProgress : public pictures::IAddProgress {
public:
    void Begin(int max) override
    {
        shown = true;
        if (max >= 0)
            maximum = max;
        position = 0;
    }
    int Maximum() const override { return maximum; }
    void Progress(int pos, int, int) override { position = pos; }
    bool Cancelled() const override { return cancelled; }
    void End() override
    {
        shown = false;
        ++ended;
    }

    bool shown = false;
    int maximum = 310;
    int position = -1;
    int ended = 0;
    bool cancelled = false;
};

// Runs a command line; its exit status.
int Run(const std::string& command);
// A JPEG of size x size pixels of noise (so its file is some kilobytes) at `path`.
void WriteJpeg(const std::string& path, int size);

class PictureFixture : public ::testing::Test {
protected:
    PictureFixture();
    void SetUp() override;

    std::string Path(const std::string& name) const { return uitest::TestFolder() + "/" + name; }
    std::string Folder(const std::string& name) const;
    std::string Jpeg(const std::string& name, int size = 8) const;
    // Exactly these nodes selected in the tree.
    void SelectOnly(std::initializer_list<TKivo_Node*> nodes);

    treetest::AlbumRegistry registry;
    TKivo_AlbarixEngine engine;
    TKivo_Project* project = nullptr;
    TKivo_Server* target = nullptr;
    TKivo_Album* album1 = nullptr;
    TKivo_Album* album2 = nullptr;
    TKivo_PhotoAlbum* p1 = nullptr;
    TKivo_PhotoAlbum* q1 = nullptr;
    T_Morb3_StructView tree;
    TKivoScrollPanel panel;
    binding::NodeViews views { engine, tree, panel };
    pictures::PictureCommands commands { engine, views, tree, panel };
    RecordingProgress progress;
    std::string status;
    bool enabled = true;
};

} // namespace picturetest
