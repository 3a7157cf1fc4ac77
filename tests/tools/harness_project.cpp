// project new OUT: writes the file of a new, empty project.
// project roundtrip IN OUT: opens a project file as the program does and saves it again.
// Projects may hold the engine's own node types, the sample types of the tests and the album
// kinds with their targets. A file that
// does not open gives one line on standard error, exit code 1 and no output file.
#include <cstdio>
#include <cstring>
#include <string>

#include "../KivoEngineBase/KivoProjectNodes.h"
#include "../KivoEngineBase/KivoSampleNodes.h"
#include "AlbumKindTypes.h"
#include "U_Kivo_ManagedEngine.h"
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

} // namespace

int HarnessProject(int argc, char** argv)
{
    const bool isNew = argc == 2 && std::strcmp(argv[0], "new") == 0;
    const bool isRoundtrip = argc == 3 && std::strcmp(argv[0], "roundtrip") == 0;
    if (!isNew && !isRoundtrip) {
        std::fprintf(stderr, "usage: albarix-harness project new OUT | roundtrip IN OUT\n");
        return 2;
    }
    RegisterSampleNodeTypes();
    RegisterProjectTestTypes();
    if (FindNodeInfo("Album") == nullptr)
        publishing::RegisterAlbumKinds();
    TKivo_ManagedEngine kivo;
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
    return Save(kivo, argv[2]);
}
