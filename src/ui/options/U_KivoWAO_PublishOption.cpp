/*
 * Edits two publishing options, a check box and a number of simultaneous transfers. User changes
 * go from the controls to the node through the two handlers, and refresh goes the other way.
 * FRefreshing keeps the loading of the controls from being taken for a user's change.
 */
#include "U_KivoWAO_PublishOption.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "TKivoSpinEditf.h"
#include "U_Localise.h"

TKivoWAO_PublishOptions::TKivoWAO_PublishOptions(QWidget* owner)
    : TOptionFrame(owner)
{
    NameFrame();
    setVisible(false);
    cb_sendmail = new QCheckBox(this);
    cb_sendmail->setObjectName(QStringLiteral("cb_sendmail"));
    gb_connections = new QGroupBox(this);
    gb_connections->setObjectName(QStringLiteral("gb_connections"));
    lb_t = new QLabel(gb_connections);
    lb_t->setObjectName(QStringLiteral("lb_t"));
    se_connections = new TKivoSpinEditf(gb_connections);
    se_connections->setObjectName(QStringLiteral("se_connections"));
    // The control is a floating-point spin box; without decimals it steps through whole numbers.
    se_connections->setDecimals(0);
    // The range is set before the value, as the spin box clamps each value to the range it has at
    // that moment.
    se_connections->setRange(kMinConnections, kMaxConnections);
    se_connections->setValue(1);
    lb_f = new QLabel(gb_connections);
    lb_f->setObjectName(QStringLiteral("lb_f"));
    auto* row = new QHBoxLayout(gb_connections);
    row->addWidget(lb_t);
    row->addWidget(se_connections);
    row->addWidget(lb_f);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cb_sendmail);
    layout->addWidget(gb_connections);
    layout->addStretch(1);
    LocaliseTexts();
    // A click signal comes from the user, not from setChecked. The spin box below also signals
    // when setValue changes it, so its handler depends on FRefreshing. Connecting after
    // setValue(1) keeps that first value from reaching the handler.
    connect(cb_sendmail, &QCheckBox::clicked, this, [this] { cb_sendmailClick(); });
    connect(
        se_connections, &QDoubleSpinBox::valueChanged, this, [this] { se_connectionsChange(); });
}

void TKivoWAO_PublishOptions::LocaliseTexts()
{
    gb_connections->setTitle(optionframes::Caption(*gb_connections, Localise("Connections")));
    lb_t->setText(optionframes::Caption(*lb_t, Localise("Transfer up to")));
    lb_f->setText(optionframes::Caption(*lb_f, Localise("files at the same time")));
    cb_sendmail->setText(optionframes::Caption(*cb_sendmail, Localise("send e-mail...")));
}

void TKivoWAO_PublishOptions::refresh()
{
    TKivoW_AttributeFrame::refresh();
    if (FNode == nullptr)
        return;
    FRefreshing = true;
    cb_sendmail->setChecked(FNode->GetSendEmail());
    // A stored value outside the limits shows clamped; it is written only when the user
    // changes the spin edit.
    se_connections->setValue(FNode->GetConnections());
    // Cleared after the last control is loaded: a stored 20 shows as 8, and the handler, still
    // blocked at that point, leaves the 20 in the node.
    FRefreshing = false;
}

void TKivoWAO_PublishOptions::cb_sendmailClick()
{
    if (FRefreshing || FNode == nullptr)
        return;
    FNode->SetSendEmail(cb_sendmail->isChecked());
}

void TKivoWAO_PublishOptions::se_connectionsChange()
{
    if (FRefreshing || FNode == nullptr)
        return;
    FNode->SetConnections(se_connections->IntValue());
}
