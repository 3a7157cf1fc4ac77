// The subtitle tag parser and renderer: a subtitle text with inline style tags (HTML-like "<i>",
// "</i>", "<br>", "<font ...>" and SubStation Alpha override blocks "{\b1...}") becomes a tree of
// blocks; every tag opens a block that holds the text up to its closing tag, plain runs of text
// become leaves. The tree measures itself (ComputeSize) and draws itself into 32-bit bitmaps,
// straight (Draw) or as a coloured overlay whose alpha is the text coverage (Draw32).
//
// Positions in texts count bytes of the UTF-8 text from 0; every tag character is ASCII.
// Parsing goes through the shared tag prototypes of SrtTagFactory, so it runs on one thread at a
// time (the main thread); no lock is taken.
#pragma once

#include "SttText.h"
#include "U_Bitmap32.h"

#include <QFont>

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSrtBloc;
class TSrtTag;
class TTypeSettingEntry;
struct TDrawContext;

// Tags nested deeper than this are not opened: the rest of the text stays the innermost block's
// own text. Subtitle texts nest a handful of tags; override blocks nest one level per block.
inline constexpr int kMaxSrtTagDepth = 256;

// The child blocks of a block, in text order; owns them.
class TStrBlocList {
public:
    int Count() const { return int(FList.size()); }
    TSrtBloc* GetItem(int index) const { return FList.at(index).get(); }
    void Add(std::unique_ptr<TSrtBloc> Bloc);
    // Takes the first occurrence of Bloc out without freeing it; null when it is not here.
    std::unique_ptr<TSrtBloc> Extract(const TSrtBloc* Bloc);
    void Clear();
    // Parses every block of the list, dropping what each leaves after its closing tag.
    void Parse();
    // Reading whole subtitle files belongs to the callers: nothing here.
    void Parse(const std::vector<std::string>& Text);
    // Colour mapping of whole lists belongs to the callers: returns 1.
    int MapColors();

private:
    std::vector<std::unique_ptr<TSrtBloc>> FList;
};

// One laid-out line.
struct TLine {
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0, FullHeight = 0;
};

// Maps a tag colour to the font colour to draw with.
using TOnGetColorEvent = std::function<stt::TColor(TColor32 new_color)>;

// The drawing state that the blocks pass along. Owned by the caller; both bitmaps exist and have
// one size. Our bitmaps hold no font: text is written with the font the state names.
struct TDrawContext {
    // Measure and draw in GDI style instead of the anti-aliased path.
    bool Bitmap32Mode = false;
    TBitmap32* FrameBuffer = nullptr;
    // Scratch bitmap of the frame's size: rotated or scaled text and the overlay's mask.
    TBitmap32* OffscreenBuffer = nullptr;
    // The current font; tags change it and every block restores it after its children.
    stt::Font Font;
    // The pen: top-left of the next text.
    std::int32_t X = 0, Y = 0;
    std::vector<TLine> lines;
    std::int32_t linescount = 0;
    // The current line; below 0 line breaks do not move the pen.
    std::int32_t line = 0;
    TOnGetColorEvent OnGetColor;
    // Characters at which the caller may split lines (not read here).
    std::bitset<256> SplitCharset;
    // Extra pixels between characters of GDI-style text.
    std::uint8_t Spacing = 0;
    double Rotation = 0; // degrees, counter-clockwise
    std::int32_t RotationX = 0, RotationY = 0;
    std::int32_t ScaleX = 100, ScaleY = 100; // percent
    // Font quality of Draw32 in GDI style: 0 none, 1 draft, 2 proof, otherwise anti-aliased.
    std::int32_t AntiAlias = 0;
    // Surfaces of the anti-aliased path on the two bitmaps (the caller's) and its font.
    stt::Graphics* FrameBufferGraphics = nullptr;
    stt::Graphics* OffscreenBufferGraphics = nullptr;
    QFont PrivateFont;
};

namespace stt {
// The font quality Draw32 writes GDI-style text with for a context's AntiAlias value.
int Draw32Quality(int AntiAlias);
} // namespace stt

class TSrtBloc {
public:
    static constexpr const char* kClassName = "TSrtBloc";
    TSrtBloc();
    explicit TSrtBloc(std::string text);
    virtual ~TSrtBloc();
    TSrtBloc(const TSrtBloc&) = delete;
    TSrtBloc& operator=(const TSrtBloc&) = delete;
    virtual const char* ClassName() const { return kClassName; }

    // Measured size (ComputeSize).
    int width() const { return FWidth; }
    void Setwidth(int value) { FWidth = value; }
    int height() const { return FHeight; }
    void Setheight(int value) { FHeight = value; }
    int fullheight() const { return FfullHeight; }
    void Setfullheight(int value) { FfullHeight = value; }
    const std::string& Text() const { return FText; }
    void SetText(std::string value) { FText = std::move(value); }
    TStrBlocList& BlocList() { return FBlocList; }
    const TStrBlocList& BlocList() const { return FBlocList; }
    // The number of line breaks in the tree.
    int LineCount() const { return CountLines(); }

    virtual int CountLines() const;
    // Trims blanks next to line breaks; root is the tree's root.
    virtual void TrimAroundLineBreaks(TSrtBloc& root);
    // Whether any text is drawn in the style's own text colour.
    virtual bool HasColoredText() const;
    // Maps tag colours onto TS's colour slots (index: slots taken, 0 text, 1 shadow, 2 outline);
    // returns the number of slots this block and its children claimed.
    virtual int ParseColors(TTypeSettingEntry& TS, int& index);
    // Sets width, height and fullheight of this block and every descendant; Context is read only.
    virtual void ComputeSize(const TDrawContext& Context);
    // The tag's effect on the drawing state; none for a plain block.
    virtual void Transform(TDrawContext& context);
    // Paints the own text at the pen, advances the pen by width, then paints the children.
    virtual void Draw(TDrawContext& context);
    // The same as an overlay in the font colour whose alpha is the text coverage.
    virtual void Draw32(TDrawContext& context);

    // Parses the own text into children; returns the text after this block's closing tag.
    std::string parse();
    void CleanBlankCharacters(TSrtBloc& root);
    TSrtBloc* Last();
    // The block before / after bloc in the preorder of this subtree; null when there is none.
    TSrtBloc* Prev(const TSrtBloc* bloc);
    TSrtBloc* Next(const TSrtBloc* bloc);
    // The overlay's pixel combination: where F's red (the coverage) is not 0, B takes the larger
    // alpha and the colour FCombineColor.
    void CombineTextPixel(TColor32 F, TColor32& B, TColor32 M) const;

    TColor32 FCombineColor = 0;

protected:
    // The line break trims the blocks around it.
    friend class TSrtBRTag;
    // Removes trailing / leading blanks of the own text; true when text remains.
    bool TrimTrailingBlanks();
    bool TrimLeadingBlanks();
    std::string ParseAt(int depth);

private:
    bool FindTag(const std::string& S, std::size_t& pos, TSrtTag*& tag) const;
    TSrtBloc* FindNext(const TSrtBloc* bloc, bool& found);
    bool FindParent(const TSrtBloc* bloc, TSrtBloc*& parent, int& index);
    // The block's own text at the pen, shared by Draw and Draw32.
    void DrawOwnText(TDrawContext& context, bool overlay);

    int FWidth = 0, FHeight = 0, FfullHeight = 0;
    std::string FText;
    TStrBlocList FBlocList;
};

class TSrtTag : public TSrtBloc {
public:
    static constexpr const char* kClassName = "TSrtTag";
    const char* ClassName() const override { return kClassName; }
    // The last successful parse read a closing tag.
    bool EndTag() const { return FEndTag; }

    // Whether the tag's name starts at b (m: the text's length).
    virtual bool MatchTag(const std::string& Text, int b, int m);
    virtual std::unique_ptr<TSrtTag> Clone() const;
    using TSrtBloc::parse;
    // Reads a tag whose opening character is at i; true when it is one of this kind.
    virtual bool parse(const std::string& Text, int i, int m);
    // The length of the tag text the last successful parse read.
    virtual int Size() const { return 0; }

protected:
    bool FEndTag = false;
};

// The registered tag prototypes, in registration order; owns them.
class TSrtTagFactory {
public:
    void Check(std::unique_ptr<TSrtTag> Tag);
    // The first prototype that reads a tag at i, holding what it read; null when none does. The
    // prototype stays the factory's: callers Clone it.
    TSrtTag* parse(const std::string& Text, int i, int m) const;

private:
    std::vector<std::unique_ptr<TSrtTag>> list;
};

extern std::unique_ptr<TSrtTagFactory> SrtTagFactory;

// Start-up of the parser (main thread): creates SrtTagFactory, then the tag kinds register their
// prototypes (SrtTagsInit, SsaTagInit). SrtTagParserDone frees them.
void SrtTagParserInit();
void SrtTagParserDone();
