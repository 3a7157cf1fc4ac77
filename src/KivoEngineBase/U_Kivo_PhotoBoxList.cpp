/*
 * Holds the data of one album picture and turns it into what is drawn in a cell. Setters store
 * values under the node's lock, and those that alter the look post-render the item, which makes
 * the prerender thread's next pass rebuild its textures. PreRender prepares the shared wait and
 * invalid pictures, then the caption, then one step of the thumbnail, working from copies so that
 * the lock is held only briefly. Render picks the thumbnail or one of the shared pictures and
 * draws it through the lent template. PhotoBoxListInit has to run before the shared pictures can
 * be set.
 */
#include "U_Kivo_PhotoBoxList.h"

#include <mutex>
#include <numbers>

#include "StrUtils.h"
#include "U_Bitmap32.h"
#include "U_FileAccessLock.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_ThumbTexture.h"
#include "U_ThumbCache.h"
#include "U_UniFile.h"

std::unique_ptr<TKivo_ImageTexture> WaitPictureTexture;
std::unique_ptr<TKivo_ImageTexture> InvalidPictureTexture;

namespace {

// Held while one prerender thread prepares the shared pictures: every box list has its own
// thread, and the pictures are shared by all of their items.
std::mutex gSharedPicturesLock;

// Written by the album module's start-up and shut-down only.
std::unique_ptr<TBitmap32> gPhotoBoxListIcon;

// How often a shared picture is stepped before its preparation is given up for this pass: a
// picture changed while it is being prepared starts again, and a change on every step must not
// hold a prerender thread for ever.
constexpr int kMaxSharedPictureSteps = 8;

// The caller holds gSharedPicturesLock. The state is copied so that its level can be raised to
// this texture's own maximum, because the caller's level is meant for the thumbnail. A finished
// texture returns at once, so calling this in every item's pass costs little.
void PrepareSharedPicture(TKivo_ImageTexture* texture, const TKivo_StateVar& state)
{
    if (texture == nullptr || texture->GetFullyPrerendered())
        return;
    TKivo_StateVar full = state;
    full.PrerenderLevel = texture->PreRenderedMaxLevel();
    for (int step = 0; step < kMaxSharedPictureSteps && !texture->GetFullyPrerendered(); ++step)
        texture->PreRender(full);
}

// A texture that was not made counts as ready; otherwise no item could ever become fully
// prerendered without the shared pictures.
bool PictureReady(const std::unique_ptr<TKivo_ImageTexture>& texture)
{
    return !texture || texture->GetFullyPrerendered();
}

// Overload resolution prefers this plain function to the template below for colours, so Store can
// compare a TColor4b like its other values.
bool SameValue(const TColor4b& a, const TColor4b& b)
{
    return Color4bEqual(a, b);
}

template <class V> bool SameValue(const V& a, const V& b)
{
    return a == b;
}

// The file form of a caption or comment: its double quotes as "&quot;" (which the writer
// escapes once more), so that stored files read back the same in older versions too.
void EscapeQuotes(TKivo_XmlElem& elem, std::string_view field)
{
    // Only the generated element is changed. A caption of say "hi" becomes say &quot;hi&quot;
    // here, and AssignXML turns it back after reading.
    for (auto& item : elem.Items) {
        if (item->Name != field)
            continue;
        for (auto& [name, value] : item->Props)
            if (name == "Value")
                value = platform::ReplaceAll(value, "\"", "&quot;");
    }
}

} // namespace

void PhotoBoxListInit()
{
    if (!WaitPictureTexture)
        WaitPictureTexture = New<TKivo_ImageTexture>();
    if (!InvalidPictureTexture)
        InvalidPictureTexture = New<TKivo_ImageTexture>();
}

void PhotoBoxListDone()
{
    // Render passes on bare pointers to these textures, so drawing must have ended as well.
    WaitPictureTexture.reset();
    InvalidPictureTexture.reset();
}

void SetWaitPicture(const TBitmap32* Bitmap)
{
    // A picture given before PhotoBoxListInit is dropped, not remembered for later.
    if (WaitPictureTexture)
        WaitPictureTexture->SetBitmap(Bitmap);
}

void SetInvalidPicture(const TBitmap32* Bitmap)
{
    if (InvalidPictureTexture)
        InvalidPictureTexture->SetBitmap(Bitmap);
}

void LoadPhotoBoxListIcon()
{
    gPhotoBoxListIcon = kivoicons::LoadBuiltInIcon("BM_BOXLISTPHOTO");
}

void FreePhotoBoxListIcon()
{
    gPhotoBoxListIcon.reset();
}

TBitmap32* PhotoBoxListIcon()
{
    return gPhotoBoxListIcon.get();
}

TKivo_PhotoBoxList::TKivo_PhotoBoxList()
    : FTexture(New<TKivo_ThumbTexture>())
    , FTextTexture(New<TKivo_ImageTexture>())
{
    FTextTexture->SetBitmapRessamplerMode(KIVO_NONE);
    FTextTexture->SetMinFilter(KIVO_NO_FILTER);
    FTextTexture->SetMagFilter(KIVO_NO_FILTER);
    FTextTexture->SetMipMap(false);
    FTexture->SetMipMapFilter(KIVO_NO_FILTER);
    // PreRender copies the thumbnail's level into the item, so both need the same maximum for the
    // level to mean the same in each.
    SetPreRenderedMaxLevel(FTexture->PreRenderedMaxLevel());

    // Values set through these fields take the same path as direct calls, with its locking and
    // post-rendering. The functions capture `this` and so belong to this one object. GenXML looks
    // up "Caption" and "Comments" by these names, so a change of either name has to be made there
    // too.
    AddFields(
        "FileName", [this] { return FileName(); },
        [this](const std::string& v) { SetFileName(v); });
    AddFields(
        "DisplayName", [this] { return GetDisplayName(); },
        [this](const std::string& v) { SetDisplayName(v); });
    AddFieldd(
        "Date", [this] { return Date(); }, [this](const double& v) { SetDate(v); });
    AddFields(
        "Caption", [this] { return Caption(); }, [this](const std::string& v) { SetCaption(v); });
    AddFields(
        "Comments", [this] { return Comments(); },
        [this](const std::string& v) { SetComments(v); });
    AddFieldb(
        "BlackWhite", [this] { return BlackWhite(); }, [this](const bool& v) { SetBlackWhite(v); });
    AddFieldc4b(
        "Tint", [this] { return Tint(); }, [this](const TColor4b& v) { SetTint(v); });
    AddFieldi(
        "Rotation", [this] { return Rotation(); },
        [this](const std::int32_t& v) { SetRotation(v); });
    AddFieldb(
        "AutoLevel", [this] { return AutoLevel(); }, [this](const bool& v) { SetAutoLevel(v); });
    AddFieldb(
        "AthentechPerfectlyClear", [this] { return AthentechPerfectlyClear(); },
        [this](const bool& v) { SetAthentechPerfectlyClear(v); });
    AddFieldb(
        "AthentechRedEye", [this] { return AthentechRedEye(); },
        [this](const bool& v) { SetAthentechRedEye(v); });
    AddFieldi(
        "Range", [this] { return Range(); }, [this](const std::int32_t& v) { SetRange(v); });
    AddFields(
        "Ext", [this] { return Ext(); }, [this](const std::string& v) { SetExt(v); });
    AddFieldi(
        "Size", [this] { return Size(); }, [this](const std::int32_t& v) { SetSize(v); });
}

TKivo_PhotoBoxList::~TKivo_PhotoBoxList() = default;

void TKivo_PhotoBoxList::InitInfo()
{
    // The icon pointer is fetched at this moment, so LoadPhotoBoxListIcon must have run before; a
    // node set up earlier gets nil.
    MakeNodeInfo("PhotoBoxList", PhotoBoxListIcon());
}

std::unique_ptr<TKivo_Node> TKivo_PhotoBoxList::Clone() const
{
    // The new node has empty textures from its own constructor and has to be prerendered itself.
    auto node = New<TKivo_PhotoBoxList>();
    node->Assign(*this);
    return node;
}

// The field comes in by reference and goes out by value, so the copy is made while the lock is
// held. Returning a reference would let the caller read a string while another thread changes it.
template <class V> V TKivo_PhotoBoxList::Read(const V& field) const
{
    std::lock_guard guard(*this);
    return field;
}

// An equal value returns early, so setting the same value again keeps the finished textures.
// PostRender runs with the node's lock still held, so nothing it reaches may wait for a thread
// that needs this lock.
template <class V> void TKivo_PhotoBoxList::Store(V& field, const V& value, bool rebuild)
{
    std::lock_guard guard(*this);
    if (SameValue(field, value))
        return;
    field = value;
    if (rebuild)
        PostRender(PRL_HIGH);
}

void TKivo_PhotoBoxList::Assign(const TKivo_PhotoBoxList& source)
{
    if (&source == this)
        return;
    SetName(source.GetName());
    // Read before the lock on the source is taken below, because GetDisplayName locks the source
    // itself.
    const std::string displayName = source.GetDisplayName();
    // The values travel through locals so that only one node is locked at a time. Holding both
    // locks could deadlock if two threads assigned the same two nodes in opposite directions.
    std::string fileName, ext;
    double date;
    bool blackWhite, autoLevel, clear, redEye;
    TColor4b tint;
    std::int32_t range, size;
    {
        std::lock_guard guard(source);
        fileName = source.FFilename;
        date = source.FDate;
        blackWhite = source.FBlackWhite;
        tint = source.FTint;
        autoLevel = source.FAutoLevel;
        clear = source.FAthentechPerfectlyClear;
        redEye = source.FAthentechRedEye;
        ext = source.FExt;
        range = source.FRange;
        size = source.FSize;
    }
    std::lock_guard guard(*this);
    FFilename = fileName;
    FDisplayName = displayName;
    FDate = date;
    // Caption and comments are outside the lock's protection and belong to the main thread, so
    // Assign has to be called there. The rotation is atomic and needs no lock.
    FCaption = source.FCaption;
    FComments = source.FComments;
    FBlackWhite = blackWhite;
    FTint = tint;
    FRotation = source.Rotation();
    FAutoLevel = autoLevel;
    FAthentechPerfectlyClear = clear;
    FAthentechRedEye = redEye;
    FExt = ext;
    FRange = range;
    FSize = size;
}

void TKivo_PhotoBoxList::SetDisplayName(const std::string& value)
{
    Store(FDisplayName, value, true);
}

std::string TKivo_PhotoBoxList::GetDisplayName() const
{
    return Read(FDisplayName);
}

std::string TKivo_PhotoBoxList::FileName() const
{
    return Read(FFilename);
}

void TKivo_PhotoBoxList::SetFileName(const std::string& value)
{
    Store(FFilename, value, true);
}

bool TKivo_PhotoBoxList::BlackWhite() const
{
    return Read(FBlackWhite);
}

void TKivo_PhotoBoxList::SetBlackWhite(bool value)
{
    Store(FBlackWhite, value, true);
}

bool TKivo_PhotoBoxList::AutoLevel() const
{
    return Read(FAutoLevel);
}

void TKivo_PhotoBoxList::SetAutoLevel(bool value)
{
    Store(FAutoLevel, value, true);
}

bool TKivo_PhotoBoxList::AthentechPerfectlyClear() const
{
    return Read(FAthentechPerfectlyClear);
}

void TKivo_PhotoBoxList::SetAthentechPerfectlyClear(bool value)
{
    Store(FAthentechPerfectlyClear, value, true);
}

bool TKivo_PhotoBoxList::AthentechRedEye() const
{
    return Read(FAthentechRedEye);
}

void TKivo_PhotoBoxList::SetAthentechRedEye(bool value)
{
    Store(FAthentechRedEye, value, true);
}

TColor4b TKivo_PhotoBoxList::Tint() const
{
    return Read(FTint);
}

void TKivo_PhotoBoxList::SetTint(const TColor4b& value)
{
    Store(FTint, value, true);
}

double TKivo_PhotoBoxList::Date() const
{
    return Read(FDate);
}

void TKivo_PhotoBoxList::SetDate(double value)
{
    // No comparison and no post-render here: PreRender does not use the date, so the textures stay
    // valid. The same holds for the range, extension and size below.
    std::lock_guard guard(*this);
    FDate = value;
}

std::int32_t TKivo_PhotoBoxList::Range() const
{
    return Read(FRange);
}

void TKivo_PhotoBoxList::SetRange(std::int32_t value)
{
    std::lock_guard guard(*this);
    FRange = value;
}

std::string TKivo_PhotoBoxList::Ext() const
{
    return Read(FExt);
}

void TKivo_PhotoBoxList::SetExt(const std::string& value)
{
    std::lock_guard guard(*this);
    FExt = value;
}

std::int32_t TKivo_PhotoBoxList::Size() const
{
    return Read(FSize);
}

void TKivo_PhotoBoxList::SetSize(std::int32_t value)
{
    std::lock_guard guard(*this);
    FSize = value;
}

void TKivo_PhotoBoxList::SetThumbMemoryWidth(std::int32_t value)
{
    std::lock_guard guard(*this);
    // Only the thumbnail is released for the new limit; the caption texture does not depend on it
    // and stays prepared.
    FTexture->SetMaxTextureWidth(value);
    FTexture->PostRender(PRL_HIGH);
}

void TKivo_PhotoBoxList::SetThumbMemoryHeight(std::int32_t value)
{
    std::lock_guard guard(*this);
    FTexture->SetMaxTextureHeight(value);
    FTexture->PostRender(PRL_HIGH);
}

// ---------------------------------------------------------------------------------------------
// Files

void TKivo_PhotoBoxList::AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo)
{
    // This must come first, as it fills the fields that the replacements and the file test work
    // on. The writer's own escaping is undone by the reader, so a stored quote arrives here as
    // "&quot;" and becomes a plain quote only now.
    TKivo_Node::AssignXML(xml, parserInfo);
    FCaption = platform::ReplaceAll(FCaption, "&quot;", "\"");
    FComments = platform::ReplaceAll(FComments, "&quot;", "\"");
    const std::string fileName = FileName();
    if (UniFileExists(fileName))
        return;
    // The picture is gone: its cached thumbnail would only show what no longer exists.
    const std::string cached = ThumbFileName(fileName);
    if (!cached.empty()) {
        // The handle must be given back after the deletion, so no early return may be put between
        // these calls.
        const TFileAccessHandle handle = BeginExclusiveFileAccess(cached);
        UniDeleteFile(cached);
        EndExclusiveFileAccess(handle, cached);
    }
    // The handler is optional, and it runs after the exclusive access has ended, so it is free to
    // use the file functions itself.
    if (parserInfo.OnInvalidFileName)
        parserInfo.OnInvalidFileName(fileName);
}

std::unique_ptr<TKivo_XmlElem> TKivo_PhotoBoxList::GenXML(TKivo_XmlElem* parent) const
{
    // The quotes are replaced in the finished element rather than in FCaption and FComments, which
    // keeps this method const and the texts on screen unchanged.
    auto elem = TKivo_Node::GenXML(parent);
    EscapeQuotes(*elem, "Caption");
    EscapeQuotes(*elem, "Comments");
    return elem;
}

// ---------------------------------------------------------------------------------------------
// Rendering

bool TKivo_PhotoBoxList::GetFullyPrerendered() const
{
    // The shared pictures count too: if one was given up after its eight steps, the item stays
    // incomplete, and a later PreRender tries again.
    return PictureReady(InvalidPictureTexture) && PictureReady(WaitPictureTexture)
        && FTextTexture->GetFullyPrerendered() && FTexture->GetFullyPrerendered();
}

void TKivo_PhotoBoxList::PreRender(const TKivo_StateVar& state)
{
    {
        // The block ends the lock before the thumbnail work starts, so the threads of other lists
        // do not wait for this item's file.
        std::lock_guard guard(gSharedPicturesLock);
        PrepareSharedPicture(WaitPictureTexture.get(), state);
        PrepareSharedPicture(InvalidPictureTexture.get(), state);
    }
    PreRenderCaption(state);
    // The main thread may change these at any time: one consistent copy for this step.
    std::string fileName;
    TColor4b tint;
    bool autoLevel, blackWhite;
    {
        std::lock_guard guard(*this);
        fileName = FFilename;
        tint = FTint;
        autoLevel = FAutoLevel;
        blackWhite = FBlackWhite;
    }
    // Set after the lock is released and before the thumbnail's step, so that step works with the
    // copied values while the main thread can go on editing.
    FTexture->SetTint(tint);
    FTexture->SetAutoLevel(autoLevel);
    FTexture->SetBlackWhite(blackWhite);
    FTexture->SetFileName(fileName);
    FTexture->PreRender(state);
    SetPreRenderedLevel(FTexture->PreRenderedLevel());
}

void TKivo_PhotoBoxList::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    // Only the thumbnail is worked on here; the shared pictures, the caption and the item's own
    // level stay as they are.
    FTexture->SetFileName(FileName());
    FTexture->PreRender(state, level);
}

void TKivo_PhotoBoxList::PreRenderCaption(const TKivo_StateVar& state)
{
    // A new display name still gets drawn, because SetDisplayName post-renders the item and that
    // releases this texture.
    if (FTextTexture->GetFullyPrerendered())
        return;
    const std::string displayName = GetDisplayName();
    TKivo_Font font;
    // Just these three properties follow the state's font; the others keep the defaults of
    // TKivo_Font.
    font.Family = state.Font.Family;
    font.Size = state.Font.Size;
    font.Color = state.Font.Color;
    // The whole name is measured, only its last part drawn.
    captions::PrerenderLine(
        displayName, UniExtractFileName(displayName), font, *FTextTexture, state);
}

void TKivo_PhotoBoxList::Render(const TKivo_StateVar& state)
{
    // Read once into a local: the pointer is atomic and may be replaced by another thread between
    // two reads.
    TKivo_PhotoBoxListTemplate* cell = Template();
    if (cell == nullptr)
        return;
    // The order of the tests matters. A valid thumbnail is drawn from level 1 on, before it is
    // complete. A complete and valid one would also pass the second test, so asking for
    // completeness first would show the invalid picture in its place.
    TKivo_ImageTexture* picture = WaitPictureTexture.get();
    if (FTexture->PreRenderedLevel() > 0 && FTexture->isValid())
        picture = FTexture.get();
    else if (FTexture->GetFullyPrerendered())
        picture = InvalidPictureTexture.get();
    cell->SetTexture(picture);
    cell->SetTextTexture(FTextTexture.get());
    // Degrees become radians: 90 / 360.0 * 2 * pi is about 1.571. The division must stay in
    // floating point, as 90 / 360 in integers would be 0.
    cell->SetRotation(static_cast<float>(Rotation() / 360.0 * 2 * std::numbers::pi));
    cell->Render(state);
    // The template is only lent and outlives this draw, so it must not keep a pointer to a texture
    // that this item or PhotoBoxListDone may free.
    cell->SetTexture(nullptr);
}

void TKivo_PhotoBoxList::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    FTexture->PostRender(level);
    FTextTexture->PostRender(level);
    // PreRender raises the level again from the thumbnail's after its next step.
    SetPreRenderedLevel(0);
}

TKivo_PickLocalisationXY TKivo_PhotoBoxList::Pick(const TKivo_StateVar& state, float x, float y)
{
    // The preset -1 only survives without a template; otherwise the template's result replaces the
    // whole structure.
    TKivo_PickLocalisationXY result;
    result.X = -1;
    if (TKivo_PhotoBoxListTemplate* cell = Template())
        result = cell->Pick(state, x, y);
    return result;
}

void TKivo_PhotoBoxList::GetRect(float& X, float& Y, float& Width, float& Height) const
{
    // Cleared first, so the caller gets defined values even when no template is lent.
    X = Y = Width = Height = 0;
    if (TKivo_PhotoBoxListTemplate* cell = Template())
        cell->GetRect(X, Y, Width, Height);
}
