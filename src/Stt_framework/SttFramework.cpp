/*
 * Starts the subtitle modules in a fixed order; of these, only the tag parser and typesetting are
 * ended again.
 */
#include "SttFramework.h"

#include "U_Convolution.h"
#include "U_SrtTagParser.h"
#include "U_SrtTags.h"
#include "U_SsaTag.h"
#include "U_TypeSetting.h"

void SttFrameworkInit()
{
    TypeSettingInit();
    SrtTagParserInit();
    SrtTagsInit();
    SsaTagInit();
    ConvolutionInit();
}

void SttFrameworkDone()
{
    SrtTagParserDone();
    TypeSettingDone();
}
