// The album-menu frame: the name and the folder of an album-menu page. The folder follows the
// name for as long as the two are equal.
//
// Main thread only.
#pragma once

#include "U_KivoW_AttributeFrame.h"

class QComboBox;
class QLineEdit;
class QTabWidget;
class TKivo_AlbumMenu;

class TKivoWA_AlbumMenu : public TKivoW_AttributeFrame {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWA_AlbumMenu";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWA_AlbumMenu(QWidget* parent = nullptr);

    void SetNode(TKivo_Node* node) override;
    TKivo_Node* GetNode() const override;
    bool accept(TKivo_Node* node) override;
    void refresh() override;

    QComboBox* cb_template = nullptr;
    QTabWidget* pc_menu = nullptr;
    QLineEdit* ed_name = nullptr;
    QLineEdit* ed_folder = nullptr;

    TKivo_AlbumMenu* FNode = nullptr;
    bool FRefreshing = false;

private:
    void ed_nameChange();
    void ed_folderChange();
};
