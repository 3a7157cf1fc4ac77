/*
 * Puts together the editor for image walls from the parts of AlbumKindFrame, with its own handler
 * for the image size, since one spin box there sets two fields.
 */
#include "U_KivoWA_ImageWall.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "TKivoSpinEditf.h"
#include "U_Kivo.h"
#include "U_Kivo_AlbumKinds.h"

TKivoWA_ImageWall::TKivoWA_ImageWall(QWidget* parent)
    : AlbumKindFrame(
        [](TKivo_Node* node) { return dynamic_cast<TKivo_ImageWall*>(node) != nullptr; }, parent)
{
    using N = TKivo_AlbumKind;
    NameFrame();
    auto* layout = new QVBoxLayout(this);
    MakeChooser(*this, *layout);
    MakePages(*layout);

    AddGeneralPage("ln_lname", "ed_ImageWallname", "An ImageWall named \"%s\" already exists.");

    QFormLayout* frame = Form(AddPage("ts_frame", "Frame"));
    // Names just the rows wanted here; the size limits get a single box of their own below in
    // place of separate width and height rows.
    AddRows(*frame, { Row::TextColor, Row::BGColor });
    // The wall's cells are square: one size for both limits.
    TKivoSpinEditf* size = AddSpin(*frame, "lb_maximagesize", "Max image size (pixel)",
        "se_maxwidth", 1, 4096, nullptr, [](N& n) { return n.MaxImageWidth(); });
    // The box was made with no field name, so its changes are written here. Entering 200 sets
    // MaxImageHeight and then MaxImageWidth to 200; the box itself shows the width. The guard
    // skips changes made while the frame loads or while there is no node or engine.
    connect(size, &QDoubleSpinBox::valueChanged, this, [this, size] {
        if (FRefreshing || FNode == nullptr || Engine() == nullptr)
            return;
        // Switched on for the height alone and off again before the width, the field the box
        // stands for, is written.
        SetEngineAuto(true);
        Engine()->SetFieldi(FNode, size->IntValue(), "MaxImageHeight");
        SetEngineAuto(false);
        Engine()->SetFieldi(FNode, size->IntValue(), "MaxImageWidth");
        SetEngineModified(true);
        refresh();
    });
    AddRows(*frame, { Row::Quality, Row::FrameColor, Row::FrameWidth });

    QFormLayout* navigation = Form(AddPage("ts_navigation", "Navigation"));
    AddSpin(*navigation, "lb_columns", "Number of columns", "se_thumbnailcolumn", 0, 256,
        "ThumbnailColumns", [](N& n) { return n.ThumbnailColumns(); });
    AddSpin(*navigation, "lb_lines", "Number of lines", "se_thumbnailRows", 0, 256, "ThumbnailRows",
        [](N& n) { return n.ThumbnailRows(); });
    AddHtmlPage(false);
    AddVisitors(*AddPage("ts_accesscontrol", "Security"));
    Pages()->setCurrentIndex(0);
}
