// The "Add server" dialog: asks for the parameters of a new saved publish target in its own
// copy, on an engine of its own, and can start from a template entry of the saved targets (a
// provider's preset), whose web page it then links.
//
// Main thread only.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QPushButton;
class TKivo;
class TKivoWAO_FTPServer;
class TKivoWAPanel;
class TKivo_Node;
class TKivo_Server;

namespace serverframes {
class DropDownCombo;
}

class TFrmNewServer : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultOK = 6;
    static constexpr int kResultCancel = 2;

    explicit TFrmNewServer(QWidget* parent = nullptr);
    ~TFrmNewServer() override;

    // Makes the frame on the panel, translated (once; the main window's first activation calls
    // it, and the first ShowModal when it has not).
    void AppEventActivate();
    // Shows the dialog's target in its frame: 6 for OK, 2 for Cancel.
    int ShowModal();

    // The dialog's own target; writing copies the given target's name and parameters into it.
    TKivo_Server* Server() const { return FServer.get(); }
    void SetServer(const TKivo_Server& server);

    void bt_okClick();
    void bt_cancelClick();
    void cb_servertemplateDropDown();
    void cb_servertemplateChange();
    void lb_urlClick();
    void p_parametersRefreshNode(QWidget* Sender, TKivo_Node* Node);

    TKivoWAO_FTPServer* Frame() const { return FFrame; }
    const std::string& Url() const { return FUrl; }

    QLabel* lb_servertemplate = nullptr;
    serverframes::DropDownCombo* cb_servertemplate = nullptr;
    QLabel* lb_url = nullptr;
    TKivoWAPanel* p_parameters = nullptr;
    QPushButton* bt_ok = nullptr;
    QPushButton* bt_cancel = nullptr;

private:
    std::unique_ptr<TKivo> FEngine;
    std::unique_ptr<TKivo_Server> FServer;
    TKivoWAO_FTPServer* FFrame = nullptr; // owned by the panel
    std::string FUrl;
};
