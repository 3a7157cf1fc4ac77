/*
 * Lets the user correct a publish target on a private copy and offers to keep it among the saved
 * targets. ConnectPublishWindow hooks the dialog into the publish window: the target's parameters
 * are copied in, ShowModal binds the copy to the frame, and the values go back only after
 * "Publish". The save offer runs before the dialog closes. The frame is made once and works on the
 * dialog's own engine and target, so no edit reaches the caller's target before that copy back.
 */
#include "F_ServerProperties.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <QLabel>

#include <memory>

#include "AppEventHub.h"
#include "F_Buy.h"
#include "F_Publish.h"
#include "Prompter.h"
#include "QtPlatform.h"
#include "ServerFrameKit.h"
#include "U_AlbarixData.h"
#include "U_Kivo.h"
#include "U_KivoWA_Server.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_Kivo_Server.h"
#include "U_Localise.h"

TFrmServerProperties::TFrmServerProperties(QWidget* parent)
    : QDialog(parent)
    , FEngine(std::make_unique<TKivo>())
    , FServer(New<TKivo_Server>())
{
    setObjectName(QStringLiteral("FrmServerProperties"));
    setWindowTitle(QStringLiteral("Server Properties"));
    resize(442, 364);
    auto* layout = new QVBoxLayout(this);
    p_parameters = new TKivoWAPanel(this);
    p_parameters->setObjectName(QStringLiteral("p_parameters"));
    p_parameters->setMinimumSize(442, 325);
    layout->addWidget(p_parameters, 1);
    QHBoxLayout* buttons = serverframes::DialogButtons("bt_ok", "Publish", bt_ok, bt_cancel);
    layout->addLayout(buttons);
    connect(bt_ok, &QPushButton::clicked, this, &TFrmServerProperties::bt_okClick);
    connect(bt_cancel, &QPushButton::clicked, this, &TFrmServerProperties::bt_cancelClick);
}

// The panel frees the frame before the engine and the target it refers to go.
TFrmServerProperties::~TFrmServerProperties()
{
    // Members are destroyed before the QObject base deletes its child widgets, so a panel left to
    // Qt would outlive FEngine and FServer.
    delete p_parameters;
    p_parameters = nullptr;
}

void TFrmServerProperties::AppEventActivate()
{
    if (FFrame != nullptr)
        return;
    p_parameters->SetEngine(FEngine.get());
    FFrame = new TKivoWA_Server(p_parameters);
    LocaliseFrame(FFrame);
    p_parameters->check(FFrame);
}

void TFrmServerProperties::SetServer(const TKivo_Server& server)
{
    FServer->AssignParameters(server);
}

int TFrmServerProperties::ShowModal()
{
    // The frame must exist before the next line uses it; a repeated call returns at once.
    AppEventActivate();
    FFrame->SetNode(FServer.get());
    p_parameters->Bind(FServer.get());
    return qtplatform::RunModal(*this);
}

void TFrmServerProperties::bt_okClick()
{
    if (OnSaveServer)
        OnSaveServer(FServer.get());
    else
        serverlist::OfferToSaveServer(FServer.get());
    // The answer to the save offer does not matter here: a user who declines it still publishes.
    done(kResultPublish);
}

void TFrmServerProperties::bt_cancelClick()
{
    done(kResultCancel);
}

namespace serverlist {

void OfferToSaveServer(TKivo_Server* server)
{
    if (server == nullptr || AlbarixData() == nullptr)
        return;
    // Templates are passed over, so a target that still carries a template's name can be offered.
    for (const TKivo_Server* saved : serverframes::SavedServers())
        if (saved->GetName() == server->GetName() && !saved->Template())
            return;
    const int answer = platform::CurrentPrompter().MessageBox(
        Localise("Do you want to save server?"), appevents::ApplicationTitle().toStdString(),
        platform::MB_YESNO | platform::MB_ICONWARNING);
    if (answer != platform::IDYES)
        return;
    // The saved entry takes the name and connection values only, never albums.
    std::unique_ptr<TKivo_Node> node = New<TKivo_Server>();
    auto* copy = static_cast<TKivo_Server*>(node.get());
    copy->AssignParameters(*server);
    if (server->Template()) {
        const std::string owner = " (" + server->User() + ")";
        copy->SetName(server->GetName() + owner);
        copy->SetServerName(server->ServerName() + owner);
        // With the flag cleared, the new entry counts as a saved target in the name check above.
        copy->SetTemplate(false);
    }
    AlbarixData()->FTPServers()->Add(node);
}

void ConnectPublishWindow(
    publishwin::TfrmPublish& publish, TFrmServerProperties& properties, TFrmBuy& notice)
{
    // Both hooks hold references, so the dialog and the notice must live as long as the publish
    // window may call them.
    publish.ShowServerProperties = [&properties](TKivo_Server& parameters) {
        properties.SetServer(parameters);
        const int result = properties.ShowModal();
        if (result == TFrmServerProperties::kResultPublish)
            parameters.AssignParameters(*properties.Server());
        // The number is passed on as it is, so kResultPublish and the publish window's
        // kServerDialogPublish must stay equal (both 6).
        return result;
    };
    publish.ShowWebSpaceNotice = [&notice](const QString& text) {
        notice.lb_message->setText(text);
        notice.ShowModal();
    };
}

} // namespace serverlist
