// The program-wide options: a small node tree held in a private project that no user opens,
// and the scaler with which publication resizes pictures. One process-wide instance exists
// from start-up to the end; the main window loads it from the settings store once and saves it
// when it closes.
#pragma once

#include <memory>

#include "U_TeskScaler.h"

class TKivo_Project;
class TKivoZarn_FTPServers;
class TKivoZarn_ImagePanel;
class TKivoZarn_Options;
class TKivoZarn_WindowsEditorOption;
class TKivoZarn_LangOption;
class TKivoZarn_ImportOption;
class TKivoZarn_PublishOption;

class TAlbarixData {
public:
    // The project "AlbarixData" with the clip "Options" and its six option nodes, defaults set.
    TAlbarixData();
    ~TAlbarixData();
    TAlbarixData(const TAlbarixData&) = delete;
    TAlbarixData& operator=(const TAlbarixData&) = delete;

    // Interpolation := SCALER_TESK_LANCZOS; nothing else.
    void SetDefaults();
    // Makes the tree a copy of the source's (every node freed and re-made: nothing may keep a
    // pointer into the old tree); an option class the source lacks is made afresh.
    // Interpolation is not copied.
    void Assign(const TAlbarixData& source);
    // Replaces the tree and Interpolation by what the settings store holds; option nodes it
    // lacks are made with their defaults. Always true.
    bool LoadReg();
    // Writes the tree and Interpolation in one save of the settings store: false, and the
    // stored options as they were, when it cannot be written.
    bool SaveReg();

    TKivo_Project* Data() const { return FData.get(); }
    TKivoZarn_FTPServers* FTPServers() const { return FFTPServers; }
    TKivoZarn_ImagePanel* ImagePanel() const { return FImagePanel; }
    TKivoZarn_Options* Options() const { return FOptions; }
    TKivoZarn_WindowsEditorOption* WindowsEditorOption() const { return FWindowsEditorOption; }
    TKivoZarn_LangOption* LangOption() const { return FLangOption; }
    TKivoZarn_ImportOption* ImportOption() const { return FImportOption; }
    TKivoZarn_PublishOption* PublishOption() const { return FPublishOption; }

    // The scaler of the pictures publication resizes. Read by the run's threads; nothing
    // changes it while a publication runs.
    EScaler Interpolation() const { return FInterpolation; }
    void SetInterpolation(EScaler value) { FInterpolation = value; }

private:
    // Points every option reference at the last child of its class below the clip; a class
    // without a child keeps its reference.
    void FindReferences();
    // Appends an option node with its defaults and its usual name for each class that has no
    // reference, in the order of a fresh tree.
    void AddMissingOptions();
    void ClearReferences();

    std::unique_ptr<TKivo_Project> FData;
    TKivoZarn_FTPServers* FFTPServers = nullptr;
    TKivoZarn_ImagePanel* FImagePanel = nullptr;
    TKivoZarn_Options* FOptions = nullptr;
    TKivoZarn_WindowsEditorOption* FWindowsEditorOption = nullptr;
    TKivoZarn_LangOption* FLangOption = nullptr;
    TKivoZarn_ImportOption* FImportOption = nullptr;
    TKivoZarn_PublishOption* FPublishOption = nullptr;
    EScaler FInterpolation = SCALER_TESK_LANCZOS;
};

// The application option data: made by the start-up step AlbarixDataInit (before any window)
// and freed by AlbarixDataDone; nil outside them.
TAlbarixData* AlbarixData();
void AlbarixDataInit();
void AlbarixDataDone();
