/*
 * Makes the program's windows, owns them and introduces them to each other. The constructor walks
 * kFormOrder, building the main window itself and the rest through MakeDialog, and then hands out
 * the pointers and callbacks the windows need. Form is the lookup by class name behind all of
 * this, and the main window receives it as well. The dialogs have no parent, so the destructor
 * deletes them by hand.
 */
#include "AlbarixForms.h"

#include <QWidget>

#include "Component.h"
#include "F_About.h"
#include "F_AddLoginPassword.h"
#include "F_AllowCheckUpdate.h"
#include "F_Buy.h"
#include "F_Main.h"
#include "F_NewServer.h"
#include "F_Options.h"
#include "F_Properties.h"
#include "F_Publish.h"
#include "F_ServerProperties.h"
#include "F_TemplatePreview.h"
#include "QtComponents.h"
#include "U_KivoWAO_FTPServers.h"
#include "U_Kivo_Server.h"
#include "U_LogComponent.h"

namespace forms {
namespace {

// The options' adding of saved targets asks through the program's "Add server" dialog.
class NewServerDialogOf : public INewServerDialog {
public:
    // Holds a reference only, so the dialog must exist for as long as this adapter is used.
    explicit NewServerDialogOf(TFrmNewServer& dialog)
        : dialog_(dialog)
    {
    }
    void SetServer(const TKivo_Server& server) override { dialog_.SetServer(server); }
    // The dialog must hold a server by now, because its pointer is dereferenced unchecked.
    TKivo_Server& Server() override { return *dialog_.Server(); }
    int ShowModal() override { return dialog_.ShowModal(); }

private:
    TFrmNewServer& dialog_;
};

} // namespace

ApplicationForms::ApplicationForms(std::vector<std::string> parameters)
    : application_(std::make_unique<components::Application>())
{
    // The main window has to stay first in the order: MakeDialog takes its events and log for the
    // publish windows. A name that MakeDialog does not know, such as "TFrmSelectAlbum", is passed
    // over and does not appear in Created().
    for (std::string_view name : kFormOrder) {
        if (name == "TFrmMain") {
            main_ = std::make_unique<TFrmMain>(*application_, parameters);
            created_.emplace_back(name);
        } else if (QWidget* window = MakeDialog(name)) {
            // Its captions are translated by component path, as the main window's are.
            uikit::ShowToComponentLayer(*window, std::string(name), *application_);
            others_.emplace_back(name, window);
            created_.emplace_back(name);
        }
    }
    // The static cast relies on MakeDialog making exactly this type under this name; a null result
    // stays null.
    main_->SetPropertiesDialog(static_cast<TFrmProperties*>(Form("TFrmProperties")));
    main_->SetPublishForms(qobject_cast<publishwin::TfrmPublish*>(Form("TfrmPublish")),
        qobject_cast<publishwin::TfrmUpdatePreview*>(Form("TfrmUpdatePreview")));
    ConnectServerDialogs();
    ConnectOptionsDialog();
}

QWidget* ApplicationForms::MakeDialog(std::string_view className) const
{
    if (className == "TFrmProperties")
        return new TFrmProperties;
    if (className == "TFrmOptions")
        return new TFrmOptions;
    if (className == "TFrmNewServer")
        return new TFrmNewServer;
    if (className == "TFrmAbout")
        return new TFrmAbout;
    if (className == "TFrm_AllowCheckUpdate")
        return new TFrm_AllowCheckUpdate;
    if (className == "TFrmBuy")
        return new TFrmBuy;
    if (className == "TFrmServerProperties")
        return new TFrmServerProperties;
    // The assignment yields the new pointer, so the same dialog is kept in FrmTemplatePreview and
    // returned for others_ to own.
    if (className == "TFrmTemplatePreview")
        return FrmTemplatePreview = new TFrmTemplatePreview;
    if (className == "TFrmAddLoginPassword")
        return FrmAddLoginPassword = new TFrmAddLoginPassword;
    if (className == "TfrmPublish")
        return new publishwin::TfrmPublish(main_->Events(), main_->Log());
    if (className == "TfrmUpdatePreview")
        return new publishwin::TfrmUpdatePreview(main_->Events());
    return nullptr;
}

void ApplicationForms::ConnectServerDialogs()
{
    // Used below without a null check, so this class must stay both in kFormOrder and in
    // MakeDialog.
    auto* properties = static_cast<TFrmServerProperties*>(Form("TFrmServerProperties"));
    auto* notice = static_cast<TFrmBuy*>(Form("TFrmBuy"));
    TFrmMain* mainWindow = main_.get();
    properties->OnSaveServer
        = [mainWindow](TKivo_Server* server) { mainWindow->SaveServer(server); };
    if (auto* publish = qobject_cast<publishwin::TfrmPublish*>(Form("TfrmPublish")))
        serverlist::ConnectPublishWindow(*publish, *properties, *notice);
}

void ApplicationForms::ConnectOptionsDialog()
{
    if (auto* newServer = static_cast<TFrmNewServer*>(Form("TFrmNewServer"))) {
        newServerDialog_ = std::make_unique<NewServerDialogOf>(*newServer);
        // The adapter stays owned here; the destructor takes the pointer back by passing null.
        optionframes::SetNewServerDialog(newServerDialog_.get());
    }
    // Capturing this is sound because the object cannot be copied or moved; it must outlive the
    // main window's use of the lookup, which it does by destroying that window itself.
    main_->SetFormLookup([this](std::string_view className) { return Form(className); });
}

ApplicationForms::~ApplicationForms()
{
    // Withdrawn before any window goes, so the option frames no longer hold the adapter while the
    // dialog behind it is deleted.
    optionframes::SetNewServerDialog(nullptr);
    main_.reset();
    for (auto& [name, window] : others_)
        delete window;
}

QWidget* ApplicationForms::Form(std::string_view className) const
{
    if (className == "TFrmMain")
        return main_.get();
    // Names are compared exactly, case included: "TFrmPublish" would not find "TfrmPublish".
    for (const auto& [name, window] : others_)
        if (name == className)
            return window;
    // The main window's own small dialogs and its loading window.
    return main_->OwnedForm(className);
}

} // namespace forms
