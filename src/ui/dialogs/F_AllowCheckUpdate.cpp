/*
 * Asks the update question and stores the outcome in the user's part of the registry. Both buttons
 * take the same path: the permission is written, then the state of the check box, then the dialog
 * ends with its result. The two values lie under different keys and are written independently, so
 * one can fail without stopping the other.
 */
#include "F_AllowCheckUpdate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "QtPlatform.h"

void WriteRegistryInteger(
    platform::RegRoot root, std::string_view key, std::string_view name, std::uint32_t value)
{
    try {
        platform::Registry reg(root);
        if (reg.OpenKey(key, true))
            reg.WriteDWord(name, value);
    } catch (const platform::RegistryError&) {
        // A store that cannot be written keeps its old answer; the reader's default applies.
    }
}

TFrm_AllowCheckUpdate::TFrm_AllowCheckUpdate(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_AllowCheckUpdate"));
    setWindowTitle(QStringLiteral("Check for Update"));
    resize(384, 105);
    auto* layout = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Do you want to check for a new version ?"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    CkdontAskAgain = new QCheckBox(QStringLiteral("Do not ask again"));
    CkdontAskAgain->setObjectName(QStringLiteral("CkdontAskAgain"));
    BtYes = new QPushButton(QStringLiteral("Yes"));
    BtYes->setObjectName(QStringLiteral("BtYes"));
    BtYes->setDefault(true);
    BtNo = new QPushButton(QStringLiteral("No"));
    BtNo->setObjectName(QStringLiteral("BtNo"));
    layout->addWidget(Label1, 0, 0, 1, 3);
    layout->addWidget(CkdontAskAgain, 1, 0);
    layout->addWidget(BtYes, 1, 1);
    layout->addWidget(BtNo, 1, 2);
    // The check box's column takes the spare width, which keeps Yes and No together at the right.
    layout->setColumnStretch(0, 1);
    connect(BtYes, &QPushButton::clicked, this, &TFrm_AllowCheckUpdate::BtYesClick);
    connect(BtNo, &QPushButton::clicked, this, &TFrm_AllowCheckUpdate::BtNoClick);
}

int TFrm_AllowCheckUpdate::ShowModal()
{
    return qtplatform::RunModal(*this);
}

void TFrm_AllowCheckUpdate::StoreAllowCheck(bool b)
{
    WriteRegistryInteger(platform::RegRoot::HKCU, kUpdateKey, kAllowCheckValue, b ? 1 : 0);
}

void TFrm_AllowCheckUpdate::StoreShowAgain()
{
    WriteRegistryInteger(
        platform::RegRoot::HKCU, kProgramKey, kShowAgainValue, CkdontAskAgain->isChecked() ? 0 : 1);
}

void TFrm_AllowCheckUpdate::BtYesClick()
{
    // Both values are written before done, so that code running after ShowModal already finds
    // them.
    StoreAllowCheck(true);
    StoreShowAgain();
    done(kResultYes);
}

void TFrm_AllowCheckUpdate::BtNoClick()
{
    // No is stored as an answer too: with the box unchecked it writes AllowCheck 0 and
    // ShowAllowCheckUpdate 1, a refusal that still lets the question come back.
    StoreAllowCheck(false);
    StoreShowAgain();
    done(kResultNo);
}
