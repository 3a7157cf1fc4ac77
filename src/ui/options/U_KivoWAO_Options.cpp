/*
 * Builds an empty frame that is named and starts hidden.
 */
#include "U_KivoWAO_Options.h"

TKivoWAO_Options::TKivoWAO_Options(QWidget* owner)
    : TOptionFrame(owner)
{
    NameFrame();
    setVisible(false);
}
