/*
 * Builds the slide show's editor frame in its constructor alone: the base gets a test for
 * TKivo_SlideShow nodes, then the chooser is trimmed and the general, frame and HTML pages follow,
 * with the first page left open.
 */
#include "U_KivoWA_SlideShow.h"

#include <QAction>
#include <QTabWidget>
#include <QVBoxLayout>

#include "TemplateChooser.h"
#include "U_Kivo_AlbumKinds.h"

TKivoWA_SlideShow::TKivoWA_SlideShow(QWidget* parent)
    : AlbumKindFrame(
        [](TKivo_Node* node) { return dynamic_cast<TKivo_SlideShow*>(node) != nullptr; }, parent)
{
    using N = TKivo_AlbumKind;
    NameFrame();
    auto* layout = new QVBoxLayout(this);
    // The slide-show templates, without the maker's page or the preview.
    MakeChooser(*this, *layout, 1);
    Chooser()->TBXItem1()->setVisible(false);
    Chooser()->NoHover();
    MakePages(*layout);

    AddGeneralPage("ln_name", "ed_albumname", {});

    QFormLayout* frame = Form(AddPage("ts_frame", "Frame"));
    AddRows(*frame, { Row::TextColor, Row::BGColor });
    // A spin row takes a field name and a getter for the same value, so change the two together.
    AddSpin(*frame, "Label3", "Max width", "se_maxwidth", 0, 2048, "MaxImageWidth",
        [](N& n) { return n.MaxImageWidth(); });
    AddSpin(*frame, "Label4", "Max height", "se_maxheight", 0, 2048, "MaxImageHeight",
        [](N& n) { return n.MaxImageHeight(); });
    Add(*frame, Row::FrameColor);
    AddSpin(*frame, "lb_framewidth", "Frame width", "se_framewidth", 0, 256, "FrameWidth",
        [](N& n) { return n.FrameWidth(); });
    AddHtmlPage(true);
    Pages()->setCurrentIndex(0);
}
