/*
 * Builds the editor frame for TKivo_PicLens albums: the predicate given to the base decides which
 * nodes it takes, and the constructor lays out the chooser first, then the pages, and ends with
 * the first page in front.
 */
#include "U_KivoWA_Piclens.h"

#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "U_Kivo_AlbumKinds.h"

TKivoWA_Piclens::TKivoWA_Piclens(QWidget* parent)
    : AlbumKindFrame(
        [](TKivo_Node* node) { return dynamic_cast<TKivo_PicLens*>(node) != nullptr; }, parent)
{
    NameFrame();
    auto* layout = new QVBoxLayout(this);
    MakeChooser(*this, *layout);
    MakePages(*layout);

    // The wall's page texts are kept but not offered: the 3D wall shows none of them.
    QFormLayout* general = AddGeneralPage(
        "ln_albumname", "ed_albumname", "An album named \"%s\" already exists.", false);
    auto* picture = new QLabel(general->parentWidget());
    picture->setObjectName("im_picture");
    picture->setMinimumHeight(96);
    general->addRow(picture);

    QFormLayout* frame = Form(AddPage("ts_frame", "Frame"));
    AddRows(*frame, { Row::MaxWidth, Row::MaxHeight, Row::Quality });
    // These five rows are added and then hidden at once, so their controls exist on the page
    // beside the visible width, height and quality rows.
    for (Row row :
        { Row::FrameColor, Row::FrameWidth, Row::TextColor, Row::BGColor, Row::RightClickOpen })
        HideRow(*frame, Add(*frame, row));
    AddHtmlPage(false);
    AddVisitors(*AddPage("ts_accesscontrol", "Security"));
    Pages()->setCurrentIndex(0);
}
