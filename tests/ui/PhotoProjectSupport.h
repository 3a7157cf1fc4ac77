// A project of the program's engine as a user makes one: a publish target holding a photo album
// on the program's default template, with small JPEG pictures written by the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "File.h"
#include "U_AlbarixEngine.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_Server.h"

namespace uitest {

// A JPEG of one colour at `path`.
inline void WriteJpeg(const std::string& path, int width, int height, TColor32 colour)
{
    TBitmap32 bitmap;
    bitmap.SetSize(width, height);
    bitmap.Clear(colour);
    std::string jpeg;
    ASSERT_EQ(TTeskGDIPLoader().SaveToJpgStream(bitmap, nullptr, jpeg, 90, -1), LOAD_SUCCESS);
    ASSERT_TRUE(platform::ReplaceFile(path, jpeg)) << path;
}

// A new project bound in the engine, with its properties.
inline TKivo_Project* AddBoundProject(TKivo_AlbarixEngine& engine)
{
    TKivo_Project* project = engine.AddProject();
    project->SetProperties(New<TKivo_AlbarixProjectProperties>());
    engine.BindProject(project);
    return project;
}

// A new publish target of the project (a local folder in the user's documents unless the
// hosting service is configured).
inline TKivo_Server* AddTarget(TKivo_Project& project)
{
    auto target = New<TKivo_Server>();
    TKivo_Server* raw = target.get();
    std::unique_ptr<TKivo_Clip> clip = std::move(target);
    EXPECT_TRUE(project.AddClip(clip));
    return raw;
}

// A photo album named `name` (also its folder) in the target, on the default template, with
// one picture per file name, each written into `pictureFolder` in a colour of its own.
inline TKivo_Album* AddPhotoAlbum(TKivo_Server& target, const std::string& name,
    const std::string& pictureFolder, const std::vector<std::string>& files)
{
    auto album = New<TKivo_Album>();
    album->SetName(name);
    album->SetFolderName(name);
    album->SetTemplatePath(TKivo_BoxList::TemplateFolder() + "Default");
    TColor32 colour = 0xFF2060C0;
    for (const std::string& file : files) {
        const std::string path = pictureFolder + "/" + file;
        WriteJpeg(path, 120, 90, colour);
        colour += 0x00301010;
        auto picture = New<TKivo_PhotoAlbum>();
        picture->SetName(file);
        picture->SetFileName(path);
        std::unique_ptr<TKivo_Node> node = std::move(picture);
        EXPECT_TRUE(album->Add(node));
    }
    TKivo_Album* raw = album.get();
    std::unique_ptr<TKivo_Node> node = std::move(album);
    EXPECT_TRUE(target.Add(node));
    return raw;
}

} // namespace uitest
