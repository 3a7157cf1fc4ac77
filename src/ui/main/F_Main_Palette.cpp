// The main window's photo-object palette: four cells on the hidden object toolbar, before its
// Cooliris button, that repeat "Add pictures", "Add album", "Add slide" and "Add image wall".
#include "F_Main.h"

#include <QAction>
#include <QToolBar>

#include "F_MainCommands.h"
#include "PhotoObjectPalette.h"

namespace {

struct PaletteCell {
    int row;
    int column;
    QAction* TFrmMainActions::*item;
};

constexpr PaletteCell kPaletteCells[] = {
    { 0, 0, &TFrmMainActions::AddPictures },
    { 0, 1, &TFrmMainActions::AddAlbum },
    { 1, 0, &TFrmMainActions::AddSlide },
    { 1, 1, &TFrmMainActions::AddImageWall },
};

} // namespace

void TFrmMain::BuildPhotoObjectPalette()
{
    tp_scphotoObject = new palette::PhotoObjectPalette(tb_scObject2);
    tb_scObject2->addWidget(tp_scphotoObject);
    for (const PaletteCell& cell : kPaletteCells)
        tp_scphotoObject->SetItem(cell.row, cell.column, FActions.*cell.item);
    // Until the first command update: the state without a project.
    UpdatePhotoObjectPalette(::UpdateCommands(TCommandState {}));
}

void TFrmMain::UpdatePhotoObjectPalette(const std::set<std::string>& enabled)
{
    if (tp_scphotoObject == nullptr)
        return;
    const std::vector<std::string>& rules = AllCommandNames();
    for (const PaletteCell& cell : kPaletteCells) {
        const std::string name = (FActions.*cell.item)->objectName().toStdString();
        const bool governed = std::find(rules.begin(), rules.end(), name) != rules.end();
        tp_scphotoObject->SetItemEnabled(
            cell.row, cell.column, !governed || enabled.count(name) != 0);
    }
}
