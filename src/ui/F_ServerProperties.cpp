/*
 * Lets the user edit a publish target in a modal dialog and hands the values back when the dialog
 * ends with Publish. The dialog works on its own copy: SetServer fills it, ShowModal binds it to
 * the editor frame, and ConnectPublishWindow copies it back into the caller's target. SetServer
 * has to come before ShowModal, or the values of the previous run are shown again.
 */
#include "F_ServerProperties.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <QLabel>

#include "F_Buy.h"
#include "F_Publish.h"
#include "QtPlatform.h"
#include "ServerFrameKit.h"
#include "U_Kivo.h"
#include "U_KivoWA_Server.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_Server.h"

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
    delete p_parameters;
    p_parameters = nullptr;
}

void TFrmServerProperties::AppEventActivate()
{
    // The frame is built at the first ShowModal and kept, so later runs reuse it and only bind the
    // target again.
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
    AppEventActivate();
    FFrame->SetNode(FServer.get());
    p_parameters->Bind(FServer.get());
    return qtplatform::RunModal(*this);
}

void TFrmServerProperties::bt_okClick()
{
    // The offer to save comes before the dialog ends, and its answer has no effect on the result:
    // saying No still publishes.
    if (OnSaveServer)
        OnSaveServer(FServer.get());
    else
        serverlist::OfferToSaveServer(FServer.get());
    done(kResultPublish);
}

void TFrmServerProperties::bt_cancelClick()
{
    done(kResultCancel);
}

namespace serverlist {

void ConnectPublishWindow(
    publishwin::TfrmPublish& publish, TFrmServerProperties& properties, TFrmBuy& notice)
{
    // Both lambdas hold references, so the two dialogs must live as long as the publish window may
    // call them. After Cancel, the caller's parameters stay as they were.
    publish.ShowServerProperties = [&properties](TKivo_Server& parameters) {
        properties.SetServer(parameters);
        const int result = properties.ShowModal();
        if (result == TFrmServerProperties::kResultPublish)
            parameters.AssignParameters(*properties.Server());
        return result;
    };
    publish.ShowWebSpaceNotice = [&notice](const QString& text) {
        notice.lb_message->setText(text);
        notice.ShowModal();
    };
}

} // namespace serverlist
