// The publishing frame of the options dialog: the hosting service's notice after a
// publication, and how many files a publication sends at the same time (1 to 8).
#pragma once

#include "KivoWAO_OptionFrame.h"
#include "U_KivoZarn_PublishOption.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class TKivoSpinEditf;

class TKivoWAO_PublishOptions : public optionframes::TOptionFrame<TKivoZarn_PublishOption> {
public:
    static constexpr const char* kClassName = "TKivoWAO_PublishOptions";
    const char* ClassName() const override { return kClassName; }

    // The spin edit's limits: the option's default (4) lies between them.
    static constexpr int kMinConnections = 1;
    static constexpr int kMaxConnections = 8;

    explicit TKivoWAO_PublishOptions(QWidget* owner = nullptr);

    void refresh() override;
    void cb_sendmailClick();
    void se_connectionsChange();
    void LocaliseTexts();

    QCheckBox* cb_sendmail = nullptr;
    QGroupBox* gb_connections = nullptr;
    QLabel* lb_t = nullptr;
    TKivoSpinEditf* se_connections = nullptr;
    QLabel* lb_f = nullptr;
};
