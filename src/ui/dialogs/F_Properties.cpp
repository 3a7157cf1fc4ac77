/*
 * Edits the name of a project through a working copy, so that the project itself changes only on
 * OK. SetProject loads the name and the properties into the dialog, typing updates FName, and
 * bt_OKClick writes both back and marks the project modified if the name differs.
 */
#include "F_Properties.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "QtPlatform.h"
#include "ServerFrameKit.h"
#include "U_AlbarixEngine.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_Project.h"

TFrmProperties::TFrmProperties(QWidget* parent)
    : QDialog(parent)
    , FProperties(New<TKivo_AlbarixProjectProperties>())
{
    setObjectName(QStringLiteral("FrmProperties"));
    setWindowTitle(QStringLiteral("Properties"));
    resize(410, 94);
    auto* layout = new QGridLayout(this);
    lb_projectname = new QLabel(QStringLiteral("Project name"));
    lb_projectname->setObjectName(QStringLiteral("lb_projectname"));
    ed_projectname = new QLineEdit;
    ed_projectname->setObjectName(QStringLiteral("ed_projectname"));
    layout->addWidget(lb_projectname, 0, 0);
    layout->addWidget(ed_projectname, 1, 0);
    QHBoxLayout* buttons = serverframes::DialogButtons("bt_OK", "OK", bt_OK, bt_cancel);
    layout->addLayout(buttons, 2, 0);
    connect(ed_projectname, &QLineEdit::textChanged, this, &TFrmProperties::ed_projectnameChange);
    connect(bt_OK, &QPushButton::clicked, this, &TFrmProperties::bt_OKClick);
    connect(bt_cancel, &QPushButton::clicked, this, &TFrmProperties::bt_cancelClick);
}

// Defined here because the header only forward-declares the properties class, and the unique_ptr
// needs the full type to delete it.
TFrmProperties::~TFrmProperties() = default;

void TFrmProperties::SetProject(TKivo_Project* project)
{
    FProject = project;
    if (project != nullptr) {
        FName = project->GetName();
        if (auto* properties = dynamic_cast<TKivo_AlbarixProjectProperties*>(project->Properties()))
            FProperties->Assign(*properties);
    } else {
        FName.clear();
    }
    UpdateControls();
}

void TFrmProperties::UpdateControls()
{
    // Setting the text fires textChanged, so ed_projectnameChange writes the same name back into
    // FName; it does not set the box again, so the round ends there.
    ed_projectname->setText(QString::fromStdString(FName));
}

int TFrmProperties::ShowModal()
{
    LocaliseFormButtons(this);
    return qtplatform::RunModal(*this);
}

void TFrmProperties::ed_projectnameChange()
{
    FName = ed_projectname->text().toStdString();
}

void TFrmProperties::bt_OKClick()
{
    // Without a project or its properties nothing is written, yet the dialog still closes with
    // kResultOK.
    if (FProject != nullptr && FProject->Properties() != nullptr) {
        // Confirming the name the project has is no change: an unsaved project stays unsaved
        // and a saved one is not asked to be saved again.
        if (FName != FProject->GetName()) {
            // The engine's flag is used when there is an engine, otherwise that of the properties.
            // The comparison has to come before SetName, after which both names would be equal.
            if (FAlbarix != nullptr)
                FAlbarix->SetModified(true);
            else if (auto* own
                = dynamic_cast<TKivo_AlbarixProjectProperties*>(FProject->Properties()))
                own->SetModified(true);
        }
        FProject->SetName(FName);
        // The qualified call runs the node class's Assign directly, bypassing any override in the
        // properties class.
        FProject->Properties()->TKivo_Node::Assign(*FProperties);
    }
    done(kResultOK);
}

void TFrmProperties::bt_cancelClick()
{
    done(kResultCancel);
}
