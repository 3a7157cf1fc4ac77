#include "U_AlbarixData.h"

#include "Registry.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_KivoZarn_LangOption.h"
#include "U_KivoZarn_Options.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_Album_Reg.h"
#include "U_Kivo_Project.h"

namespace {

constexpr const char* kProgramKey = "Software\\Corvantis\\Albarix";
constexpr const char* kDataKey = "Software\\Corvantis\\Albarix\\AlbarixData";

std::unique_ptr<TAlbarixData> gAlbarixData; // main thread; made and freed at start-up and end

// Sets `ref` to `node` when it is a T. True when it was one.
template <class T> bool Match(TKivo_Node* node, T*& ref)
{
    if (auto* typed = dynamic_cast<T*>(node)) {
        ref = typed;
        return true;
    }
    return false;
}

std::unique_ptr<TKivo_Project> NewOptionProject(TKivoZarn_Options*& clipRef)
{
    auto project = New<TKivo_Project>();
    project->SetName("AlbarixData");
    std::unique_ptr<TKivo_Clip> clip = New<TKivoZarn_Options>();
    clipRef = static_cast<TKivoZarn_Options*>(clip.get());
    project->AddClip(clip);
    return project;
}

template <class T> T* Append(TKivoZarn_Options& clip, const char* name)
{
    std::unique_ptr<TKivo_Node> node = New<T>();
    T* typed = static_cast<T*>(node.get());
    node->SetName(name);
    clip.Add(node);
    return typed;
}

} // namespace

TAlbarixData::TAlbarixData()
{
    FData = NewOptionProject(FOptions);
    AddMissingOptions();
    SetDefaults();
}

TAlbarixData::~TAlbarixData() = default;

void TAlbarixData::SetDefaults()
{
    FInterpolation = SCALER_TESK_LANCZOS;
}

void TAlbarixData::FindReferences()
{
    // A child is of one class only, so the order of the tests does not matter; the last child
    // of a class wins.
    for (int i = 0; i < FOptions->GetChildCount(); ++i) {
        TKivo_Node* child = FOptions->GetChild(i);
        Match(child, FFTPServers) || Match(child, FPublishOption) || Match(child, FImportOption)
            || Match(child, FImagePanel) || Match(child, FWindowsEditorOption)
            || Match(child, FLangOption);
    }
}

void TAlbarixData::AddMissingOptions()
{
    if (FFTPServers == nullptr)
        FFTPServers = Append<TKivoZarn_FTPServers>(*FOptions, "FTP servers");
    if (FPublishOption == nullptr)
        FPublishOption = Append<TKivoZarn_PublishOption>(*FOptions, "Publish option");
    if (FImportOption == nullptr)
        FImportOption = Append<TKivoZarn_ImportOption>(*FOptions, "Import option");
    if (FImagePanel == nullptr)
        FImagePanel = Append<TKivoZarn_ImagePanel>(*FOptions, "Image panel");
    if (FWindowsEditorOption == nullptr)
        FWindowsEditorOption = Append<TKivoZarn_WindowsEditorOption>(*FOptions, "Main window");
    if (FLangOption == nullptr)
        FLangOption = Append<TKivoZarn_LangOption>(*FOptions, "Language");
}

void TAlbarixData::ClearReferences()
{
    FOptions = nullptr;
    FFTPServers = nullptr;
    FPublishOption = nullptr;
    FImportOption = nullptr;
    FImagePanel = nullptr;
    FWindowsEditorOption = nullptr;
    FLangOption = nullptr;
}

void TAlbarixData::Assign(const TAlbarixData& source)
{
    FData->Assign(*source.FData);
    // Every old node is gone: a class the source lacks gets a fresh node rather than a
    // reference into the freed tree.
    ClearReferences();
    FOptions = static_cast<TKivoZarn_Options*>(FData->Clip(0));
    FindReferences();
    AddMissingOptions();
}

bool TAlbarixData::LoadReg()
{
    FData.reset();
    ClearReferences();
    FData = NewOptionProject(FOptions);
    LoadTreeReg(FOptions, platform::RegRoot::HKCU, kDataKey);
    FindReferences();
    AddMissingOptions();

    platform::Registry reg(platform::RegRoot::HKCU);
    if (reg.OpenKeyReadOnly(kDataKey)) {
        try {
            if (const auto name = reg.ReadString("Interpolation"))
                if (const auto scaler = scalerlib::ScalerFromMemberName(*name))
                    FInterpolation = *scaler;
        } catch (const platform::RegistryError&) {
            // not a text: Interpolation keeps its value
        }
    }
    return true;
}

bool TAlbarixData::SaveReg()
{
    // The tree and Interpolation go into one save: the old key is deleted first, so a failure
    // between the two must not reach the file.
    return optionstore::SaveInOneBatch(platform::RegRoot::HKCU, [this] {
        optionstore::WriteTree(*FData, platform::RegRoot::HKCU, kProgramKey);
        platform::Registry reg(platform::RegRoot::HKCU);
        if (!reg.OpenKey(kDataKey, true)
            || !reg.WriteString("Interpolation", scalerlib::ScalerMemberName(FInterpolation)))
            throw platform::RegistryError("cannot write the scaler of the options");
    });
}

TAlbarixData* AlbarixData()
{
    return gAlbarixData.get();
}

void AlbarixDataInit()
{
    gAlbarixData = std::make_unique<TAlbarixData>();
}

void AlbarixDataDone()
{
    gAlbarixData.reset();
}
