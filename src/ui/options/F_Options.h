// The options dialog: the option tree on the left, the frame of the selected option node on
// the right. It never edits the application's options directly: each opening copies them into
// a private option data bound to a plain engine (nothing is recorded for undo), the frames
// edit that copy, and only OK copies it back. It also adds and deletes the saved publish
// targets of the copy. Main thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QMenu;
class QAction;
class QPushButton;
class T_Morb3_StructView;
class TAlbarixData;
class TKivo;
class TKivo_Node;
class TKivoW_AttributeFrame;
class TKivoWAPanel;
class TKivoWAO_FTPServer;
class TKivoWAO_FTPServers;
class TKivoWAO_ImagePanel;
class TKivoWAO_ImportOption;
class TKivoWAO_LangOption;
class TKivoWAO_PublishOptions;
class TKivoWAO_WindowsEditorOption;
class TLocaliser;

class TFrmOptions : public QDialog {
public:
    static constexpr const char* kClassName = "TFrmOptions";
    // What ShowModal answers for OK and for Cancel (or a closed window).
    static constexpr int kResultOK = 1;
    static constexpr int kResultCancel = 2;

    explicit TFrmOptions(QWidget* parent = nullptr);
    ~TFrmOptions() override;

    // Creates the frames and registers them with the frame panel (once; later calls do
    // nothing). The language frame's list shows and changes `localiser`.
    void AppEventActivate(TLocaliser* localiser);
    // Copies the application's options and shows the dialog modally; an index of 0 or more
    // shows the option node at that preorder index of the copy. kResultOK or kResultCancel.
    int ShowModal(int index);
    // Puts the translated texts on the frames and copies the application's options afresh
    // (unconfirmed edits are dropped), keeping the selected position in the tree.
    void LocaliseMe();
    // Asks for a new saved target of a kind (1 hosting service, 0 FTP server, -1 local folder)
    // and appends it to the copy's list; nothing when the new-server dialog is cancelled.
    void AddServer(int kind);

    void bt_OKClick();
    void bt_CancelClick();
    void bt_resetClick();
    void tv_OptionBindNode(QObject* Sender, TKivo_Node* node);
    void OptionsPanelUpdateNode(QWidget* Sender, TKivo_Node* Parent, TKivo_Node* Node);
    void pm_serverPopup();
    void xi_deleteClick();
    void DoInsertNode(QObject* Sender, TKivo_Node* Parent, TKivo_Node* Node);
    void DoExtractNode(QObject* Sender, TKivo_Node* Parent, TKivo_Node* Node);
    void DoUpdateThumbs(QObject* Sender);

    // Raised after the thumbnail cache was cleared (Sender = the dialog).
    std::function<void(QObject* Sender)> OnPrerender;

    // The private copy and its engine, the tree, the frame panel and the popup of the tree
    // (pm_server while a saved target or the target list is bound, otherwise nil).
    TAlbarixData& Data() const { return *FData; }
    TKivo& Kivo() const { return *FKivo; }
    T_Morb3_StructView* Tree() const { return tv_Option; }
    TKivoWAPanel* Panel() const { return OptionsPanel; }
    QMenu* TreePopup() const { return FTreePopup; }
    QMenu* ServerPopup() const { return pm_server; }
    QAction* DeleteItem() const { return xi_delete; }
    TKivoWAO_FTPServers* ServersFrame() const { return FServersPanel; }
    TKivoWAO_ImagePanel* ImageFrame() const { return FImagePanel; }
    TKivoWAO_WindowsEditorOption* WindowFrame() const { return FWindowPanel; }
    TKivoWAO_LangOption* LangFrame() const { return FLangPanel; }
    TKivoWAO_ImportOption* ImportFrame() const { return FImportPanel; }
    TKivoWAO_PublishOptions* PublishFrame() const { return FPublishPanel; }
    TKivoWAO_FTPServer* ServerFrame() const { return FServerPanel; }

private:
    void FormCreate();
    // The copy's project bound to the engine and shown in the tree, fully expanded; the frame
    // panel shows nothing and the target-list frame edits the copy's list.
    void ShowCopy();
    // No frame keeps a node of the copy about to be replaced.
    void ReleaseFrames();
    void ShowTreePopup(const QPoint& at);

    std::unique_ptr<TKivo> FKivo;
    std::unique_ptr<TAlbarixData> FData;
    TKivoWAO_FTPServers* FServersPanel = nullptr; // frames: children of OptionsPanel
    TKivoWAO_FTPServer* FServerPanel = nullptr;
    TKivoWAO_ImagePanel* FImagePanel = nullptr;
    TKivoWAO_WindowsEditorOption* FWindowPanel = nullptr;
    TKivoWAO_LangOption* FLangPanel = nullptr;
    TKivoWAO_ImportOption* FImportPanel = nullptr;
    TKivoWAO_PublishOptions* FPublishPanel = nullptr;
    bool FActivated = false;

    T_Morb3_StructView* tv_Option = nullptr;
    TKivoWAPanel* OptionsPanel = nullptr;
    QPushButton* bt_OK = nullptr;
    QPushButton* bt_Cancel = nullptr;
    QPushButton* bt_reset = nullptr;
    QMenu* pm_server = nullptr;
    QAction* xi_addzarnserver = nullptr;
    QAction* xi_addftpserver = nullptr;
    QAction* xi_addfolder = nullptr;
    QAction* xi_delete = nullptr;
    QMenu* FTreePopup = nullptr;
};
