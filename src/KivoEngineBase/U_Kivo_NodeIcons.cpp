/*
 * Decodes PNG data built into the program into 32 x 32 bitmaps and keeps those of the node types
 * in a table. The table runs parallel to the list of names, so a name's index is also its icon's
 * index. Look-ups hand out bare pointers into the table, so none of them may be used after
 * FreeKivoNodeIcons.
 */
#include "U_Kivo_NodeIcons.h"

#include <array>
#include <memory>

#include <QImage>

#include "KivoNodeIconData.h"
#include "U_Bitmap32.h"

namespace {

constexpr std::array<const char*, 14> kIconNames = { "BM_VIDEO", "BM_Menu", "BM_GROUP",
    "BM_TRANSFORM", "BM_TEXTURETRANSFORM", "BM_SHAPE", "BM_TEXTURE", "BM_BOX", "BM_PLANE",
    "BM_SWITCH", "BM_AUDIO", "BM_TIMER", "BM_FONTSTYLE", "BM_TEXT" };

// Filled by the start-up step on the main thread, read by any thread afterwards.
std::array<std::unique_ptr<TBitmap32>, kIconNames.size()> gIcons;

// The icon's picture from the files built into the program; nil when it is missing or not
// 32 x 32.
std::unique_ptr<TBitmap32> LoadIcon(std::string_view name)
{
    QImage image;
    for (std::size_t i = 0; i < kivoicons::kIconCount; ++i)
        if (std::string_view(kivoicons::kIcons[i].name) == name)
            image.loadFromData(
                kivoicons::kIcons[i].data, static_cast<int>(kivoicons::kIcons[i].size), "PNG");
    // An unknown name or data that does not decode leaves a null image here. Its width and height
    // are 0, also after the conversion, so the size test below rejects these cases too.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.width() != 32 || image.height() != 32)
        return nullptr;
    auto bitmap = std::make_unique<TBitmap32>(32, 32);
    if (bitmap->Empty())
        return nullptr;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            bitmap->SetPixel(x, y, image.pixel(x, y));
    return bitmap;
}

} // namespace

void LoadKivoNodeIcons()
{
    for (std::size_t i = 0; i < kIconNames.size(); ++i) {
        gIcons[i] = LoadIcon(kIconNames[i]);
        if (!gIcons[i])
            return;
    }
}

void FreeKivoNodeIcons()
{
    for (auto& icon : gIcons)
        icon.reset();
}

TBitmap32* KivoNodeIcon(std::string_view name)
{
    // The comparison is exact: "BM_Menu" finds its icon, "BM_MENU" gives nil.
    for (std::size_t i = 0; i < kIconNames.size(); ++i)
        if (name == kIconNames[i])
            return gIcons[i].get();
    return nullptr;
}

std::unique_ptr<TBitmap32> kivoicons::LoadBuiltInIcon(std::string_view name)
{
    return LoadIcon(name);
}
