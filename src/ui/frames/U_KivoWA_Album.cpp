/*
 * Puts together the editor for album nodes from the parts of AlbumKindFrame: a chooser in a panel
 * at the top and the property pages below it.
 */
#include "U_KivoWA_Album.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include "U_Kivo_AlbumKinds.h"

// The predicate tells the base class which nodes this frame edits. The cast also succeeds for
// classes derived from TKivo_Album and fails for null.
TKivoWA_Album::TKivoWA_Album(QWidget* parent)
    : AlbumKindFrame(
        [](TKivo_Node* node) { return dynamic_cast<TKivo_Album*>(node) != nullptr; }, parent)
{
    NameFrame();
    auto* layout = new QVBoxLayout(this);
    auto* top = new QWidget(this);
    top->setObjectName("Pnl_Top");
    auto* topLayout = new QHBoxLayout(top);
    // Without this the panel would add its own margins inside the frame's, and the chooser would
    // sit further in than the pages.
    topLayout->setContentsMargins(0, 0, 0, 0);
    MakeChooser(*top, *topLayout);
    layout->addWidget(top);
    MakePages(*layout);

    AddGeneralPage("ln_name", "ed_albumname", "An album named \"%s\" already exists.");
    AddRows(*Form(AddPage("ts_frame", "Frame")),
        { Row::RightClickOpen, Row::TextColor, Row::BGColor, Row::MaxWidth, Row::MaxHeight,
            Row::Quality, Row::FrameColor, Row::FrameWidth });
    AddRows(*Form(AddPage("ts_navigation", "Navigation")),
        { Row::StagePadding, Row::Columns, Row::Rows, Row::Navigation, Row::PhotoDuration });
    AddHtmlPage(false);
    AddVisitors(*AddPage("ts_accesscontrol", "Security"));
    Pages()->setCurrentIndex(0);
}
