// The language frame of the options dialog: the list of the installed languages. Picking one
// changes the program's language at once; the language option node itself holds no value.
#pragma once

#include "KivoWAO_OptionFrame.h"
#include "U_KivoZarn_LangOption.h"

class TLocaleListBox;
class TLocaliser;

class TKivoWAO_LangOption : public optionframes::TOptionFrame<TKivoZarn_LangOption> {
public:
    static constexpr const char* kClassName = "TKivoWAO_LangOption";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWAO_LangOption(QWidget* owner = nullptr);

    // The localiser the list shows and changes (nil: an empty list).
    TLocaliser* Localiser() const;
    void SetLocaliser(TLocaliser* value);
    TLocaleListBox* LocaleList() const { return FLocaleList; }

private:
    TLocaleListBox* FLocaleList = nullptr; // a child of the frame
};
