// The main-window frame of the options dialog: which panels the main window shows, its
// toolbar icon size, and "Clear cache", which empties the thumbnail cache.
#pragma once

#include <functional>

#include "ClearFolder.h"
#include "KivoWAO_OptionFrame.h"
#include "U_KivoZarn_WindowsEditorOption.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TKivoWAO_WindowsEditorOption
    : public optionframes::TOptionFrame<TKivoZarn_WindowsEditorOption> {
public:
    static constexpr const char* kClassName = "TKivoWAO_WindowsEditorOption";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWAO_WindowsEditorOption(QWidget* owner = nullptr);

    void refresh() override;
    void cb_projectClick();
    void cb_parametersClick();
    void cb_exportClick();
    void cb_infologClick();
    void cb_smalliconClick();
    void cb_bigiconClick();
    void cb_verybigiconClick();
    // Empties the thumbnail cache (ClearFolder), says so, then raises OnUpdateThumbs so that
    // the thumbnails are drawn again. The option node is not changed.
    void bt_clearClick();
    void LocaliseTexts();

    // Raised after the cache was cleared (Sender = the frame).
    std::function<void(QObject* Sender)> OnUpdateThumbs;

    QGroupBox* gb_window = nullptr;
    QCheckBox* cb_project = nullptr;
    QCheckBox* cb_parameters = nullptr;
    QCheckBox* cb_export = nullptr;
    QCheckBox* cb_infolog = nullptr;
    QGroupBox* gb_windowproperties = nullptr;
    QRadioButton* cb_smallicon = nullptr;
    QRadioButton* cb_bigicon = nullptr;
    QRadioButton* cb_verybigicon = nullptr;
    QGroupBox* gb_cache = nullptr;
    QLabel* lb_clearCache = nullptr;
    QPushButton* bt_clear = nullptr;

private:
    // The icon size: the two flags, then the radio buttons again.
    void SetIcons(bool big, bool veryBig);
};
