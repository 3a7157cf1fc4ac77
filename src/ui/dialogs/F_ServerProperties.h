// The "Server Properties" dialog: after a connection failure the publish window shows the run's
// target here, in a copy on an engine of its own, so that the user can correct it and publish
// again. "Publish" first offers to keep the corrected target among the saved ones.
//
// Main thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QPushButton;
class TFrmBuy;
class TKivo;
class TKivoWA_Server;
class TKivoWAPanel;
class TKivo_Server;

class TFrmServerProperties : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultPublish = 6;
    static constexpr int kResultCancel = 2;

    explicit TFrmServerProperties(QWidget* parent = nullptr);
    ~TFrmServerProperties() override;

    // Makes the frame on the panel, translated (once; the main window's first activation calls
    // it, and the first ShowModal when it has not).
    void AppEventActivate();
    // Shows the dialog's target in its frame: 6 for "Publish", 2 for Cancel.
    int ShowModal();

    // The dialog's own target; writing copies the given target's name and parameters into it.
    TKivo_Server* Server() const { return FServer.get(); }
    void SetServer(const TKivo_Server& server);

    // What "Publish" calls with the dialog's target (the main window's SaveServer); without one
    // the offer is made here.
    std::function<void(TKivo_Server* server)> OnSaveServer;

    void bt_okClick();
    void bt_cancelClick();

    TKivoWA_Server* Frame() const { return FFrame; }
    TKivoWAPanel* p_parameters = nullptr;
    QPushButton* bt_ok = nullptr;
    QPushButton* bt_cancel = nullptr;

private:
    std::unique_ptr<TKivo> FEngine;
    std::unique_ptr<TKivo_Server> FServer;
    TKivoWA_Server* FFrame = nullptr; // owned by the panel
};

namespace publishwin {
class TfrmPublish;
}

namespace serverlist {

// Offers to keep a target among the saved targets of the options, unless a saved target that
// is no template has its name already: "Do you want to save server?"; Yes adds a copy of its
// name and parameters. A copy of a provider's template becomes the user's own entry, named
// after the template and the user ("Provider (ann)"). Nothing for nil.
void OfferToSaveServer(TKivo_Server* server);

// The publish window shows the server dialog after a connection failure (on the copy it hands
// over, which gets the corrected values back after "Publish") and the web-space notice with the
// service's text.
void ConnectPublishWindow(
    publishwin::TfrmPublish& publish, TFrmServerProperties& properties, TFrmBuy& notice);

} // namespace serverlist
