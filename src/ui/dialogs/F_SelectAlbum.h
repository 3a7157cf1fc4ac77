// The select-album dialog: which album of a list receives pictures. Main thread only.
#pragma once

#include <QDialog>

class QComboBox;
class TKivo_Node;

class TFrmSelectAlbum : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelectAlbum(QWidget* parent = nullptr);

    // Lists the names of the group's children in their order and selects the first.
    void SetAlbums(const TKivo_Node* group);
    // Runs the dialog modally from the first entry: 1 (OK) or 2 (Cancel, the close box).
    int ShowModal();
    // The chosen entry's index (0 when the list was not touched).
    int AlbumIndex() const { return FAlbumIndex; }
    void reject() override;

    QComboBox* cb_list = nullptr;

private:
    int FAlbumIndex = 0;
};
