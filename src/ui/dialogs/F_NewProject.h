// The new-project dialog: which kind of album a new project starts with. Its results are the
// kinds the project commands know: 1 album, 2 slide, 3 image wall, 4 video album, 5 media
// channel, 6 3D-wall feed; -1 for Cancel and for the close box. Main thread only.
#pragma once

#include <QDialog>

class QPushButton;

class TfrmNewProject : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNewProject(QWidget* parent = nullptr);

    // Runs the dialog modally; the chosen kind or -1.
    int ShowModal();
    void reject() override;

    QPushButton* bt_newAlbum = nullptr;
    QPushButton* bt_newslide = nullptr;
    QPushButton* bt_newImageWall = nullptr;
    QPushButton* bt_newPiclens = nullptr;
    QPushButton* bt_newVideo = nullptr;
    QPushButton* bt_newVideoChannel = nullptr;
    QPushButton* bt_cancel = nullptr;
};
