/*
 * Builds the project, views and picture files that the picture command tests work on. The
 * constructor fills the engine with one target and two albums, then SetUp shows that project in
 * the views and wires the command callbacks to fixture members. Tests write JPEGs into their own
 * folder and pick tree nodes before giving a command.
 */
#include "PictureCommandsSupport.h"

#include <cstdlib>
#include <map>
#include <random>
#include <sys/wait.h>

#include "File.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"

namespace picturetest {

int Run(const std::string& command)
{
    const int status = std::system(command.c_str());
    // A child ended by a signal, or none started at all, gives -1, so a caller expecting 0 still
    // fails.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteJpeg(const std::string& path, int size)
{
    // Made once per size by our own encoder, then copied: tests add many pictures.
    static std::map<int, std::string> made;
    std::string& bytes = made[size];
    if (bytes.empty()) {
        TBitmap32 bitmap;
        bitmap.SetSize(size, size);
        // Seeding with the size gives the same pixels on each run.
        std::mt19937 noise(static_cast<unsigned>(size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                bitmap.SetPixel(x, y, 0xFF000000u | (noise() & 0xFFFFFFu));
        TTeskGDIPLoader loader;
        // A failed ASSERT leaves only this function: Jpeg still returns its path, though the test
        // is marked failed.
        ASSERT_EQ(loader.SaveToStream(bitmap, nullptr, bytes), LOAD_SUCCESS);
    }
    ASSERT_TRUE(platform::ReplaceFile(path, bytes, platform::kReplaceUserFile));
}

PictureFixture::PictureFixture()
{
    project = engine.AddProject();
    engine.BindProject(project);
    std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
    // Taken while the unique_ptr still holds the node, because AddClip is handed that pointer
    // itself.
    target = static_cast<TKivo_Server*>(clip.get());
    target->SetName("Target");
    project->AddClip(clip);
    album1 = treetest::Put<TKivo_Album>(target, "Album 1");
    p1 = treetest::Put<TKivo_PhotoAlbum>(album1, "p1");
    album2 = treetest::Put<TKivo_Album>(target, "Album 2");
    q1 = treetest::Put<TKivo_PhotoAlbum>(album2, "q1");
}

void PictureFixture::SetUp()
{
    tree.resize(300, 400);
    panel.resize(400, 300);
    views.Attach();
    views.SetCurrentProject(project);
    views.FlushCommands();
    commands.SetProgress(&progress);
    // Runs handle no events by default; a test puts its own function here to act between files.
    commands.ProcessMessages = [] {};
    commands.SetStatusText = [this](const std::string& text) { status = text; };
    commands.EnableWindow = [this](bool on) { enabled = on; };
    commands.SubtitleFromFileName = [] { return false; };
}

std::string PictureFixture::Folder(const std::string& name) const
{
    std::filesystem::create_directories(Path(name));
    return Path(name);
}

std::string PictureFixture::Jpeg(const std::string& name, int size) const
{
    const std::string path = Path(name);
    WriteJpeg(path, size);
    return path;
}

void PictureFixture::SelectOnly(std::initializer_list<TKivo_Node*> nodes)
{
    // Drops what earlier steps selected; an empty list therefore leaves nothing selected.
    tree.clearSelection();
    for (TKivo_Node* node : nodes)
        tree.SetEntrySelected(tree.Get(node), true);
}

} // namespace picturetest
