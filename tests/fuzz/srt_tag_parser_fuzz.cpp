// A subtitle text of any content parsed into a block tree, cleaned of blanks around line breaks,
// walked in preorder both ways and mapped onto a style's colours.
#include "U_SrtTagParser.h"
#include "U_SrtTags.h"
#include "U_SsaTag.h"
#include "U_TypeSetting.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const bool started = [] {
        SrtTagParserInit();
        SrtTagsInit();
        SsaTagInit();
        return true;
    }();
    (void)started;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TSrtBloc root(text);
    const std::string rest = root.parse();
    if (!rest.empty())
        std::abort(); // a root has no closing tag: nothing may be left after it
    root.CleanBlankCharacters(root);
    (void)root.LineCount();
    (void)root.HasColoredText();
    int walked = 0;
    for (TSrtBloc* b = &root; b && walked < 4096; b = root.Next(b), ++walked)
        if (b != &root && root.Next(root.Prev(b)) != b)
            std::abort(); // Prev and Next must be inverse walks of the preorder
    TTypeSettingEntry style;
    int index = 0;
    (void)root.ParseColors(style, index);
    (void)SsaStrToFloat(text, 0);
    return 0;
}
