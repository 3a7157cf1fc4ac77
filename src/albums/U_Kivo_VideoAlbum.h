// The page filler of the video kinds and the aspect-ratio text of their data files.
#pragma once

#include "U_Kivo_Node.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The values a video album puts into its page, UTF-8 as everywhere inside.
struct TKivo_VideoPageValues {
    std::string Title;
    std::string Comments;
    std::string PDP;
    TColor4b TextColor;
    TColor4b BGColor;
    int MaxImageWidth = 0;
    int MaxImageHeight = 0;
    std::string Version;
};

// Fills `page` (bytes in Windows-1252) with `values` (placeholder, value; both Windows-1252):
// the occurrence that starts earliest is replaced first (at the same place, the placeholder
// earlier in the list wins) and the search goes on right after the inserted value, so a value
// is never searched again and the filling always ends. Matching is case-sensitive.
std::string FillPagePlaceholders(
    std::string_view page, const std::vector<std::pair<std::string, std::string>>& values);

// The video album's page: "%TITLE%", "%COMMENTS%" and "%PDP%" HTML-escaped, "%TEXTCOLOR%" and
// "%BACKCOLOR%" as six hexadecimal digits, "%WIDTH%", "%HEIGHT%" and "%Zarn_VERSION%". The page
// stays in Windows-1252; the values are converted to it (characters it lacks become "?").
std::string FillVideoPageTemplate(std::string_view page, const TKivo_VideoPageValues& values);

// Width / height as the data files write it: 15 significant digits, "." whatever the locale
// ("1.33333333333333" for 640 x 480, "2" for 800 x 400).
std::string VideoAspectRatioText(int width, int height);
