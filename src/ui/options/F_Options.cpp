/*
 * Runs the options dialog on a private copy of the option data, so that edits reach the shared
 * data only when OK assigns the copy back. An engine of the dialog's own is bound to the copy; the
 * tree shows its nodes, and the node picked there is bound to the panel, whose frames edit it.
 * Insertions and deletions pass through DoInsertNode and DoExtractNode, which keep the tree in
 * step. Before the copy is replaced the frames let go of its nodes (ReleaseFrames); ShowCopy then
 * shows the new content. The frames exist only after the first AppEventActivate, hence the null
 * checks.
 */
#include "F_Options.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

#include "QtComponents.h"
#include "QtPlatform.h"
#include "U_AlbarixData.h"
#include "U_Kivo.h"
#include "U_KivoWAO_FTPServer.h"
#include "U_KivoWAO_FTPServers.h"
#include "U_KivoWAO_ImagePanel.h"
#include "U_KivoWAO_ImportOption.h"
#include "U_KivoWAO_LangOption.h"
#include "U_KivoWAO_Options.h"
#include "U_KivoWAO_PublishOption.h"
#include "U_KivoWAO_WindowsEditorOption.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"
#include "U_Morb3_StructView.h"

namespace {

// The position of `node` among its parent's children; -1 when it is not one of them.
int ChildIndex(const TKivo_Node& parent, const TKivo_Node* node)
{
    for (int i = 0; i < parent.GetChildCount(); ++i)
        if (parent.GetChild(i) == node)
            return i;
    return -1;
}

} // namespace

TFrmOptions::TFrmOptions(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(uikit::WindowName(kClassName));
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(570, 433);

    tv_Option = new T_Morb3_StructView(this);
    tv_Option->setObjectName(QStringLiteral("tv_Option"));
    tv_Option->setFixedWidth(178);
    // With this policy a right click emits customContextMenuRequested, which ShowTreePopup answers
    // with the menu that fits the picked node.
    tv_Option->setContextMenuPolicy(Qt::CustomContextMenu);
    OptionsPanel = new TKivoWAPanel(this);
    OptionsPanel->setObjectName(QStringLiteral("OptionsPanel"));

    bt_reset = new QPushButton(QStringLiteral("Reset"), this);
    bt_reset->setObjectName(QStringLiteral("bt_reset"));
    bt_OK = new QPushButton(QStringLiteral("OK"), this);
    bt_OK->setObjectName(QStringLiteral("bt_OK"));
    bt_OK->setDefault(true);
    bt_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    bt_Cancel->setObjectName(QStringLiteral("bt_Cancel"));

    // The tree on the left, the frame of its node beside it, the buttons below; a button as
    // wide as its text needs in any language, 75 pixels at least.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(8);
    layout->addWidget(tv_Option, 0, 0);
    layout->addWidget(OptionsPanel, 0, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : { bt_reset, bt_OK, bt_Cancel })
        button->setMinimumWidth(75);
    buttons->addWidget(bt_reset);
    // The stretch keeps Reset at the left edge and pushes OK and Cancel to the right.
    buttons->addStretch(1);
    buttons->addWidget(bt_OK);
    buttons->addWidget(bt_Cancel);
    layout->addLayout(buttons, 1, 0, 1, 2);
    layout->setRowStretch(0, 1);

    pm_server = new QMenu(this);
    pm_server->setObjectName(QStringLiteral("pm_server"));
    const auto item = [this](const char* name, const char* caption) {
        QAction* action = pm_server->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromUtf8(name));
        return action;
    };
    xi_addzarnserver = item("xi_addzarnserver", "Add Albarix server");
    xi_addftpserver = item("xi_addftpserver", "Add FTP server");
    xi_addfolder = item("xi_addfolder", "Add local folder");
    pm_server->addSeparator();
    xi_delete = item("xi_delete", "Delete");

    connect(bt_OK, &QPushButton::clicked, this, [this] { bt_OKClick(); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { bt_CancelClick(); });
    connect(bt_reset, &QPushButton::clicked, this, [this] { bt_resetClick(); });
    connect(pm_server, &QMenu::aboutToShow, this, [this] { pm_serverPopup(); });
    // The number is the kind that AddServer hands on to AskNewServer: 1 for an Albarix server, 0
    // for an FTP server, -1 for a local folder.
    connect(xi_addzarnserver, &QAction::triggered, this, [this] { AddServer(1); });
    connect(xi_addftpserver, &QAction::triggered, this, [this] { AddServer(0); });
    connect(xi_addfolder, &QAction::triggered, this, [this] { AddServer(-1); });
    connect(xi_delete, &QAction::triggered, this, [this] { xi_deleteClick(); });
    connect(tv_Option, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { ShowTreePopup(at); });
    tv_Option->OnBindNode
        = [this](T_Morb3_StructView* sender, TKivo_Node* node) { tv_OptionBindNode(sender, node); };
    // Comes last because FormCreate hands the engine and a callback to OptionsPanel, which has to
    // exist by then.
    FormCreate();
}

TFrmOptions::~TFrmOptions()
{
    // FormDestroy: the tree and the frames let go of the copy before it is freed, then the
    // engine goes.
    tv_Option->OnBindNode = nullptr;
    // The frames are child widgets, which Qt deletes only in the base class's destructor, after
    // the copy is gone; they have to drop their nodes here.
    ReleaseFrames();
    FData.reset();
    FKivo.reset();
}

void TFrmOptions::FormCreate()
{
    FKivo = std::make_unique<TKivo>();
    FKivo->SetOnInsertNode([this](TKivo_Project*, TKivo_Node* parent, TKivo_Node* node) {
        DoInsertNode(nullptr, parent, node);
    });
    FKivo->SetOnExtractNode([this](TKivo_Project*, TKivo_Node* parent, TKivo_Node* node) {
        DoExtractNode(nullptr, parent, node);
    });
    OptionsPanel->SetEngine(FKivo.get());
    OptionsPanel->SetOnUpdateNode([this](QWidget* sender, TKivo_Node* parent, TKivo_Node* node) {
        OptionsPanelUpdateNode(sender, parent, node);
    });
    // Holds fresh data until ShowModal assigns the shared options to it; the tree does not show it
    // before ShowCopy has run.
    FData = std::make_unique<TAlbarixData>();
}

void TFrmOptions::AppEventActivate(TLocaliser* localiser)
{
    // Later activations do nothing; otherwise every frame would be created and registered a second
    // time.
    if (FActivated)
        return;
    FActivated = true;
    const auto insert = [this](QWidget* sender, TKivo_Node* parent, TKivo_Node* node) {
        DoInsertNode(sender, parent, node);
    };
    const auto extract = [this](QWidget* sender, TKivo_Node* parent, TKivo_Node* node) {
        DoExtractNode(sender, parent, node);
    };
    // Each frame takes only its own class of node, so this order decides nothing.
    FServersPanel = new TKivoWAO_FTPServers(OptionsPanel);
    FServersPanel->OnInsertNode = insert;
    FServersPanel->OnExtractNode = extract;
    OptionsPanel->check(FServersPanel);
    FServerPanel = new TKivoWAO_FTPServer(OptionsPanel);
    // The list frame is passed in here, so it must be created before this one, whatever the order
    // of registering.
    FServerPanel->SetParentNode(FServersPanel);
    FServerPanel->OnInsertNode = insert;
    FServerPanel->OnExtractNode = extract;
    OptionsPanel->check(FServerPanel);
    FImagePanel = new TKivoWAO_ImagePanel(OptionsPanel);
    OptionsPanel->check(FImagePanel);
    FImportPanel = new TKivoWAO_ImportOption(OptionsPanel);
    OptionsPanel->check(FImportPanel);
    OptionsPanel->check(new TKivoWAO_Options(OptionsPanel));
    FPublishPanel = new TKivoWAO_PublishOptions(OptionsPanel);
    OptionsPanel->check(FPublishPanel);
    FWindowPanel = new TKivoWAO_WindowsEditorOption(OptionsPanel);
    FWindowPanel->OnUpdateThumbs = [this](QObject* sender) { DoUpdateThumbs(sender); };
    OptionsPanel->check(FWindowPanel);
    FLangPanel = new TKivoWAO_LangOption(OptionsPanel);
    FLangPanel->SetLocaliser(localiser);
    OptionsPanel->check(FLangPanel);
}

void TFrmOptions::ReleaseFrames()
{
    // Unbinding the panel is not enough: a frame that is not the bound one can still hold a node,
    // as FServersPanel does after ShowCopy gave it the server list. So each option frame is told
    // to let go as well.
    OptionsPanel->Bind(nullptr);
    for (TKivoW_AttributeFrame* frame : OptionsPanel->Frames())
        if (auto* option = dynamic_cast<optionframes::TOptionFrameBase*>(frame))
            option->ReleaseNode();
}

void TFrmOptions::ShowCopy()
{
    // The engine takes the copy's project before the tree is set to the engine, so that the tree
    // is built from the new nodes.
    FKivo->BindProject(FData->Data());
    tv_Option->SetKivo(FKivo.get());
    tv_Option->ExpandAll(QModelIndex());
    if (FServersPanel != nullptr)
        FServersPanel->SetNode(FData->FTPServers());
    // Nothing is bound until the user (or an index) picks a node.
    OptionsPanel->Bind(nullptr);
    // No node is picked after the rebuild, so there is no popup menu until tv_OptionBindNode
    // chooses one again.
    FTreePopup = nullptr;
}

int TFrmOptions::ShowModal(int index)
{
    // Must come before Assign, which may replace nodes that the frames still hold from the last
    // opening.
    ReleaseFrames();
    FData->Assign(*AlbarixData());
    ShowCopy();
    // Binds the panel directly rather than through the tree; a negative index leaves the panel
    // empty until the user picks a node.
    if (index >= 0)
        OptionsPanel->Bind(FData->Data()->Getn(index));
    return qtplatform::RunModal(*this);
}

void TFrmOptions::bt_OKClick()
{
    // Written back before the dialog closes, so a caller that sees kResultOK finds the shared
    // options already updated.
    AlbarixData()->Assign(*FData);
    done(kResultOK);
}

void TFrmOptions::bt_CancelClick()
{
    // The copy is dropped at the next opening.
    done(kResultCancel);
}

void TFrmOptions::bt_resetClick()
{
    // Only the dialog's copy is reset; the shared options stay as they are unless the user
    // confirms with OK, and Cancel still undoes the reset.
    ReleaseFrames();
    // The new copy is shown before the old one goes, so that the tree never shows freed nodes.
    std::unique_ptr<TAlbarixData> old = std::move(FData);
    FData = std::make_unique<TAlbarixData>();
    ShowCopy();
}

void TFrmOptions::tv_OptionBindNode(QObject* Sender, TKivo_Node* node)
{
    // The panel is not asked to bind a node when it is itself the source of the call.
    if (Sender != OptionsPanel)
        OptionsPanel->Bind(node);
    // Both a single target and the list of targets get the server menu. Any other node, or null,
    // fails both casts and leaves the tree without a menu.
    const bool targets = dynamic_cast<TKivo_Server*>(node) != nullptr
        || dynamic_cast<TKivoZarn_FTPServers*>(node) != nullptr;
    FTreePopup = targets ? pm_server : nullptr;
}

void TFrmOptions::ShowTreePopup(const QPoint& at)
{
    // Qt reports this position in viewport coordinates for a scroll area, so the viewport does the
    // mapping; mapping through the tree itself would shift the menu by the frame and any header.
    if (FTreePopup != nullptr)
        FTreePopup->popup(tv_Option->viewport()->mapToGlobal(at));
}

void TFrmOptions::OptionsPanelUpdateNode(QWidget*, TKivo_Node*, TKivo_Node* Node)
{
    // A target whose name changed shows the new name.
    if (Node != nullptr)
        tv_Option->ReinitNode(tv_Option->Get(Node));
    // Repaints even without a node, since a change may affect more than the one entry.
    tv_Option->viewport()->update();
}

void TFrmOptions::pm_serverPopup()
{
    // Decided at each opening: on the list node itself the menu offers only the adding commands.
    xi_delete->setVisible(
        dynamic_cast<TKivo_Server*>(tv_Option->GetFirstSelectedNode()) != nullptr);
}

void TFrmOptions::xi_deleteClick()
{
    TKivoZarn_FTPServers* list = FData->FTPServers();
    TKivo_Node* node = tv_Option->GetFirstSelectedNode();
    // Only a saved target of the list is deleted (never the list itself).
    if (list == nullptr || dynamic_cast<TKivo_Server*>(node) == nullptr
        || ChildIndex(*list, node) < 0)
        return;
    // The order matters. The tree entry goes first, while the node can still be looked up, then
    // the frames let go, as one of them may be showing this node.
    DoExtractNode(this, list, node);
    ReleaseFrames();
    // ReleaseFrames also took the list away from this frame, so it is handed back although the
    // list itself stays.
    if (FServersPanel != nullptr)
        FServersPanel->SetNode(list);
    // Last, because no view may refer to the node once the list has given it up.
    list->Remove(node);
}

void TFrmOptions::AddServer(int kind)
{
    TKivoZarn_FTPServers* list = FData->FTPServers();
    if (list == nullptr)
        return;
    std::unique_ptr<TKivo_Server> server = optionframes::AskNewServer(*list, kind);
    if (!server)
        return;
    // Add takes the owning pointer by reference and may empty it, so the plain pointer is kept for
    // telling the tree afterwards.
    TKivo_Server* added = server.get();
    // Add expects an owner of the base type, so ownership moves there first; whatever Add leaves
    // in it is freed when this function returns.
    std::unique_ptr<TKivo_Node> node = std::move(server);
    if (list->Add(node))
        DoInsertNode(this, list, added);
}

void TFrmOptions::DoInsertNode(QObject*, TKivo_Node* Parent, TKivo_Node* Node)
{
    if (Parent == nullptr || Node == nullptr)
        return;
    // A parent that the tree does not show has no entry, and the insertion is then ignored.
    const QModelIndex entry = tv_Option->Get(Parent);
    if (!entry.isValid())
        return;
    // The row is the node's place among its parent's children, so the node must already have been
    // added: a third child goes in at row 2. Expanding the parent afterwards makes the new entry
    // visible.
    tv_Option->InsertVirtualNode(entry, ChildIndex(*Parent, Node));
    tv_Option->ExpandAll(entry);
}

void TFrmOptions::DoExtractNode(QObject*, TKivo_Node*, TKivo_Node* Node)
{
    if (Node != nullptr)
        tv_Option->RemoveVirtualNode(tv_Option->Get(Node));
}

void TFrmOptions::DoUpdateThumbs(QObject*)
{
    // Without a listener the request ends here.
    if (OnPrerender)
        OnPrerender(this);
}

void TFrmOptions::LocaliseMe()
{
    // The texts may be translated before the first activation has created the frames, so each one
    // is checked.
    if (FServersPanel != nullptr) {
        LocaliseFrame(FServersPanel);
        FServersPanel->LocaliseTexts();
    }
    if (FServerPanel != nullptr)
        LocaliseFrame(FServerPanel);
    if (FImagePanel != nullptr)
        FImagePanel->LocaliseTexts();
    if (FImportPanel != nullptr)
        FImportPanel->LocaliseTexts();
    if (FPublishPanel != nullptr)
        FPublishPanel->LocaliseTexts();
    if (FWindowPanel != nullptr)
        FWindowPanel->LocaliseTexts();

    // The selection is remembered as a row number, because model indexes do not survive the
    // rebuild in ShowCopy. It stays -1, and nothing is selected again, unless exactly one entry is
    // selected; a tree without a model has no selection model to ask.
    int position = -1;
    if (const QModelIndexList selected = tv_Option->selectionModel() != nullptr
            ? tv_Option->selectionModel()->selectedIndexes()
            : QModelIndexList();
        selected.size() == 1)
        position = selected.front().row();

    // The copy is taken afresh: it carries the new display names.
    ReleaseFrames();
    // Edits in the copy that were not confirmed with OK are overwritten here by the shared
    // options.
    FData->Assign(*AlbarixData());
    ShowCopy();

    if (position >= 0) {
        const QModelIndex root = tv_Option->model()->index(0, 0);
        const QModelIndex entry = tv_Option->model()->index(position, 0, root);
        if (entry.isValid())
            tv_Option->setCurrentIndex(entry);
    }
}
