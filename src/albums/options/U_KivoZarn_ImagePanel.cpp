/*
 * Publishes the border widths and colours as named node fields, the form in which the
 * settings-store writer and reader walk a node's values. Clone builds a fresh node, whose
 * constructor binds fields to that node, and then lets Assign bring the values over.
 */
#include "U_KivoZarn_ImagePanel.h"

#include "KivoSystemColors.h"
#include "U_Kivo_Album.h"

// Each pair of lambdas captures this, so the fields work on this one object. The field names
// double as value names in the store: after a rename the old stored value is no longer read, and
// the default stays.
TKivoZarn_ImagePanel::TKivoZarn_ImagePanel()
    : FDefaultBorderColor(ColorToColor4b(syscolors::kBtnFace))
    , FFocusedBorderColor(ColorToColor4b(syscolors::kActiveCaption))
    , FSelectedBorderColor(ColorToColor4b(syscolors::kActiveCaption))
{
    AddFieldd(
        "DefaultBorderWidth", [this] { return GetDefaultBorderWidth(); },
        [this](const double& v) { SetDefaultBorderWidth(v); });
    AddFieldc4b(
        "DefaultBorderColor", [this] { return GetDefaultBorderColor(); },
        [this](const TColor4b& v) { SetDefaultBorderColor(v); });
    AddFieldd(
        "FocusedBorderWidth", [this] { return GetFocusedBorderWidth(); },
        [this](const double& v) { SetFocusedBorderWidth(v); });
    AddFieldc4b(
        "FocusedBorderColor", [this] { return GetFocusedBorderColor(); },
        [this](const TColor4b& v) { SetFocusedBorderColor(v); });
    AddFieldd(
        "SelectedBorderWidth", [this] { return GetSelectedBorderWidth(); },
        [this](const double& v) { SetSelectedBorderWidth(v); });
    AddFieldc4b(
        "SelectedBorderColor", [this] { return GetSelectedBorderColor(); },
        [this](const TColor4b& v) { SetSelectedBorderColor(v); });
}

void TKivoZarn_ImagePanel::InitInfo()
{
    MakeNodeInfo("AudioImagePanel", AlbumNodeIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivoZarn_ImagePanel::Clone() const
{
    auto node = New<TKivoZarn_ImagePanel>();
    node->Assign(*this);
    return node;
}

void TKivoZarn_ImagePanel::Assign(const TKivoZarn_ImagePanel& source)
{
    // The base call brings the node part and the children. A value added to the class needs its
    // own line below, or clones silently fall back to its default.
    TOptionListNode::Assign(source);
    FDefaultBorderWidth = source.FDefaultBorderWidth;
    FDefaultBorderColor = source.FDefaultBorderColor;
    FFocusedBorderWidth = source.FFocusedBorderWidth;
    FFocusedBorderColor = source.FFocusedBorderColor;
    FSelectedBorderWidth = source.FSelectedBorderWidth;
    FSelectedBorderColor = source.FSelectedBorderColor;
}
