/*
 * Builds a fixed-size modal dialog with one button per project kind and turns the click into the
 * dialog's result. The constructor makes the buttons from a small table and ties each to done with
 * its number. Cancel, Escape and the close box all end in -1.
 */
#include "F_NewProject.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "QtPlatform.h"
#include "U_Localise.h"

namespace {

QString Text(const char* text)
{
    return QString::fromStdString(Localise(std::string_view(text)));
}

} // namespace

TfrmNewProject::TfrmNewProject(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewProject"));
    setWindowTitle(Text("New project"));
    setModal(true);
    setFixedSize(280, 424);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Text("Select an object to add:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    struct Button {
        QPushButton*& field;
        const char* name;
        const char* caption;
        int result;
    };
    // The order here is the order on screen, not that of the results: the Piclens button stands
    // fourth but returns 6. Each field is a reference to the member pointer, so the loop below
    // fills the members themselves.
    const Button buttons[] = {
        { bt_newAlbum, "bt_newAlbum", "Create new simple album", 1 },
        { bt_newslide, "bt_newslide", "Create new slide", 2 },
        { bt_newImageWall, "bt_newImageWall", "Create new image wall", 3 },
        { bt_newPiclens, "bt_newPiclens", "Create new Piclens album", 6 },
        { bt_newVideo, "bt_newVideo", "Create new video", 4 },
        { bt_newVideoChannel, "bt_newVideoChannel", "Create new video channel", 5 },
    };
    for (const Button& b : buttons) {
        b.field = new QPushButton(Text(b.caption), this);
        b.field->setObjectName(QString::fromUtf8(b.name));
        b.field->setFixedSize(264, 48);
        b.field->setIconSize(QSize(40, 40));
        b.field->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
        b.field->setAutoDefault(false);
        // Copied for the lambda, because the table is gone by the time a button is clicked.
        const int result = b.result;
        connect(b.field, &QPushButton::clicked, this, [this, result] { done(result); });
        layout->addWidget(b.field, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    bt_cancel = new QPushButton(Text("Cancel"), this);
    bt_cancel->setObjectName(QStringLiteral("bt_cancel"));
    bt_cancel->setAutoDefault(false);
    connect(bt_cancel, &QPushButton::clicked, this, [this] { done(-1); });
    layout->addWidget(bt_cancel, 0, Qt::AlignHCenter);
}

int TfrmNewProject::ShowModal()
{
    setResult(-1);
    return qtplatform::RunModal(*this);
}

// QDialog's own reject would end with 0, which is neither a kind nor -1.
void TfrmNewProject::reject()
{
    done(-1);
}
