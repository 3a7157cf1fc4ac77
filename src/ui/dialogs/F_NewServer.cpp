/*
 * Lets the user fill in a new publish target inside a parameter frame, either from scratch or from
 * a saved template. The dialog owns both the engine and the target; ShowModal makes sure the frame
 * exists, binds the target to it and runs the loop. Picking a template copies it into that target
 * and refreshes the panel, and the panel's refresh callback updates the web link and the
 * visibility of the template controls. The caller reads the outcome from the dialog's own target.
 */
#include "F_NewServer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "QtPlatform.h"
#include "ServerFrameKit.h"
#include "U_Kivo.h"
#include "U_KivoWAO_FTPServer.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_Server.h"

using namespace serverframes;

TFrmNewServer::TFrmNewServer(QWidget* parent)
    : QDialog(parent)
    , FEngine(std::make_unique<TKivo>())
    , FServer(New<TKivo_Server>())
{
    setObjectName(QStringLiteral("FrmNewServer"));
    setWindowTitle(QStringLiteral("Add server"));
    resize(442, 415);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lb_servertemplate = new QLabel(QStringLiteral("Server template"));
    lb_servertemplate->setObjectName(QStringLiteral("lb_servertemplate"));
    cb_servertemplate = new DropDownCombo;
    cb_servertemplate->setObjectName(QStringLiteral("cb_servertemplate"));
    cb_servertemplate->setEditable(true);
    cb_servertemplate->setInsertPolicy(QComboBox::NoInsert);
    lb_url = NewLinkLabel(this, "lb_url", [this] { lb_urlClick(); });
    top->addWidget(lb_servertemplate);
    top->addWidget(cb_servertemplate, 1);
    top->addWidget(lb_url);
    layout->addLayout(top);
    p_parameters = new TKivoWAPanel(this);
    p_parameters->setObjectName(QStringLiteral("p_parameters"));
    p_parameters->setMinimumSize(442, 334);
    layout->addWidget(p_parameters, 1);
    QHBoxLayout* buttons = serverframes::DialogButtons("bt_ok", "OK", bt_ok, bt_cancel);
    layout->addLayout(buttons);

    p_parameters->SetOnRefreshNode(
        [this](QWidget* sender, TKivo_Node* node) { p_parametersRefreshNode(sender, node); });
    cb_servertemplate->OnDropDown = [this] { cb_servertemplateDropDown(); };
    connect(
        cb_servertemplate, &QComboBox::activated, this, &TFrmNewServer::cb_servertemplateChange);
    connect(bt_ok, &QPushButton::clicked, this, &TFrmNewServer::bt_okClick);
    connect(bt_cancel, &QPushButton::clicked, this, &TFrmNewServer::bt_cancelClick);
}

// The panel frees the frame before the engine and the target it refers to go.
TFrmNewServer::~TFrmNewServer()
{
    // Qt would delete the panel as a child only in the base destructor, after the members FEngine
    // and FServer are already gone, so it is deleted by hand here.
    delete p_parameters;
    p_parameters = nullptr;
}

void TFrmNewServer::AppEventActivate()
{
    if (FFrame != nullptr)
        return;
    p_parameters->SetEngine(FEngine.get());
    FFrame = new TKivoWAO_FTPServer(p_parameters);
    LocaliseFrame(FFrame);
    p_parameters->check(FFrame);
}

void TFrmNewServer::SetServer(const TKivo_Server& server)
{
    FServer->AssignParameters(server);
}

int TFrmNewServer::ShowModal()
{
    // The frame is used without a check below, so it has to exist by now; a repeated call returns
    // at once.
    AppEventActivate();
    // Only the template box is emptied. The target keeps the values of an earlier run unless
    // SetServer or a template replaces them.
    cb_servertemplate->setCurrentIndex(-1);
    cb_servertemplate->setEditText(QString());
    FFrame->SetNode(FServer.get());
    p_parameters->Bind(FServer.get());
    return qtplatform::RunModal(*this);
}

void TFrmNewServer::bt_okClick()
{
    done(kResultOK);
}

void TFrmNewServer::bt_cancelClick()
{
    done(kResultCancel);
}

// The list is read anew on each opening, so templates saved since the last time appear, while the
// text in the box is kept.
void TFrmNewServer::cb_servertemplateDropDown()
{
    std::vector<std::string> names;
    for (TKivo_Server* server : SavedServers())
        if (server->Template())
            names.push_back(server->GetName());
    RefillKeepingText(cb_servertemplate, names);
}

void TFrmNewServer::cb_servertemplateChange()
{
    if (cb_servertemplate->currentIndex() < 0)
        return;
    const TKivo_Server* preset
        = FindSavedServer(cb_servertemplate->currentText().toStdString(), true);
    if (preset == nullptr)
        return;
    // The copy keeps the preset's name, which the user is expected to make his own.
    FServer->Assign(*preset);
    // Without this the new target could count as a template itself and be offered by
    // cb_servertemplateDropDown.
    FServer->SetTemplate(false);
    p_parameters->refresh();
}

void TFrmNewServer::lb_urlClick()
{
    OpenWebAddress(FUrl);
}

// Called by the panel for the node it shows; a node that is not a server leaves the link as it
// was. The address is kept in FUrl for lb_urlClick, and the link and template controls are visible
// for FTP targets only.
void TFrmNewServer::p_parametersRefreshNode(QWidget*, TKivo_Node* Node)
{
    const auto* server = dynamic_cast<const TKivo_Server*>(Node);
    if (server == nullptr)
        return;
    FUrl = server->ServerLink();
    SetLinkCaption(lb_url, server->ServerLinkLabel());
    const bool ftp = server->ServerType() == kFtpServer;
    lb_url->setVisible(ftp);
    lb_servertemplate->setVisible(ftp);
    cb_servertemplate->setVisible(ftp);
}
