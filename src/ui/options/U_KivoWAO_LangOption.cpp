/*
 * Fills the frame to its edges with a sorted language list. The frame keeps no localiser of its
 * own: both accessors go straight to the list, so the two cannot disagree.
 */
#include "U_KivoWAO_LangOption.h"

#include <QVBoxLayout>

#include "U_LocaleListBox.h"

TKivoWAO_LangOption::TKivoWAO_LangOption(QWidget* owner)
    : TOptionFrame(owner)
{
    NameFrame();
    setVisible(false);
    FLocaleList = new TLocaleListBox(this);
    FLocaleList->setObjectName(QStringLiteral("LocaleList"));
    FLocaleList->setSortingEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FLocaleList);
}

TLocaliser* TKivoWAO_LangOption::Localiser() const
{
    return FLocaleList->localiser();
}

void TKivoWAO_LangOption::SetLocaliser(TLocaliser* value)
{
    FLocaleList->set_localiser(value);
}
