// Subtitle styles and the private fonts: TTypeSettingEntry is one named subtitle style (font,
// colours, alignment, margins, outline, shadow, scaling, wrapping, code page and the frame size
// its pixel measures refer to), kept alone or as an item of a style collection.
//
// The private font collection is a set of Qt application fonts: the files of the user's and the
// system's font folders (sub-folders included), loaded the first time a font is looked up, and
// any file a style names. Main thread only, like everything that touches fonts.
#pragma once

#include "SttText.h"

#include <QFont>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Four bytes B, G, R, A; Color32 reads them as one TColor32.
union TBGRA {
    struct {
        std::uint8_t B, G, R, A;
    };
    TColor32 Color32;
};

// Anchor of a subtitle in the frame.
enum E_Subtitle_Align : std::uint8_t {
    STTA_BOTTOM_LEFT,
    STTA_BOTTOM_CENTER,
    STTA_BOTTOM_RIGHT,
    STTA_MIDDLE_LEFT,
    STTA_MIDDLE_CENTER,
    STTA_MIDDLE_RIGHT,
    STTA_TOPLEFT,
    STTA_TOPCENTER,
    STTA_TOPRIGHT,
};

enum E_Wrap_Style : std::uint8_t {
    WS_SMART_EVEN,
    WS_TOP_WIDER,
    WS_EOL_WORDWRAP,
    WS_NO_WORDWRAP,
    WS_BOTTOM_WIDER,
};

class TTypeSettingEntry;

namespace stt {

struct Point {
    int X = 0, Y = 0;
};

// The set of application fonts behind PrivateFontCollection.
class FontCollection {
public:
    FontCollection();
    ~FontCollection();
    FontCollection(const FontCollection&) = delete;
    FontCollection& operator=(const FontCollection&) = delete;

    // A folder whose files (sub-folders included) are loaded at the first lookup.
    void AddFolder(std::string path);
    const std::vector<std::string>& Folders() const { return FFolders; }
    // Loads one font file now; false when it is no font Qt can read or no GUI application runs.
    bool AddFile(const std::string& path);
    // Takes every loaded font out of Qt's font database again (while the GUI application runs).
    void RemoveFonts();
    // Files loaded so far (none before the first lookup or AddFile).
    int LoadedFiles() const { return int(FFontIds.size()); }
    // The family loaded under `face` (compared without regard to case); empty when none is.
    std::string FindFamily(std::string_view face);

private:
    void LoadFolders();

    std::vector<std::string> FFolders;
    bool FFoldersLoaded = false;
    std::vector<int> FFontIds; // Qt's ids of the loaded files
    std::vector<std::string> FFamilies;
};

// The style collection: owns its entries. PreferGdiPlus is the setting that makes new entries
// draw through the anti-aliased path (Bitmap32Renderer false).
class TypeSettingCollection {
public:
    TypeSettingCollection();
    ~TypeSettingCollection();
    TypeSettingCollection(const TypeSettingCollection&) = delete;
    TypeSettingCollection& operator=(const TypeSettingCollection&) = delete;

    // A new entry with its defaults, the last of the collection.
    TTypeSettingEntry* Add();
    int Count() const { return int(FItems.size()); }
    TTypeSettingEntry* Items(int index) const { return FItems.at(index).get(); }
    void Delete(int index);

    bool PreferGdiPlus = false;

private:
    std::vector<std::unique_ptr<TTypeSettingEntry>> FItems;
};

} // namespace stt

// The private fonts; absent before TypeSettingInit and after TypeSettingDone.
extern std::unique_ptr<stt::FontCollection> PrivateFontCollection;

// An anti-aliased font of the font's face (from the private fonts when they hold it, otherwise
// from the installed fonts), its size in points as the em size, and its style.
QFont CreateGPFont(const stt::Font& Font);
// Adds a font file to the private fonts; false without a collection or when it does not load.
bool AddPrivateFontFile(const std::string& FileName);
// True for the code pages of right-to-left scripts.
bool IsRightToLeftCodePage(std::uint16_t CodePage);
// (dA^2) * 65536 + dR^2 + dG^2 + dB^2: any alpha difference outweighs every colour difference.
std::uint32_t ColorDistance(TColor32 A, TColor32 B);

class TTypeSettingEntry {
public:
    // A style on its own, with its defaults.
    TTypeSettingEntry();
    ~TTypeSettingEntry();
    TTypeSettingEntry(const TTypeSettingEntry&) = delete;
    TTypeSettingEntry& operator=(const TTypeSettingEntry&) = delete;

    stt::TypeSettingCollection* Collection() const { return FCollection; }

    // Copies every setting into Dest (null is ignored) and marks it modified; Dest's default
    // flag is copied without touching the other entries.
    void AssignTo(TTypeSettingEntry* Dest) const;
    void SetDefaults();
    // The defaults, drawing always through the bitmap renderer.
    void SetMorbaloDefaults();
    void ClearChangeFlag() { FModified = false; }
    // Rescales the pixel measures to a frame of the new size (0 keeps a dimension).
    void ScaleRenderResolution(std::uint16_t NewRenderResX, std::uint16_t NewRenderResY);
    int GetReScaledX(int X) const;
    int GetReScaledY(int Y) const;
    // True when font_file is empty, or names an existing file that loads.
    bool Init_private_font();
    // The size of an average character cell of the style's font, plus one in each direction.
    stt::Point GetRecommendedSize(stt::Point area) const;
    // Whether another entry of the collection is named aName (case-insensitive).
    bool StyleExist(std::string_view aName) const;
    // The style colour nearest Source (text, outline, shadow, background; ties keep the first).
    TColor32 NearestColor(TColor32 Source) const;
    std::string GetDefaultStyleName() const;

    // Published properties.
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value);
    bool Default_style() const { return FDefault_style; }
    void SetDefault_style(bool value);
    std::uint16_t RenderResX() const { return FRenderResX; }
    void SetRenderResX(std::uint16_t value);
    std::uint16_t RenderResY() const { return FRenderResY; }
    void SetRenderResY(std::uint16_t value);
    bool Bitmap32Renderer() const { return FBitmap32Renderer; }
    void SetBitmap32Renderer(bool value);
    const stt::Font& Font() const { return FFont; }
    // Null is ignored; the text colour takes the font's colour and keeps its alpha.
    void SetFont(const stt::Font* value);
    const std::string& font_file() const { return Ffont_file; }
    // Stores the name and adds the file to the private fonts when it exists.
    void Setfont_file(const std::string& value);
    std::uint32_t CodePage() const { return FCodePage; }
    // Also sets RTLReadingOrder from the code page.
    void SetCodePage(std::uint32_t value);
    bool RTLReadingOrder() const { return FRTLReadingOrder; }
    void SetRTLReadingOrder(bool value);
    TColor32 BackGroundColor() const { return FBackGroundColor; }
    void SetBackGroundColor(TColor32 value);
    TColor32 OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TColor32 value);
    TColor32 ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor32 value);
    TColor32 TextColor() const { return FTextColor; }
    void SetTextColor(TColor32 value);
    std::uint16_t LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(std::uint16_t value);
    std::uint16_t RightMargin() const { return FRightMargin; }
    void SetRightMargin(std::uint16_t value);
    std::uint16_t VertMargin() const { return FVertMargin; }
    void SetVertMargin(std::uint16_t value);
    E_Subtitle_Align Align() const { return FAlign; }
    void SetAlign(E_Subtitle_Align value);
    std::uint16_t OutlineSize() const { return FOutlineSize; }
    void SetOutlineSize(std::uint16_t value);
    std::uint16_t ShadowOffset() const { return FShadowOffset; }
    void SetShadowOffset(std::uint16_t value);
    E_Subtitle_Align ShadowAlign() const { return FShadowAlign; }
    void SetShadowAlign(E_Subtitle_Align value);
    bool OpaqueBox() const { return FOpaqueBox; }
    void SetOpaqueBox(bool value);
    std::uint16_t ScaleX() const { return FScaleX; }
    void SetScaleX(std::uint16_t value);
    std::uint16_t ScaleY() const { return FScaleY; }
    void SetScaleY(std::uint16_t value);
    std::int32_t Angle() const { return FAngle; }
    void SetAngle(std::int32_t value);
    std::uint8_t CharSpacing() const { return FCharSpacing; }
    void SetCharSpacing(std::uint8_t value);
    std::uint8_t LineSpacing() const { return FLineSpacing; }
    void SetLineSpacing(std::uint8_t value);
    std::uint16_t LineBreak() const { return FLineBreak; }
    void SetLineBreak(std::uint16_t value);
    E_Wrap_Style WrapStyle() const { return FWrapStyle; }
    // Values above WS_BOTTOM_WIDER are ignored.
    void SetWrapStyle(int value);
    bool FullConnexity() const { return FFullConnexity; }
    void SetFullConnexity(bool value);
    std::int32_t AntiAlias() const { return FAntiAlias; }
    void SetAntiAlias(std::int32_t value);
    std::int32_t ShadowRadius() const { return FShadowRadius; }
    void SetShadowRadius(std::int32_t value);
    std::int32_t ShadowSharpness() const { return FShadowSharpness; }
    void SetShadowSharpness(std::int32_t value);

    // Public properties.
    bool Modified() const { return FModified; }
    // Name, ", " and the code page's entry of the system list; Name alone when it has none.
    std::string NameWithCp() const;
    // Alpha of a colour in percent; set: clamped to 0..100 (NaN reads as 100).
    float BackgroundOpacityPercent() const;
    void SetBackgroundOpacityPercent(float value);
    float OutlineOpacityPercent() const;
    void SetOutlineOpacityPercent(float value);
    float ShadowOpacityPercent() const;
    void SetShadowOpacityPercent(float value);
    float TextOpacityPercent() const;
    void SetTextOpacityPercent(float value);

    // Factors of the last ScaleRenderResolution.
    float FRescaleX = 1.0f;
    float FRescaleY = 1.0f;

private:
    friend class stt::TypeSettingCollection;
    explicit TTypeSettingEntry(stt::TypeSettingCollection* collection);
    template <class T> void Store(T& field, T value);
    void SetOpacity(TColor32& color, float percent);

    stt::TypeSettingCollection* FCollection = nullptr;
    E_Subtitle_Align FAlign = STTA_BOTTOM_CENTER;
    TColor32 FTextColor = 0;
    TColor32 FOutlineColor = 0;
    TColor32 FBackGroundColor = 0;
    TColor32 FShadowColor = 0;
    std::string FName;
    std::uint32_t FCodePage = 0;
    std::uint16_t FShadowOffset = 0;
    bool FOpaqueBox = false;
    std::int32_t FAngle = 0;
    std::uint16_t FScaleX = 0;
    std::uint16_t FOutlineSize = 0;
    std::uint16_t FLineBreak = 0;
    std::uint16_t FScaleY = 0;
    stt::Font FFont;
    std::string Ffont_file;
    E_Subtitle_Align FShadowAlign = STTA_BOTTOM_LEFT;
    E_Wrap_Style FWrapStyle = WS_SMART_EVEN;
    std::uint16_t FLeftMargin = 0;
    std::uint8_t FCharSpacing = 0;
    std::uint8_t FLineSpacing = 0;
    std::uint16_t FVertMargin = 0;
    std::uint16_t FRightMargin = 0;
    bool FFullConnexity = false;
    bool FModified = false;
    std::uint16_t FRenderResX = 0;
    std::uint16_t FRenderResY = 0;
    bool FRTLReadingOrder = false;
    std::int32_t FAntiAlias = 0;
    std::int32_t FShadowRadius = 0;
    std::int32_t FShadowSharpness = 0;
    bool FBitmap32Renderer = false;
    bool FDefault_style = false;
};

// Start-up of the style module (main thread, before any window): creates the private fonts and
// names the user's and the system's font folders for them. TypeSettingDone frees them.
void TypeSettingInit();
void TypeSettingDone();
