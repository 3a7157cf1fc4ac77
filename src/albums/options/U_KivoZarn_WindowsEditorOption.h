// The main-window option: which dock panels show, the toolbar icon size and where the publish
// window stands.
#pragma once

#include <cstdint>

#include "KivoZarnChildList.h"

// Holds ten values that live in plain members and are reached in two ways: by the typed getters
// and setters below, and by the named fields the constructor registers for the settings store.
// Both work on the same members, so a change made one way shows at once in the other.
class TKivoZarn_WindowsEditorOption : public options::TOptionListNode {
public:
    // Used for the icon lookup in InitInfo; the settings store identifies the class by GetNodeType
    // instead.
    static constexpr const char* kClassName = "TKivoZarn_WindowsEditorOption";
    const char* ClassName() const override { return kClassName; }

    TKivoZarn_WindowsEditorOption();
    void InitInfo() override;
    // Written as the key's "Type" value and compared, letter case included, in CreateOptionNode.
    // Changing it in one place only makes the reader skip the stored node.
    std::string GetNodeType() const override { return "WindowsEditorOption"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Any node (nothing puts children here).
    bool Accept(const TKivo_Node* node) const override { return node != nullptr; }

    // The node part, the child list (clones), the six flags, then the rectangle.
    void Assign(const TKivoZarn_WindowsEditorOption& source);

    bool GetExportWindow() const { return FExportWindow; }
    // Loading does not pass through this or the other setters, since the registered fields write
    // the members directly; logic added to a setter would not run for stored values.
    void SetExportWindow(bool value) { FExportWindow = value; }
    bool GetInfologWindow() const { return FInfologWindow; }
    void SetInfologWindow(bool value) { FInfologWindow = value; }
    bool GetParametersWindow() const { return FParametersWindow; }
    void SetParametersWindow(bool value) { FParametersWindow = value; }
    bool GetProjectWindow() const { return FProjectWindow; }
    void SetProjectWindow(bool value) { FProjectWindow = value; }
    // The two icon flags are independent here: setting one leaves the other as it was.
    bool GetBigIcons() const { return FBigIcons; }
    void SetBigIcons(bool value) { FBigIcons = value; }
    bool GetVeryBigIcons() const { return FVeryBigIcons; }
    void SetVeryBigIcons(bool value) { FVeryBigIcons = value; }
    // The publish window's rectangle; a negative value is not set.
    std::int32_t GetInfologWindowHeight() const { return FInfologWindowHeight; }
    void SetInfologWindowHeight(std::int32_t value) { FInfologWindowHeight = value; }
    std::int32_t GetInfologWindowWidth() const { return FInfologWindowWidth; }
    void SetInfologWindowWidth(std::int32_t value) { FInfologWindowWidth = value; }
    std::int32_t GetInfologWindowX() const { return FInfologWindowX; }
    void SetInfologWindowX(std::int32_t value) { FInfologWindowX = value; }
    std::int32_t GetInfologWindowY() const { return FInfologWindowY; }
    void SetInfologWindowY(std::int32_t value) { FInfologWindowY = value; }

private:
    bool FExportWindow = true;
    bool FInfologWindow = true;
    bool FParametersWindow = true;
    bool FProjectWindow = true;
    bool FBigIcons = false;
    bool FVeryBigIcons = false;
    // With only a stored X of 200, for example, loading gives X = 200 and leaves the other three
    // at -1, so test each value by itself.
    std::int32_t FInfologWindowX = -1;
    std::int32_t FInfologWindowY = -1;
    std::int32_t FInfologWindowWidth = -1;
    std::int32_t FInfologWindowHeight = -1;
};
