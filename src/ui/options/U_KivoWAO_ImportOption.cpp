/*
 * Edits one yes-or-no option of the node through two radio buttons. A click writes true or false
 * to the node, and refresh checks the button that matches the node's value. FRefreshing is on
 * while the buttons are loaded, and the click handlers do nothing during that time or without a
 * node.
 */
#include "U_KivoWAO_ImportOption.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "U_Localise.h"

TKivoWAO_ImportOption::TKivoWAO_ImportOption(QWidget* owner)
    : TOptionFrame(owner)
{
    NameFrame();
    setVisible(false);
    gb_subtitle = new QGroupBox(this);
    gb_subtitle->setObjectName(QStringLiteral("gb_subtitle"));
    rb_nosubtitle = new QRadioButton(gb_subtitle);
    rb_nosubtitle->setObjectName(QStringLiteral("rb_nosubtitle"));
    // One button is checked from the start, so the group shows a choice before a node is loaded.
    rb_nosubtitle->setChecked(true);
    rb_filename = new QRadioButton(gb_subtitle);
    rb_filename->setObjectName(QStringLiteral("rb_filename"));
    auto* group = new QVBoxLayout(gb_subtitle);
    group->addWidget(rb_nosubtitle);
    group->addWidget(rb_filename);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gb_subtitle);
    layout->addStretch(1);
    // Needs the group box and both buttons to exist already.
    LocaliseTexts();
    // A click on a radio button, not a change of its state: refresh checks them too.
    connect(rb_filename, &QRadioButton::clicked, this, [this] { rb_filenameClick(); });
    connect(rb_nosubtitle, &QRadioButton::clicked, this, [this] { rb_nosubtitleClick(); });
}

void TKivoWAO_ImportOption::LocaliseTexts()
{
    gb_subtitle->setTitle(optionframes::Caption(*gb_subtitle, Localise("Subtitle")));
    rb_nosubtitle->setText(
        optionframes::Caption(*rb_nosubtitle, Localise("Do not import comments.")));
    rb_filename->setText(
        optionframes::Caption(*rb_filename, Localise("Import filename as comments.")));
}

void TKivoWAO_ImportOption::refresh()
{
    TKivoW_AttributeFrame::refresh();
    if (FNode == nullptr)
        return;
    FRefreshing = true;
    // Checking one button unchecks the other, since radio buttons with the same parent exclude
    // each other; neither has to be cleared here.
    if (FNode->GetSubtitleFromFileName())
        rb_filename->setChecked(true);
    else
        rb_nosubtitle->setChecked(true);
    FRefreshing = false;
}

void TKivoWAO_ImportOption::rb_filenameClick()
{
    if (FRefreshing || FNode == nullptr)
        return;
    FNode->SetSubtitleFromFileName(true);
}

void TKivoWAO_ImportOption::rb_nosubtitleClick()
{
    if (FRefreshing || FNode == nullptr)
        return;
    FNode->SetSubtitleFromFileName(false);
    refresh();
}
