// The web-space notice: the publish window shows it when the hosting service reports the
// account's space full; OK opens the service's page where more space is bought.
//
// Main thread only.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

class TFrmBuy : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultOK = 1;
    static constexpr int kResultCancel = 2;

    explicit TFrmBuy(QWidget* parent = nullptr);

    // Shows the dialog with the text the caller put into lb_message: 1 after OK, 2 after Cancel.
    int ShowModal();

    void bt_okClick();
    void bt_cancelClick();

    QLabel* lb_message = nullptr;
    QPushButton* bt_ok = nullptr;
    QPushButton* bt_cancel = nullptr;
};

namespace serverframes {
// The hosting service's web-space purchase page (translated, so that a translation may point
// to a page in its language); empty when no web site is configured.
std::string WebSpacePurchasePage();
} // namespace serverframes
