#include "F_About.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "F_Buy.h"
#include "Format.h"
#include "QtPlatform.h"
#include "Registry.h"
#include "ServerFrameKit.h"
#include "U_Localise.h"
#include "U_VersionInfo.h"

namespace aboutbox {

std::string CopyrightText(int currentYear)
{
    // Both years are filled into the translated text: with currentYear 2024 the pattern gives
    // 2008-2024.
    return platform::Format(
        Localise("Copyright \xC2\xA9 %d-%d Corvantis"), { TFrmAbout::kFirstYear, currentYear });
}

std::string MakerPage(const char* valueName)
{
    // The override applies to this one value name. A variable that is set wins even when its text
    // is empty, and the registry is then not read.
    if (std::string_view(valueName) == "HomeUrl")
        if (const char* env = std::getenv("ALBARIX_HOME_URL"))
            return env;
    // The order is the precedence: the first root with a non-empty value ends the search. An empty
    // value under HKCU counts as unset, so it does not hide one under HKLM.
    for (platform::RegRoot root : { platform::RegRoot::HKCU, platform::RegRoot::HKLM }) {
        try {
            platform::Registry reg(root);
            // A missing key is normal for either root, so the search moves on to the next one.
            if (!reg.OpenKeyReadOnly(TFrmAbout::kWebSettingsKey))
                continue;
            if (std::optional<std::string> value = reg.ReadString(valueName);
                value && !value->empty())
                return *value;
        } catch (const platform::RegistryError&) {
            // A value of another type is no address: as if it were not set.
        }
    }
    return {};
}

std::string MakerHomePage()
{
    return MakerPage("HomeUrl");
}

} // namespace aboutbox

namespace {

QLabel* NamedLabel(const char* name, const QString& text = {})
{
    // Made without a parent: the label gets its owner when the layout holding it is installed, so
    // a label that is put in no layout would have to be deleted by its maker.
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

TFrmAbout::TFrmAbout(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("About"));
    resize(365, 290);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    img_Burn = NamedLabel("img_Burn");
    img_Burn->setFixedSize(64, 64);
    img_Burn->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    lb_Albarix = NamedLabel("lb_Albarix", QStringLiteral("Albarix"));
    QFont title = lb_Albarix->font();
    title.setBold(true);
    title.setPixelSize(13);
    lb_Albarix->setFont(title);
    lb_Copyright = NamedLabel("lb_Copyright");
    lb_website = serverframes::NewLinkLabel(this, "lb_website", [this] { lb_websiteClick(); });
    lb_buy = serverframes::NewLinkLabel(this, "lb_buy", [this] { lb_buyClick(); });
    serverframes::SetLinkCaption(lb_buy, "Add more web space");
    head->addWidget(img_Burn, 0, 0, 4, 1, Qt::AlignTop);
    head->addWidget(lb_Albarix, 0, 1);
    head->addWidget(lb_Copyright, 1, 1);
    head->addWidget(lb_website, 2, 1);
    head->addWidget(lb_buy, 3, 1);
    layout->addLayout(head);

    gb_info = new QGroupBox(QStringLiteral("Version info"));
    gb_info->setObjectName(QStringLiteral("gb_info"));
    auto* info = new QHBoxLayout(gb_info);
    lb_zarn = NamedLabel("lb_zarn", QStringLiteral("Albarix"));
    lb_version = NamedLabel("lb_version");
    lb_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    info->addWidget(lb_zarn);
    // The stretch gives the version label all the spare width, so that its right-aligned text ends
    // at the box's edge.
    info->addWidget(lb_version, 1);
    layout->addWidget(gb_info);

    gb_credits = new QGroupBox(QStringLiteral("Credits"));
    gb_credits->setObjectName(QStringLiteral("gb_credits"));
    auto* credits = new QVBoxLayout(gb_credits);
    lb_credits1 = NamedLabel("lb_credits1", QStringLiteral("Windows and dialogs: Qt"));
    lb_credits2 = NamedLabel(
        "lb_credits2", QStringLiteral("Pictures: libjpeg-turbo, libpng, giflib, libtiff, libwebp"));
    credits->addWidget(lb_credits1);
    credits->addWidget(lb_credits2);
    layout->addWidget(gb_credits);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bt_close = new QPushButton(QStringLiteral("Close"));
    bt_close->setObjectName(QStringLiteral("bt_close"));
    bt_close->setDefault(true);
    buttons->addWidget(bt_close);
    layout->addLayout(buttons);

    connect(bt_close, &QPushButton::clicked, this, &TFrmAbout::bt_closeClick);
    // This must come last, since UpdateForm writes to labels created above.
    UpdateForm();
}

int TFrmAbout::ShowModal()
{
    // The purchase page may have been set or cleared since the last showing, and the box can be
    // shown more than once.
    UpdateLinks();
    return qtplatform::RunModal(*this);
}

void TFrmAbout::UpdateForm()
{
    lb_Copyright->setText(
        QString::fromStdString(aboutbox::CopyrightText(QDate::currentDate().year())));
    TVersionInfo version;
    version.GetProcessInfos();
    lb_version->setText(QString::fromStdString(version.FileVersion()));
    serverframes::SetLinkCaption(lb_website, aboutbox::MakerHomePage());
    UpdateLinks();
}

void TFrmAbout::UpdateLinks()
{
    // The link is live exactly when Help > "Add more web space" is enabled: the purchase page
    // is a setting, empty until the hosting service is configured.
    serverframes::SetLinkLive(
        lb_buy, serverframes::IsWebAddress(serverframes::WebSpacePurchasePage()));
}

void TFrmAbout::bt_closeClick()
{
    done(kResultClose);
}

void TFrmAbout::lb_buyClick()
{
    serverframes::OpenWebAddress(serverframes::WebSpacePurchasePage());
}

void TFrmAbout::lb_websiteClick()
{
    // The address is read again here, not taken from the label. Without one the click does
    // nothing, as the suffix alone would be no address.
    const std::string home = aboutbox::MakerHomePage();
    if (!home.empty())
        serverframes::OpenWebAddress(home + "?from=zarn_app");
}
