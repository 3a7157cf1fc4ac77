// project new OUT: writes the file of a new, empty project.
// project roundtrip IN OUT: opens a project file as the program does and saves it again.
// project albums OUT ALBUMS PICTURES FILE: writes a project of one publish target holding
// ALBUMS photo albums of PICTURES pictures each, every picture naming FILE (a large project
// made quickly).
// Projects may hold the engine's own node types, the sample types of the tests and the album
// kinds with their targets. A file that does not open gives one line on standard error, exit
// code 1 and no output file; items of a file that this version cannot keep are left out of the
// output, with one warning line on standard error naming them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../KivoEngineBase/KivoProjectNodes.h"
#include "../KivoEngineBase/KivoSampleNodes.h"
#include "AlbumKindTypes.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_ManagedEngine.h"
#include "U_Kivo_Server.h"
#include "harness.h"

namespace {

int Fail(const std::string& message)
{
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "albarix-harness project: %s\n", line.c_str());
    return 1;
}

int Save(TKivo& kivo, const std::string& path)
{
    platform::FileResult saved;
    if (!kivo.Save(path, &saved))
        return Fail(saved.message);
    return 0;
}

int WriteAlbums(
    TKivo& kivo, const std::string& path, int albums, int pictures, const std::string& file)
{
    TKivo_Project* project = kivo.AddProject();
    kivo.BindProject(project);
    project->SetName("Albums");
    std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
    TKivo_Clip* target = clip.get();
    target->SetName("Target");
    project->AddClip(clip);
    for (int a = 0; a < albums; ++a) {
        std::unique_ptr<TKivo_Node> album = New<TKivo_Album>();
        album->SetName("album" + std::to_string(a + 1));
        for (int p = 0; p < pictures; ++p) {
            std::unique_ptr<TKivo_Node> picture = New<TKivo_PhotoAlbum>();
            picture->SetName("p" + std::to_string(p + 1));
            static_cast<TKivo_PhotoAlbum*>(picture.get())->SetFileName(file);
            album->Add(picture);
        }
        target->Add(album);
    }
    return Save(kivo, path);
}

} // namespace

int HarnessProject(int argc, char** argv)
{
    const bool isNew = argc == 2 && std::strcmp(argv[0], "new") == 0;
    const bool isRoundtrip = argc == 3 && std::strcmp(argv[0], "roundtrip") == 0;
    const bool isAlbums = argc == 5 && std::strcmp(argv[0], "albums") == 0;
    if (!isNew && !isRoundtrip && !isAlbums) {
        std::fprintf(stderr,
            "usage: albarix-harness project new OUT | roundtrip IN OUT"
            " | albums OUT ALBUMS PICTURES FILE\n");
        return 2;
    }
    // The program's own kinds first: a file without a properties node gets the program's, as
    // the program would write it, not one of the tests' own types.
    if (FindNodeInfo("Album") == nullptr)
        publishing::RegisterAlbumKinds();
    RegisterSampleNodeTypes();
    RegisterProjectTestTypes();
    TKivo_ManagedEngine kivo;
    if (isAlbums)
        return WriteAlbums(kivo, argv[1], std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (isNew) {
        kivo.BindProject(kivo.AddProject());
        return Save(kivo, argv[1]);
    }
    TXMLParserInfo info;
    platform::FileResult loaded;
    TKivo_Project* project = kivo.Load(argv[1], info, &loaded);
    if (project == nullptr)
        return Fail(loaded.message);
    std::printf("%d clips\n", project->Count());
    // Nobody can be asked whether to write without them: the warning names them.
    if (!project->SkippedItems().empty()) {
        std::string items = project->SkippedItemsText();
        items.pop_back();
        for (size_t at = items.find('\n'); at != std::string::npos; at = items.find('\n', at))
            items.replace(at, 1, "; ");
        std::fprintf(stderr,
            "albarix-harness project: warning: items this version cannot keep are left out: %s\n",
            items.c_str());
    }
    return Save(kivo, argv[2]);
}
