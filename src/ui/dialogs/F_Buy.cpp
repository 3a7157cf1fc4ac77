/*
 * Shows the web-space notice and supplies the address of the purchase page, which the about box
 * uses as well. The caller fills lb_message before ShowModal.
 */
#include "F_Buy.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "QtPlatform.h"
#include "ServerFrameKit.h"
#include "U_KivoW_AttributeFrame.h"
#include "WidgetKit.h"

namespace serverframes {

std::string WebSpacePurchasePage()
{
    const std::string page = HostingPage("/buy.php?from=zarn_app");
    // An empty page skips the translation and stays empty, which callers test to learn that there
    // is nothing to open.
    return page.empty() ? page : uikit::LocalisedWebAddress(page);
}

} // namespace serverframes

TFrmBuy::TFrmBuy(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBuy"));
    setWindowTitle(QStringLiteral("Buy"));
    resize(340, 100);
    auto* layout = new QGridLayout(this);
    lb_message = new QLabel;
    lb_message->setObjectName(QStringLiteral("lb_message"));
    lb_message->setWordWrap(true);
    lb_message->setMinimumSize(324, 53);
    layout->addWidget(lb_message, 0, 0);
    QHBoxLayout* buttons = serverframes::DialogButtons("bt_ok", "OK", bt_ok, bt_cancel);
    layout->addLayout(buttons, 1, 0);
    connect(bt_ok, &QPushButton::clicked, this, &TFrmBuy::bt_okClick);
    connect(bt_cancel, &QPushButton::clicked, this, &TFrmBuy::bt_cancelClick);
}

int TFrmBuy::ShowModal()
{
    // Done at each showing, not once in the constructor, so the buttons follow a language changed
    // in between.
    LocaliseFormButtons(this);
    return qtplatform::RunModal(*this);
}

void TFrmBuy::bt_okClick()
{
    serverframes::OpenWebAddress(serverframes::WebSpacePurchasePage());
    done(kResultOK);
}

void TFrmBuy::bt_cancelClick()
{
    done(kResultCancel);
}
