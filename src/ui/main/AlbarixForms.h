// The program's windows: made once, in a fixed order, before the message loop runs, and handed
// the other windows each of them uses. Windows that the program does not have yet keep their
// place in the order, empty.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class INewServerDialog;
class QWidget;
class TFrmMain;

namespace components {
class Application;
}

namespace forms {

// The windows in the order they are made.
inline constexpr std::array<std::string_view, 18> kFormOrder
    = { "TFrmMain", "TFrmProperties", "TFrmOptions", "TFrmNewServer", "TFrmAbout", "TfrmPublished",
          "TFrm_AllowCheckUpdate", "TFrmBuy", "TFrmSelectAlbum", "TFrmNewAlbum",
          "TFrmServerProperties", "TfrmPublish", "TFrmTemplatePreview", "TFrmAddLoginPassword",
          "TfrmUpdatePreview", "TfrmNewProject", "TFrmLoading", "TfrmAddPhoto" };

class ApplicationForms {
public:
    // Makes every window the program has, in kFormOrder, and connects them.
    explicit ApplicationForms(std::vector<std::string> parameters);
    // Destroys the main window first (it stores the options and frees the engine), then the
    // others in the order they were made.
    ~ApplicationForms();
    ApplicationForms(const ApplicationForms&) = delete;
    ApplicationForms& operator=(const ApplicationForms&) = delete;

    TFrmMain& Main() const { return *main_; }
    // The window of that class; nil for one the program does not have.
    QWidget* Form(std::string_view className) const;
    // The classes made, in the order they were made.
    const std::vector<std::string>& Created() const { return created_; }

private:
    // The dialog of that class, made with no parent; nil for a class made elsewhere or not yet.
    QWidget* MakeDialog(std::string_view className) const;
    // The server-properties dialog saves through the main window; the publish window (when there
    // is one) shows it and the web-space notice.
    void ConnectServerDialogs();
    // The options dialog: the new-server dialog it adds targets through, and the main window's
    // way to the other windows.
    void ConnectOptionsDialog();

    std::unique_ptr<components::Application> application_;
    std::unique_ptr<TFrmMain> main_;
    std::vector<std::pair<std::string, QWidget*>> others_; // owned here, in creation order
    std::vector<std::string> created_;
    std::unique_ptr<INewServerDialog> newServerDialog_;
};

} // namespace forms
