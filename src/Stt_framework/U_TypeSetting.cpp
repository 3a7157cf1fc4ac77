/*
 * Keeps subtitle styles and the private fonts they draw with. TypeSettingInit only names the font
 * folders; the first face lookup, usually through CreateGPFont, walks them and hands the files to
 * Qt. A style collection owns its entries and gives each new one defaults and an unused name. Most
 * setters go through Store, which raises the entry's change flag when a value really changes.
 * Start-up and shutdown must bracket the use of private fonts, and shutdown has to run while the
 * Qt application still exists.
 */
#include "U_TypeSetting.h"

#include "Format.h"
#include "StrUtils.h"
#include "U_SysUtils.h"
#include "U_UniFile.h"
#include "XdgFolders.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

std::unique_ptr<stt::FontCollection> PrivateFontCollection;

namespace {

// Code pages of right-to-left scripts (Arabic, Hebrew, their OEM, Mac, EBCDIC and ISO forms);
// every other code page reads left to right.
constexpr std::uint16_t kRightToLeftCodePages[] = { 708, 709, 710, 720, 862, 864, 1255, 1256, 10004,
    10005, 20420, 20424, 20838, 28596, 28598, 38598 };

// The system's ANSI code page: Windows-1252 here.
constexpr std::uint32_t kAnsiCodePage = 1252;

// A walk of the font folders stops after this many files: a link farm or a mounted archive under
// a font folder must not keep the first lookup busy without end.
constexpr int kMaxFontFiles = 20000;

// GetRecommendedSize divides by 52, the number of letters here; the two must change together.
constexpr const char* kSampleText = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::uint8_t AlphaOf(TColor32 c)
{
    return std::uint8_t(c >> 24);
}

int RoundTo(double v)
{
    // Clamped before the cast, because converting an out-of-range double to int is undefined.
    return int(std::clamp<double>(std::nearbyint(v), INT32_MIN, INT32_MAX));
}

} // namespace

// ---- private fonts --------------------------------------------------------------------------

namespace stt {

FontCollection::FontCollection() = default;

// Qt's font database may already be gone when this runs at program exit: fonts are taken back
// only by RemoveFonts.
FontCollection::~FontCollection() = default;

void FontCollection::RemoveFonts()
{
    // Qt's database is touched only while the application lives, but the lists are emptied either
    // way. FFoldersLoaded stays set, so later lookups do not walk the folders again.
    if (QGuiApplication::instance())
        for (int id : FFontIds)
            QFontDatabase::removeApplicationFont(id);
    FFontIds.clear();
    FFamilies.clear();
}

void FontCollection::AddFolder(std::string path)
{
    if (!path.empty())
        FFolders.push_back(std::move(path));
}

bool FontCollection::AddFile(const std::string& path)
{
    // Qt's font database needs a running GUI application.
    if (!QGuiApplication::instance())
        return false;
    // Qt answers -1 for a file it cannot load. One file may hold several families, so each is
    // recorded below.
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
    if (id < 0)
        return false;
    FFontIds.push_back(id);
    for (const QString& family : QFontDatabase::applicationFontFamilies(id))
        FFamilies.push_back(family.toStdString());
    return true;
}

void FontCollection::LoadFolders()
{
    // Without an application the flag stays false, so a later lookup can still load the folders.
    if (FFoldersLoaded || !QGuiApplication::instance())
        return;
    // Set before the walk, so it happens once even when it ends early at the file limit. Folders
    // added afterwards are not loaded.
    FFoldersLoaded = true;
    namespace fs = std::filesystem;
    int files = 0;
    for (const std::string& folder : FFolders) {
        std::error_code ec;
        // Links to folders are not followed: a link back up the tree would never end.
        fs::recursive_directory_iterator it(
            folder, fs::directory_options::skip_permission_denied, ec);
        // A folder that is missing or cannot be opened sets ec in the constructor, and the loop is
        // skipped for it.
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            // The count runs across all folders and includes files that are no fonts. Reaching the
            // limit ends the whole walk, and what was loaded so far stays usable.
            if (++files > kMaxFontFiles)
                return;
            AddFile(it->path().string()); // files that are no fonts are passed over
        }
    }
}

std::string FontCollection::FindFamily(std::string_view face)
{
    // The lookup pays for the folder walk the first time. Families are compared in loading order,
    // so when a name occurs twice the first one loaded wins.
    LoadFolders();
    for (const std::string& family : FFamilies)
        if (platform::SameText(family, face))
            return family;
    return {};
}

// ---- style collection -----------------------------------------------------------------------

TypeSettingCollection::TypeSettingCollection() = default;
// Defined here because the header only declares TTypeSettingEntry before the collection, and
// destroying the unique_ptr items needs the complete type.
TypeSettingCollection::~TypeSettingCollection() = default;

TTypeSettingEntry* TypeSettingCollection::Add()
{
    // The entry is an item of the collection before its defaults are written: its default name
    // depends on the items already there, itself included.
    FItems.push_back(std::unique_ptr<TTypeSettingEntry>(new TTypeSettingEntry(this)));
    TTypeSettingEntry* entry = FItems.back().get();
    entry->SetDefaults();
    return entry;
}

void TypeSettingCollection::Delete(int index)
{
    // An index out of range is ignored. Erasing destroys the entry, so pointers obtained from Add
    // or Items for it become invalid.
    if (index >= 0 && index < Count())
        FItems.erase(FItems.begin() + index);
}

} // namespace stt

QFont CreateGPFont(const stt::Font& Font)
{
    std::string family;
    if (PrivateFontCollection)
        family = PrivateFontCollection->FindFamily(Font.Name);
    // A face the private fonts do not hold comes from the installed fonts.
    QFont q(QString::fromStdString(family.empty() ? Font.Name : family));
    // Points to pixels: a point is 1/72 inch. The sign of the size is dropped.
    const double pixels = std::abs(double(Font.Size())) * stt::kPixelsPerInch / 72.0;
    // At least 1, since Qt accepts only pixel sizes above zero.
    q.setPixelSize(int(std::clamp<double>(std::nearbyint(pixels), 1, stt::kMaxFontPixels)));
    q.setBold(Font.Style & stt::fsBold);
    q.setItalic(Font.Style & stt::fsItalic);
    q.setUnderline(Font.Style & stt::fsUnderline);
    q.setStrikeOut(Font.Style & stt::fsStrikeOut);
    q.setStyleStrategy(QFont::PreferAntialias);
    return q;
}

bool AddPrivateFontFile(const std::string& FileName)
{
    return PrivateFontCollection && PrivateFontCollection->AddFile(FileName);
}

bool IsRightToLeftCodePage(std::uint16_t CodePage)
{
    return std::find(std::begin(kRightToLeftCodePages), std::end(kRightToLeftCodePages), CodePage)
        != std::end(kRightToLeftCodePages);
}

std::uint32_t ColorDistance(TColor32 A, TColor32 B)
{
    auto d = [&](int shift) {
        // Subtracting as signed values lets the difference be negative; the square is at most 255
        // * 255 = 65025.
        const std::int32_t v
            = std::int32_t((A >> shift) & 0xFF) - std::int32_t((B >> shift) & 0xFF);
        return std::uint32_t(v * v);
    };
    // The largest sum, 65025 * 65536 + 3 * 65025 = 4261673475, still fits in 32 unsigned bits.
    return d(24) * 65536u + d(16) + d(8) + d(0);
}

void TypeSettingInit()
{
    PrivateFontCollection = std::make_unique<stt::FontCollection>();
    // The order of the folders is the order of loading and so decides which of two equally named
    // families FindFamily returns. Nothing is read from disk yet.
    PrivateFontCollection->AddFolder(platform::AppDataFolder() + "/fonts");
    PrivateFontCollection->AddFolder(platform::HomeFolder() + "/.fonts");
    PrivateFontCollection->AddFolder(GetFontsFolder());
}

void TypeSettingDone()
{
    // The fonts are taken back explicitly because the collection's destructor does not do it.
    if (PrivateFontCollection)
        PrivateFontCollection->RemoveFonts();
    PrivateFontCollection.reset();
}

// ---- TTypeSettingEntry ----------------------------------------------------------------------

TTypeSettingEntry::TTypeSettingEntry()
{
    SetDefaults();
}

// Leaves the defaults unset: Add calls SetDefaults once the entry is in the list.
TTypeSettingEntry::TTypeSettingEntry(stt::TypeSettingCollection* collection)
    : FCollection(collection)
{
}

TTypeSettingEntry::~TTypeSettingEntry() = default;

template <class T> void TTypeSettingEntry::Store(T& field, T value)
{
    // Storing an equal value leaves FModified alone, so the flag tells of real changes since
    // ClearChangeFlag.
    if (field != value) {
        field = value;
        FModified = true;
    }
}

// Writes the fields directly instead of through the setters, so FModified is not raised. The name
// is reset too, to one that depends on the collection.
void TTypeSettingEntry::SetDefaults()
{
    FAlign = STTA_BOTTOM_CENTER;
    // Colours carry alpha in the top byte: opaque white text, opaque black outline, a fully
    // transparent background and a shadow of alpha 127, about 49.8 percent.
    FTextColor = 0xFFFFFFFFu;
    FOutlineColor = 0xFF000000u;
    FBackGroundColor = 0;
    FShadowColor = 0x7F000000u;
    FShadowOffset = 2;
    FOpaqueBox = false;
    FAngle = 0;
    FScaleX = 100;
    FOutlineSize = 1;
    FLineBreak = 80;
    FScaleY = 100;
    FShadowAlign = STTA_BOTTOM_RIGHT;
    FWrapStyle = WS_SMART_EVEN;
    FLeftMargin = 75;
    FCharSpacing = 0;
    FLineSpacing = 0;
    FVertMargin = 62;
    FRightMargin = 75;
    FFullConnexity = true;
    FRenderResX = 720;
    FRenderResY = 576;
    FRescaleX = 1.0f;
    FRescaleY = 1.0f;
    FShadowRadius = 0;
    FShadowSharpness = 1;
    // An entry of a collection follows the collection's preference; a style on its own starts with
    // false.
    FBitmap32Renderer = FCollection ? !FCollection->PreferGdiPlus : false;
    FFont.Name = "Arial";
    FFont.SetSize(20);
    FFont.Style = stt::fsBold;
    Ffont_file.clear();
    FName = GetDefaultStyleName();
    FCodePage = kAnsiCodePage;
}

void TTypeSettingEntry::SetMorbaloDefaults()
{
    SetDefaults();
    // Has to follow SetDefaults, which sets the renderer itself.
    FBitmap32Renderer = true;
}

void TTypeSettingEntry::AssignTo(TTypeSettingEntry* Dest) const
{
    if (!Dest || Dest == this)
        return;
    // The setter also loads the file into the private fonts when it exists.
    Dest->Setfont_file(Ffont_file);
    Dest->SetAlign(FAlign);
    Dest->SetAntiAlias(FAntiAlias);
    Dest->SetShadowRadius(FShadowRadius);
    Dest->SetShadowSharpness(FShadowSharpness);
    Dest->SetTextColor(FTextColor);
    Dest->SetOutlineColor(FOutlineColor);
    Dest->SetShadowColor(FShadowColor);
    Dest->SetBackGroundColor(FBackGroundColor);
    // Copied without a uniqueness check, so two entries of one collection can end up with the same
    // name.
    Dest->SetName(FName);
    Dest->SetCodePage(FCodePage);
    // Must come after SetCodePage, which derives the reading order from the code page and would
    // overwrite a value set by hand.
    Dest->SetRTLReadingOrder(FRTLReadingOrder);
    Dest->SetShadowOffset(FShadowOffset);
    Dest->SetOpaqueBox(FOpaqueBox);
    Dest->SetAngle(FAngle);
    Dest->SetScaleX(FScaleX);
    Dest->SetOutlineSize(FOutlineSize);
    Dest->SetLineBreak(FLineBreak);
    Dest->SetScaleY(FScaleY);
    // Assigned directly, because SetFont would replace the text colour copied above with the
    // font's own colour.
    Dest->FFont = FFont;
    Dest->SetShadowAlign(FShadowAlign);
    Dest->SetWrapStyle(FWrapStyle);
    Dest->SetLeftMargin(FLeftMargin);
    Dest->SetCharSpacing(FCharSpacing);
    Dest->SetLineSpacing(FLineSpacing);
    Dest->SetVertMargin(FVertMargin);
    Dest->SetRightMargin(FRightMargin);
    Dest->SetFullConnexity(FFullConnexity);
    Dest->SetRenderResX(FRenderResX);
    Dest->SetRenderResY(FRenderResY);
    Dest->FRescaleX = FRescaleX;
    Dest->FRescaleY = FRescaleY;
    Dest->FBitmap32Renderer = FBitmap32Renderer;
    Dest->FDefault_style = FDefault_style;
    // Raised even when every value was already equal.
    Dest->FModified = true;
}

void TTypeSettingEntry::ScaleRenderResolution(
    std::uint16_t NewRenderResX, std::uint16_t NewRenderResY)
{
    // Reset first, so a dimension that is not rescaled reports a factor of 1 rather than that of
    // an earlier call.
    FRescaleX = 1.0f;
    FRescaleY = 1.0f;
    // Scaled values keep the width of their field, as the stored settings do.
    auto scale16 = [](std::uint16_t& v, float f) {
        v = std::uint16_t(std::int64_t(std::nearbyint(double(v) * f)));
    };
    auto scale8 = [](std::uint8_t& v, float f) {
        v = std::uint8_t(std::int64_t(std::nearbyint(double(v) * f)));
    };
    if (NewRenderResX != 0 && NewRenderResX != FRenderResX) {
        // An old width of 0 gives no ratio: the new width is recorded and the measures stay.
        // Otherwise 720 to 1440 gives f = 2, and a left margin of 75 becomes 150.
        if (FRenderResX != 0) {
            const float f = float(NewRenderResX) / float(FRenderResX);
            FRescaleX = f;
            scale16(FLeftMargin, f);
            scale16(FRightMargin, f);
            scale16(FShadowOffset, f);
            scale16(FScaleX, f);
            scale16(FOutlineSize, f);
            scale8(FCharSpacing, f);
            scale8(FLineSpacing, f);
        }
        FRenderResX = NewRenderResX;
    }
    if (NewRenderResY != 0 && NewRenderResY != FRenderResY) {
        if (FRenderResY != 0) {
            const float f = float(NewRenderResY) / float(FRenderResY);
            FRescaleY = f;
            // The font height follows the vertical factor alone; 576 to 1152 doubles it and takes
            // a vertical margin of 62 to 124.
            FFont.Height = RoundTo(double(FFont.Height) * f);
            scale16(FVertMargin, f);
            scale16(FScaleY, f);
        }
        FRenderResY = NewRenderResY;
    }
}

int TTypeSettingEntry::GetReScaledX(int X) const
{
    // Uses the factor left by the last ScaleRenderResolution: after 720 to 1440 an X of 10 gives
    // 20, before any rescaling it gives 10.
    return RoundTo(double(X) * FRescaleX);
}

int TTypeSettingEntry::GetReScaledY(int Y) const
{
    return RoundTo(double(Y) * FRescaleY);
}

bool TTypeSettingEntry::Init_private_font()
{
    if (Ffont_file.empty())
        return true;
    // Setfont_file keeps a name whose file is missing; this call is how a caller learns that it
    // did not load.
    return UniFileExists(Ffont_file) && AddPrivateFontFile(Ffont_file);
}

stt::Point TTypeSettingEntry::GetRecommendedSize(stt::Point area) const
{
    // Measures need no pixels here: the fonts' own metrics give them.
    (void)area;
    const std::string_view sample = kSampleText;
    // Each renderer measures with its own font functions, so the size matches what that path will
    // draw.
    if (FBitmap32Renderer) {
        const stt::TextSize ext
            = stt::GdiTextExtent(stt::GdiFont(FFont, stt::ANTIALIASED_QUALITY, 0), sample);
        // Sample width over 52 letters, times a percentage: an extent of 1040 at ScaleX 100 gives
        // 104000 / 5200 = 20, plus 1. The 64-bit products keep large sizes from overflowing, and
        // the height's sign is dropped.
        return { int(std::int64_t(FScaleX) * ext.cx / (52 * 100)) + 1,
            int(std::llabs(std::int64_t(FFont.Height)) * FScaleY / 100) + 1 };
    }
    const QFont font = CreateGPFont(FFont);
    const stt::TextSizeF size = stt::MeasureText(font, sample);
    return { int(FScaleX * size.width / (52 * 100)) + 1,
        RoundTo(std::abs(stt::LineHeight(font)) * FScaleY / 100) + 1 };
}

bool TTypeSettingEntry::StyleExist(std::string_view aName) const
{
    if (!FCollection)
        return false;
    for (int i = 0; i < FCollection->Count(); ++i) {
        const TTypeSettingEntry* e = FCollection->Items(i);
        // The entry itself is passed over, so its own name does not count as taken.
        if (e != this && platform::SameText(e->FName, aName))
            return true;
    }
    return false;
}

TColor32 TTypeSettingEntry::NearestColor(TColor32 Source) const
{
    const TColor32 candidates[] = { FTextColor, FOutlineColor, FShadowColor, FBackGroundColor };
    TColor32 best = candidates[0];
    std::uint32_t best_distance = ColorDistance(Source, best);
    for (TColor32 c : candidates) {
        const std::uint32_t d = ColorDistance(Source, c);
        // A strict comparison keeps the earlier candidate on a tie and makes the repeated look at
        // the first one harmless.
        if (d < best_distance) {
            best = c;
            best_distance = d;
        }
    }
    return best;
}

std::string TTypeSettingEntry::GetDefaultStyleName() const
{
    // Count includes this entry, so the first of a collection and a style on its own get the plain
    // name.
    if (!FCollection || FCollection->Count() <= 1)
        return "tesk default";
    // Starts at the current count and goes up until a name is free. With three entries after a
    // deletion, "#3" may still be in use, and the new one becomes "#4". It ends because the
    // collection is finite.
    for (int n = FCollection->Count();; ++n) {
        std::string name = platform::Format("tesk default style #%d", { n });
        if (!StyleExist(name))
            return name;
    }
}

std::string TTypeSettingEntry::NameWithCp() const
{
    const TCodePageEntry* entry = FindSystemCodePage(int(FCodePage));
    return entry ? FName + ", " + entry->Text : FName;
}

// ---- setters --------------------------------------------------------------------------------

void TTypeSettingEntry::SetName(const std::string& value)
{
    // No check for duplicates here; callers who need unique names ask StyleExist first.
    Store(FName, value);
}

void TTypeSettingEntry::SetDefault_style(bool value)
{
    // Written without Store, so the change flag does not record it. Setting it clears the flag on
    // the other entries, which keeps one default per collection; clearing it appoints no
    // successor.
    FDefault_style = value;
    if (value && FCollection)
        for (int i = 0; i < FCollection->Count(); ++i)
            if (FCollection->Items(i) != this)
                FCollection->Items(i)->FDefault_style = false;
}

// Only records the frame width; ScaleRenderResolution is the call that also adapts the measures.
void TTypeSettingEntry::SetRenderResX(std::uint16_t value)
{
    Store(FRenderResX, value);
}
void TTypeSettingEntry::SetRenderResY(std::uint16_t value)
{
    Store(FRenderResY, value);
}
void TTypeSettingEntry::SetBitmap32Renderer(bool value)
{
    Store(FBitmap32Renderer, value);
}

void TTypeSettingEntry::SetFont(const stt::Font* value)
{
    if (!value)
        return;
    // A caller may pass this entry's own font, which does not count as a change; another font
    // does, even an equal one.
    if (value != &FFont)
        FModified = true;
    FFont = *value;
    // The top byte, the alpha, stays and the three colour bytes come from the font, so a half
    // transparent text remains so.
    FTextColor = (FTextColor & 0xFF000000u) | (stt::Color32(FFont.Color) & 0x00FFFFFFu);
}

void TTypeSettingEntry::Setfont_file(const std::string& value)
{
    Store(Ffont_file, value);
    // Runs even when the name is unchanged. A missing file is not reported here, and its name is
    // stored all the same.
    if (!value.empty() && UniFileExists(value))
        AddPrivateFontFile(value);
}

void TTypeSettingEntry::SetCodePage(std::uint32_t value)
{
    Store(FCodePage, value);
    // The range test comes before the cast: 66792 would otherwise be cut to 1256, a right-to-left
    // page. The reading order is overwritten on each call, so a manual choice must be set
    // afterwards.
    SetRTLReadingOrder(value <= 0xFFFF && IsRightToLeftCodePage(std::uint16_t(value)));
}

void TTypeSettingEntry::SetRTLReadingOrder(bool value)
{
    Store(FRTLReadingOrder, value);
}
void TTypeSettingEntry::SetBackGroundColor(TColor32 value)
{
    Store(FBackGroundColor, value);
}
void TTypeSettingEntry::SetOutlineColor(TColor32 value)
{
    Store(FOutlineColor, value);
}
void TTypeSettingEntry::SetShadowColor(TColor32 value)
{
    Store(FShadowColor, value);
}
void TTypeSettingEntry::SetTextColor(TColor32 value)
{
    Store(FTextColor, value);
}
void TTypeSettingEntry::SetLeftMargin(std::uint16_t value)
{
    Store(FLeftMargin, value);
}
void TTypeSettingEntry::SetRightMargin(std::uint16_t value)
{
    Store(FRightMargin, value);
}
void TTypeSettingEntry::SetVertMargin(std::uint16_t value)
{
    Store(FVertMargin, value);
}
void TTypeSettingEntry::SetAlign(E_Subtitle_Align value)
{
    Store(FAlign, value);
}
void TTypeSettingEntry::SetOutlineSize(std::uint16_t value)
{
    Store(FOutlineSize, value);
}
void TTypeSettingEntry::SetShadowOffset(std::uint16_t value)
{
    Store(FShadowOffset, value);
}
void TTypeSettingEntry::SetShadowAlign(E_Subtitle_Align value)
{
    Store(FShadowAlign, value);
}
void TTypeSettingEntry::SetOpaqueBox(bool value)
{
    Store(FOpaqueBox, value);
}
void TTypeSettingEntry::SetScaleX(std::uint16_t value)
{
    Store(FScaleX, value);
}
void TTypeSettingEntry::SetScaleY(std::uint16_t value)
{
    Store(FScaleY, value);
}
void TTypeSettingEntry::SetAngle(std::int32_t value)
{
    Store(FAngle, value);
}
void TTypeSettingEntry::SetCharSpacing(std::uint8_t value)
{
    Store(FCharSpacing, value);
}
void TTypeSettingEntry::SetLineSpacing(std::uint8_t value)
{
    Store(FLineSpacing, value);
}
void TTypeSettingEntry::SetLineBreak(std::uint16_t value)
{
    Store(FLineBreak, value);
}
void TTypeSettingEntry::SetWrapStyle(int value)
{
    // Checked as an int before the cast, so the field holds only declared styles; negative values
    // are ignored as well.
    if (value >= WS_SMART_EVEN && value <= WS_BOTTOM_WIDER)
        Store(FWrapStyle, E_Wrap_Style(value));
}
void TTypeSettingEntry::SetFullConnexity(bool value)
{
    Store(FFullConnexity, value);
}
void TTypeSettingEntry::SetAntiAlias(std::int32_t value)
{
    Store(FAntiAlias, value);
}
void TTypeSettingEntry::SetShadowRadius(std::int32_t value)
{
    Store(FShadowRadius, value);
}
void TTypeSettingEntry::SetShadowSharpness(std::int32_t value)
{
    Store(FShadowSharpness, value);
}

// ---- opacities ------------------------------------------------------------------------------

void TTypeSettingEntry::SetOpacity(TColor32& color, float percent)
{
    if (percent < 0)
        percent = 0;
    // Written as a negated comparison because each comparison with NaN is false, which sends NaN
    // to 100.
    if (!(percent <= 100)) // NaN too
        percent = 100;
    // Adding 0.5 before truncating rounds to the nearest step: 50 percent gives 127.5 + 0.5 = 128.
    const std::int64_t alpha
        = std::clamp<std::int64_t>(std::int64_t(double(percent) * 255 / 100 + 0.5), 0, 255);
    // Replaces the top byte and keeps the colour; Store sees the whole colour, so an equal alpha
    // is no change.
    Store(color, (color & 0x00FFFFFFu) | (TColor32(alpha) << 24));
}

float TTypeSettingEntry::BackgroundOpacityPercent() const
{
    // Not an exact inverse of the setter, since alpha has 256 steps: 50 percent is stored as 128
    // and reads back as about 50.2. The other three getters work alike.
    return float(AlphaOf(FBackGroundColor) * 100) / 255;
}
void TTypeSettingEntry::SetBackgroundOpacityPercent(float value)
{
    SetOpacity(FBackGroundColor, value);
}
float TTypeSettingEntry::OutlineOpacityPercent() const
{
    return float(AlphaOf(FOutlineColor) * 100) / 255;
}
void TTypeSettingEntry::SetOutlineOpacityPercent(float value)
{
    SetOpacity(FOutlineColor, value);
}
float TTypeSettingEntry::ShadowOpacityPercent() const
{
    return float(AlphaOf(FShadowColor) * 100) / 255;
}
void TTypeSettingEntry::SetShadowOpacityPercent(float value)
{
    SetOpacity(FShadowColor, value);
}
float TTypeSettingEntry::TextOpacityPercent() const
{
    return float(AlphaOf(FTextColor) * 100) / 255;
}
void TTypeSettingEntry::SetTextOpacityPercent(float value)
{
    SetOpacity(FTextColor, value);
}
