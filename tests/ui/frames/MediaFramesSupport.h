// A project bound in the program's engine (managed: each field edit is an undoable command,
// the modified flag kept in the project), with one clip whose group takes the test's nodes, and
// a parameter panel with the engine set. For the video, picture, thumbnail-size and
// album-menu frames.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "U_AlbarixEngine.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_Clip.h"
#include "U_Kivo_CommandManager.h"
#include "U_Kivo_Project.h"

namespace mediatest {

template <class T> T* Put(TKivo_Node* parent, const std::string& name)
{
    std::unique_ptr<TKivo_Node> node = New<T>();
    T* raw = static_cast<T*>(node.get());
    raw->SetName(name);
    return parent->Add(node) ? raw : nullptr;
}

class FrameProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        project = kivo.AddProject();
        if (dynamic_cast<TKivo_AlbarixProjectProperties*>(project->Properties()) == nullptr)
            project->SetProperties(New<TKivo_AlbarixProjectProperties>());
        kivo.BindProject(project);
        std::unique_ptr<TKivo_Clip> clip = New<TKivo_Clip>();
        ASSERT_TRUE(project->AddClip(clip));
        group = project->Clip(0)->Group();
        panel.resize(320, 480);
        panel.SetEngine(&kivo);
        panel.SetOnUpdateNode([this](QWidget*, TKivo_Node*, TKivo_Node*) { ++updates; });
    }

    // The project's history starts here and the project is unmodified.
    void ForgetHistory()
    {
        kivo.CommandManager()->Clear();
        kivo.SetModified(false);
    }
    int HistorySize() const { return kivo.CommandManager()->Size(); }

    TKivo_AlbarixEngine kivo;
    TKivo_Project* project = nullptr;
    TKivo_Node* group = nullptr;
    TKivoWAPanel panel;
    int updates = 0;
};

} // namespace mediatest
