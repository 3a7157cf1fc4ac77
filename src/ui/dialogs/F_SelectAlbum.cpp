/*
 * Lets the user pick one child of a group from a combo box and keeps the choice as an index.
 * SetAlbums fills the box first; ShowModal then resets the index, runs the dialog and reduces its
 * result to 1 or 2.
 */
#include "F_SelectAlbum.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "QtPlatform.h"
#include "U_Kivo_Node.h"
#include "U_Localise.h"

namespace {

QString Text(const char* text)
{
    return QString::fromStdString(Localise(std::string_view(text)));
}

} // namespace

TFrmSelectAlbum::TFrmSelectAlbum(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelectAlbum"));
    setWindowTitle(Text("Select album"));
    setModal(true);
    resize(326, 103);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Text("Select an album."), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    cb_list = new QComboBox(this);
    cb_list->setObjectName(QStringLiteral("cb_list"));
    layout->addWidget(cb_list);
    auto* ok = new QPushButton(Text("OK"), this);
    ok->setObjectName(QStringLiteral("bt_OK"));
    auto* cancel = new QPushButton(Text("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bt_Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    // activated is sent for the user's choice only, so filling the box in SetAlbums leaves
    // FAlbumIndex alone.
    connect(cb_list, &QComboBox::activated, this, [this](int index) { FAlbumIndex = index; });
}

void TFrmSelectAlbum::SetAlbums(const TKivo_Node* group)
{
    cb_list->clear();
    if (group != nullptr)
        for (int i = 0; i < group->GetChildCount(); ++i)
            cb_list->addItem(QString::fromStdString(group->GetChild(i)->Name()));
    // A null or childless group leaves no current entry (-1).
    cb_list->setCurrentIndex(cb_list->count() > 0 ? 0 : -1);
}

int TFrmSelectAlbum::ShowModal()
{
    // Index 0 matches the entry SetAlbums selects, so OK without touching the list means the first
    // album.
    FAlbumIndex = 0;
    setResult(2);
    return qtplatform::RunModal(*this) == 1 ? 1 : 2;
}

void TFrmSelectAlbum::reject()
{
    // QDialog's own reject would end with 0; Escape and the close box give 2, like Cancel.
    done(2);
}
