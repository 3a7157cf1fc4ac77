/*
 * Builds the photo story's editor frame in its constructor alone: the AlbumKindFrame base gets a
 * test that is true only for TKivo_Slide nodes, then the chooser and the pages are added in order.
 */
#include "U_KivoWA_Slide.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "U_Kivo_AlbumKinds.h"

TKivoWA_Slide::TKivoWA_Slide(QWidget* parent)
    : AlbumKindFrame(
        [](TKivo_Node* node) { return dynamic_cast<TKivo_Slide*>(node) != nullptr; }, parent)
{
    NameFrame();
    auto* layout = new QVBoxLayout(this);
    MakeChooser(*this, *layout);
    MakePages(*layout);

    AddGeneralPage("ln_name", "ed_albumname", "An slide named \"%s\" already exists.");
    AddRows(*Form(AddPage("ts_frame", "Frame")),
        { Row::RightClickOpen, Row::TextColor, Row::BGColor, Row::MaxWidth, Row::MaxHeight,
            Row::Quality, Row::FrameColor });
    // The story's only navigation value, on a page the user does not see.
    QWidget* navigation = AddPage("ts_navigation", "Navigation");
    Add(*Form(navigation), Row::PhotoDuration);
    // The tab is found by its widget, so the right one is hidden wherever it stands.
    Pages()->setTabVisible(Pages()->indexOf(navigation), false);
    AddHtmlPage(false);
    AddVisitors(*AddPage("ts_accesscontrol", "Security"));
    Pages()->setCurrentIndex(0);
}
