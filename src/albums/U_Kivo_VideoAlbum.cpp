#include "U_Kivo_VideoAlbum.h"

#include "Format.h"
#include "StrUtils.h"
#include "U_Kivo_FTPExportable.h"

std::string FillPagePlaceholders(
    std::string_view page, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string out;
    out.reserve(page.size());
    std::size_t from = 0;
    for (;;) {
        std::size_t best = std::string_view::npos;
        const std::pair<std::string, std::string>* which = nullptr;
        for (const auto& v : values) {
            if (v.first.empty())
                continue;
            const std::size_t at = page.find(v.first, from);
            if (at < best) {
                best = at;
                which = &v;
            }
        }
        if (!which) {
            out.append(page.substr(from));
            return out;
        }
        out.append(page.substr(from, best - from));
        out += which->second;
        from = best + which->first.size();
    }
}

std::string FillVideoPageTemplate(std::string_view page, const TKivo_VideoPageValues& v)
{
    auto ansi = [](std::string_view text) { return platform::Utf8ToAnsi(text); };
    const std::vector<std::pair<std::string, std::string>> values {
        { "%TITLE%", ansi(HtmlEscapeMarked(v.Title)) },
        { "%COMMENTS%", ansi(HtmlEscapeMarked(v.Comments)) },
        { "%PDP%", ansi(HtmlEscapeMarked(v.PDP)) },
        { "%TEXTCOLOR%", Color4bToHex(v.TextColor) },
        { "%WIDTH%", std::to_string(v.MaxImageWidth) },
        { "%HEIGHT%", std::to_string(v.MaxImageHeight) },
        { "%BACKCOLOR%", Color4bToHex(v.BGColor) },
        { "%Zarn_VERSION%", ansi(v.Version) },
    };
    return FillPagePlaceholders(page, values);
}

std::string VideoAspectRatioText(int width, int height)
{
    return platform::FloatToStrGeneral(
        static_cast<double>(width) / static_cast<double>(height), 15, 0, '.');
}
