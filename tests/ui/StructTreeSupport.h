// A small album project in a managed engine, for the tree and binding tests:
//
//   Target (publish target)
//    Group (the target's content)
//     Menu A
//       Menu B
//       Album 1: p1 p2 p3
//     Album 2: q1 q2
//
// The album and target types are registered as the main window registers them; the registry
// is put back to the engine's own types afterwards.
#pragma once

#include <memory>
#include <string>

#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_AlbumMenu.h"
#include "U_Kivo_Album_Reg.h"
#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_ManagedEngine.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Server.h"

namespace treetest {

class AlbumRegistry {
public:
    AlbumRegistry()
    {
        KivoNodeInfosInit();
        RegisterBaseNodeTypes();
        RegisterAlbumNodeTypes();
    }
    ~AlbumRegistry()
    {
        KivoNodeInfosInit();
        RegisterBaseNodeTypes();
    }
};

template <class T> T* Put(TKivo_Node* parent, const std::string& name)
{
    std::unique_ptr<TKivo_Node> node = New<T>();
    T* raw = static_cast<T*>(node.get());
    raw->SetName(name);
    if (!parent->Add(node))
        return nullptr;
    return raw;
}

struct SampleProject {
    AlbumRegistry registry;
    TKivo_ManagedEngine engine;
    TKivo_Project* project = nullptr;
    TKivo_Server* target = nullptr;
    TKivo_Group* group = nullptr;
    TKivo_AlbumMenu* menuA = nullptr;
    TKivo_AlbumMenu* menuB = nullptr;
    TKivo_Album* album1 = nullptr;
    TKivo_Album* album2 = nullptr;
    TKivo_PhotoAlbum* p[3] {};
    TKivo_PhotoAlbum* q[2] {};

    SampleProject()
    {
        project = engine.AddProject();
        engine.BindProject(project);
        std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
        target = static_cast<TKivo_Server*>(clip.get());
        target->SetName("Target");
        project->AddClip(clip);
        group = target->Group();
        menuA = Put<TKivo_AlbumMenu>(target, "Menu A");
        menuB = Put<TKivo_AlbumMenu>(menuA, "Menu B");
        album1 = Put<TKivo_Album>(menuA, "Album 1");
        for (int i = 0; i < 3; ++i)
            p[i] = Put<TKivo_PhotoAlbum>(album1, "p" + std::to_string(i + 1));
        album2 = Put<TKivo_Album>(target, "Album 2");
        for (int i = 0; i < 2; ++i)
            q[i] = Put<TKivo_PhotoAlbum>(album2, "q" + std::to_string(i + 1));
    }
};

} // namespace treetest
