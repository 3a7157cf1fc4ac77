// A translation or original-strings file of any content read into both tables, in both modes,
// written back and read again; every value decoded as a quoted literal. Encoding any text and
// decoding it again must give the text back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IniFile.h"
#include "StrUtils.h"
#include "U_LocaleFileFormat.h"
#include "U_StoredStrings.h"

namespace {

class Owner : public localisation::TableOwner {
public:
    Tin_code_strings* inCode = nullptr;
    std::int32_t CatalogueRevision() const override { return 31; }
    void SetModified() override { }
    void DoStoredStringNotify(TStored_string&, localisation::TableAction) override { }
    void WatchComponent(components::Component*) override { }
    Tin_code_strings* InCodeTable() override { return inCode; }
};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The codec on the raw input, as UTF-16 units and as text.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units[i / 2] = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    (void)LiteralToText(units);
    Check(LiteralToText(TextToLiteral(units)) == units);
    (void)LiteralToText(std::string_view(bytes));
    const std::string text = platform::Utf8OrAnsiToUtf8(bytes);
    Check(localisation::DecodePlainValue(localisation::EncodePlainValue(text)) == text);
    platform::TDateTime when;
    (void)localisation::TryParseEnUsDateTime(text, when);

    platform::IniFile ini;
    ini.LoadFromBytes(bytes);
    for (const std::string& section : ini.SectionNames()) {
        for (const std::string& key : ini.KeyNames(section))
            (void)LiteralToText(ini.ReadString(section, key));
    }

    Owner owner;
    Tin_code_strings inCode(&owner);
    Tin_comps_strings inComps(&owner);
    owner.inCode = &inCode;
    inCode.direct_add("OK");
    inComps.direct_add("FrmMain.Caption");
    inCode.Load(ini, false);
    inComps.Load(ini, false);
    inCode.Load(ini, true);
    inComps.Load(ini, true);
    inCode.update_locale(false);
    inComps.update_locale(false);

    platform::IniFile out;
    inCode.Save(out, true);
    inComps.Save(out, true);
    platform::IniFile again;
    again.LoadFromBytes(out.ToBytes());
    Check(again.SectionNames().size() == out.SectionNames().size());

    inCode.Load_original(ini);
    inComps.Load_original(ini);
    inCode.remove_obsolete();
    inComps.remove_obsolete();
    return 0;
}
