/*
 * Binds the window flags and the publish window's rectangle to named fields, using two tables of
 * member pointers in place of a lambda pair written out for each value. The settings store then
 * reaches the values through those fields, while other code uses the getters and setters of the
 * class. Clone makes a node with its own bindings and fills it through Assign.
 */
#include "U_KivoZarn_WindowsEditorOption.h"

#include "U_Kivo_Album.h"

TKivoZarn_WindowsEditorOption::TKivoZarn_WindowsEditorOption()
{
    // Each entry ties a stored name to a member: for "BigIcons" the getter returns this->FBigIcons
    // and the setter writes it. A new flag needs an entry here and a line in Assign.
    const struct {
        const char* name;
        bool TKivoZarn_WindowsEditorOption::*flag;
    } flags[] = {
        { "ExportWindow", &TKivoZarn_WindowsEditorOption::FExportWindow },
        { "InfologWindow", &TKivoZarn_WindowsEditorOption::FInfologWindow },
        { "ParametersWindow", &TKivoZarn_WindowsEditorOption::FParametersWindow },
        { "ProjectWindow", &TKivoZarn_WindowsEditorOption::FProjectWindow },
        { "BigIcons", &TKivoZarn_WindowsEditorOption::FBigIcons },
        { "VeryBigIcons", &TKivoZarn_WindowsEditorOption::FVeryBigIcons },
    };
    for (const auto& f : flags) {
        // Captured by value because the accessors outlive this constructor, whereas the table and
        // the loop reference end with it.
        auto member = f.flag;
        AddFieldb(
            f.name, [this, member] { return this->*member; },
            [this, member](const bool& v) { this->*member = v; });
    }
    const struct {
        const char* name;
        std::int32_t TKivoZarn_WindowsEditorOption::*value;
    } rectangle[] = {
        { "InfologWindowHeight", &TKivoZarn_WindowsEditorOption::FInfologWindowHeight },
        { "InfologWindowWidth", &TKivoZarn_WindowsEditorOption::FInfologWindowWidth },
        { "InfologWindowX", &TKivoZarn_WindowsEditorOption::FInfologWindowX },
        { "InfologWindowY", &TKivoZarn_WindowsEditorOption::FInfologWindowY },
    };
    for (const auto& r : rectangle) {
        // Copied for the same reason as the flag pointers above.
        auto member = r.value;
        AddFieldi(
            r.name, [this, member] { return this->*member; },
            [this, member](const std::int32_t& v) { this->*member = v; });
    }
}

void TKivoZarn_WindowsEditorOption::InitInfo()
{
    MakeNodeInfo("WindowsEditorOption", AlbumNodeIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivoZarn_WindowsEditorOption::Clone() const
{
    auto node = New<TKivoZarn_WindowsEditorOption>();
    node->Assign(*this);
    return node;
}

void TKivoZarn_WindowsEditorOption::Assign(const TKivoZarn_WindowsEditorOption& source)
{
    // Copies the node part and the children; the tables in the constructor play no part here, so
    // each value is listed by hand.
    TOptionListNode::Assign(source);
    FExportWindow = source.FExportWindow;
    FInfologWindow = source.FInfologWindow;
    FParametersWindow = source.FParametersWindow;
    FProjectWindow = source.FProjectWindow;
    FBigIcons = source.FBigIcons;
    FVeryBigIcons = source.FVeryBigIcons;
    FInfologWindowHeight = source.FInfologWindowHeight;
    FInfologWindowWidth = source.FInfologWindowWidth;
    FInfologWindowX = source.FInfologWindowX;
    FInfologWindowY = source.FInfologWindowY;
}
