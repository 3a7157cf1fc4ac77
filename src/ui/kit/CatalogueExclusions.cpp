#include "CatalogueExclusions.h"

#include <string>

#include "U_KivoW_AttributeFrame.h"
#include "U_TranslatableProps.h"

namespace uikit {
namespace {

constexpr std::string_view kButtonDialogs[] = { "TFrmProperties", "TFrmOptions", "TFrmNewServer",
    "TFrmBuy", "TFrmSelectAlbum", "TFrmNewAlbum", "TfrmPublish", "TfrmPublished",
    "TFrmAddLoginPassword", "TfrmUpdatePreview", "TfrmNewProject" };

// LocaliseFrame runs on these, and also on the options' saved-target frames.
constexpr std::string_view kSharedTextFrames[]
    = { "TKivoWA_Album", "TKivoWA_VideoAlbum", "TKivoWA_Slide", "TKivoWA_ImageWall",
          "TKivoWA_SlideShow", "TKivoWA_Piclens", "TKivoWA_PhotoAlbum", "TKivoWA_Server" };
constexpr std::string_view kTargetListFrames[] = { "TKivoWAO_FTPServers", "TKivoWAO_FTPServer" };

// Whole paths: every text of these the code sets.
constexpr const char* kExcluded[] = {
    // The main window: the start page's navigation panel, the status text, the file dialogs
    // (titled for each use), and the items that repeat another one (the "Edit" page and
    // Window > Edit repeat the Edit menu, which takes the in-code "Edit"; the popup items and
    // buttons repeat the menus).
    "FrmMain.htl_Nav",
    "FrmMain.lb_info1",
    "FrmMain.OpenDialog",
    "FrmMain.SaveDialog",
    "FrmMain.OpenProjectDialog",
    "FrmMain.od_import",
    "FrmMain.sd_selectfolder",
    "FrmMain.xi_Edit",
    "FrmMain.xi_windowedit",
    "FrmMain.ts_server",
    "FrmMain.dp_Export",
    "FrmMain.jbt_publish",
    "FrmMain.jbt_publishselected",
    "FrmMain.tbi_addpicture",
    "FrmMain.tbi_cooliris",
    "FrmMain.tbi_publishselectedalbum",
    "FrmMain.pmsv_addpicture",
    "FrmMain.pmsv_addfolder",
    "FrmMain.pmsv_cut",
    "FrmMain.pmsv_copy",
    "FrmMain.pmsv_paste",
    "FrmMain.pmsv_delete",
    "FrmMain.pmsv_publishselectedalbum",
    "FrmMain.pmil_addpicture",
    "FrmMain.pmil_addfolder",
    "FrmMain.pmil_cut",
    "FrmMain.pmil_copy",
    "FrmMain.pmil_paste",
    "FrmMain.pmil_delete",
    // Windows whose captions the code names: the publish window and the options dialog repeat
    // a menu item, the visitor dialog says whether a visitor is added or edited.
    "frmPublish",
    "FrmOptions",
    "FrmAddLoginPassword",
    // Texts filled in while the windows work: addresses, versions, counts, progress, messages.
    "frmPublish.lb_message",
    "frmPublish.lb_url",
    "frmPublish.lb_remainingtime",
    "frmPublished.lb_url",
    "FrmAbout.lb_buy",
    "FrmAbout.lb_Copyright",
    "FrmAbout.lb_version",
    "FrmAbout.lb_website",
    "FrmAddLoginPassword.lb_message",
    "FrmBuy.lb_message",
    "FrmLoading.lb_warningmessage",
    "FrmLoading.lb_remaining",
    "frmAddPhoto.lb_remainingtime",
    "FrmNewAlbum.ed_comments",
    "FrmSelectAlbum.cb_list",
    // The option frames: their texts are the options dialog's own (LocaliseMe).
    "KivoWAO_Options",
    "KivoWAO_LangOption.LocaleList",
    "KivoWAO_FTPServers.Label1",
    "KivoWAO_FTPServers.bt_albarix",
    "KivoWAO_FTPServers.bt_FTPServer",
    "KivoWAO_FTPServers.bt_localfolder",
    "KivoWAO_ImagePanel.gp_default",
    "KivoWAO_ImagePanel.gp_focused",
    "KivoWAO_ImagePanel.gp_selected",
    "KivoWAO_ImagePanel.lb_defaultborderwidthsize",
    "KivoWAO_ImagePanel.lb_focusedborderwidthsize",
    "KivoWAO_ImagePanel.lb_selectedborderwidthsize",
    "KivoWAO_ImportOption.gb_subtitle",
    "KivoWAO_ImportOption.rb_nosubtitle",
    "KivoWAO_ImportOption.rb_filename",
    "KivoWAO_PublishOptions.cb_sendmail",
    "KivoWAO_PublishOptions.gb_connections",
    "KivoWAO_PublishOptions.lb_t",
    "KivoWAO_PublishOptions.lb_f",
    "KivoWAO_WindowsEditorOption.gb_window",
    "KivoWAO_WindowsEditorOption.cb_project",
    "KivoWAO_WindowsEditorOption.cb_parameters",
    "KivoWAO_WindowsEditorOption.cb_export",
    "KivoWAO_WindowsEditorOption.cb_infolog",
    "KivoWAO_WindowsEditorOption.gb_windowproperties",
    "KivoWAO_WindowsEditorOption.cb_smallicon",
    "KivoWAO_WindowsEditorOption.cb_bigicon",
    "KivoWAO_WindowsEditorOption.cb_verybigicon",
    "KivoWAO_WindowsEditorOption.gb_cache",
    "KivoWAO_WindowsEditorOption.lb_clearCache",
    "KivoWAO_WindowsEditorOption.bt_clear",
    // Editor-frame controls filled from the node or from data.
    "KivoWA_StdAlbumRenderer.lb_size",
    "KivoWA_PreviewAlbumRenderer.lb_size",
};

// Controls whose editor frames fill them from the edited node or from the template list.
constexpr std::string_view kNodeFilledControls[]
    = { "m_title", "m_comments", "m_pdp", "m_caption", "cb_template" };
constexpr std::string_view kNodeFilledFrames[]
    = { "TKivoWA_Album", "TKivoWA_VideoAlbum", "TKivoWA_Slide", "TKivoWA_ImageWall",
          "TKivoWA_SlideShow", "TKivoWA_Piclens", "TKivoWA_PhotoAlbum", "TKivoWA_AlbumMenu" };

// One property only.
struct PropertyExclusion {
    const char* property;
    const char* path;
};
constexpr PropertyExclusion kPropertyExcluded[] = {
    // Toolbar and panel buttons whose hints repeat the menu item they stand for.
    { "Hint", "FrmMain.xi_createnewalbum" },
    { "Hint", "FrmMain.tbi_emptyproject" },
    { "Hint", "FrmMain.tbi_addalbum" },
    { "Hint", "FrmMain.tbi_addmenu" },
    { "Hint", "FrmMain.tbi_addfolder" },
    { "Hint", "FrmMain.tbi_publish" },
    { "Hint", "FrmMain.tbi_projectaddpicture" },
    { "Hint", "FrmMain.tbi_projectimport" },
    { "Hint", "FrmMain.tbi_projectaddobject" },
    // The about box's title is the program's name in a bold face of the desktop's font.
    { "Font", "FrmAbout.lb_Albarix" },
};

std::string WindowPath(std::string_view className)
{
    if (!className.empty() && className[0] == 'T')
        className.remove_prefix(1);
    return std::string(className);
}

Tsaved_prop* Row(Tsaved_props& props, std::string_view name)
{
    for (std::size_t i = 0; i < props.Count(); ++i)
        if (props.Items(i).name == name)
            return &props.Items(i);
    return nullptr;
}

} // namespace

std::span<const std::string_view> ButtonDialogs()
{
    return kButtonDialogs;
}

std::span<const std::string_view> SharedTextFrames()
{
    return kSharedTextFrames;
}

void ExcludeCodeSetTexts(Tsaved_props& props)
{
    for (const char* path : kExcluded)
        props.excluded.insert(path);
    for (std::string_view dialog : kButtonDialogs)
        for (const char* button : { ".bt_ok", ".bt_cancel" })
            props.excluded.insert(WindowPath(dialog) + button);
    const std::vector<std::string_view> shared = LocaliseFrameControls();
    for (std::span<const std::string_view> frames :
        { std::span<const std::string_view>(kSharedTextFrames),
            std::span<const std::string_view>(kTargetListFrames) })
        for (std::string_view frame : frames)
            for (std::string_view control : shared)
                props.excluded.insert(WindowPath(frame) + "." + std::string(control));
    for (std::string_view frame : kNodeFilledFrames)
        for (std::string_view control : kNodeFilledControls)
            props.excluded.insert(WindowPath(frame) + "." + std::string(control));
    // The visitor toolbar's items keep their captions; LocaliseFrame gives them their hints.
    if (Tsaved_prop* hint = Row(props, "Hint")) {
        for (std::string_view frame : kSharedTextFrames)
            for (const char* item : { ".xi_add", ".xi_remove", ".xi_removeall", ".xi_edit" })
                hint->components.insert(WindowPath(frame) + item);
    }
    for (const PropertyExclusion& e : kPropertyExcluded)
        if (Tsaved_prop* row = Row(props, e.property))
            row->components.insert(e.path);
}

} // namespace uikit
