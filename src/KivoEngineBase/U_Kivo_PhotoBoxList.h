// One picture of an album: its file, names, date, texts, the corrections chosen for
// publication, the values the sort modes use, a thumbnail texture that the list's prerender
// thread fills and a caption texture with the picture's name. It draws itself through the cell
// template its list lends it.
//
// Threads: the main thread edits the item; the list's prerender thread calls PreRender (without
// the item's lock), which copies what it needs under the lock; the render thread draws. The
// fields that the prerender thread reads are guarded by the node's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "U_Kivo_PhotoBoxListTemplate.h"
#include "U_Kivo_Renderable.h"

class TBitmap32;
class TKivo_ImageTexture;
class TKivo_ThumbTexture;

// The pictures shown for an item whose thumbnail is not ready yet and for one whose file could
// not be loaded; shared by every item. Made by PhotoBoxListInit, freed by PhotoBoxListDone.
extern std::unique_ptr<TKivo_ImageTexture> WaitPictureTexture;
extern std::unique_ptr<TKivo_ImageTexture> InvalidPictureTexture;

// Start-up: makes the two shared textures (once, however often it is called). Shut-down frees
// them; no prerender thread may run then.
void PhotoBoxListInit();
void PhotoBoxListDone();
// Give the shared textures their pictures (a copy is kept; nil: none). Until then they hold no
// picture and draw nothing visible.
void SetWaitPicture(const TBitmap32* Bitmap);
void SetInvalidPicture(const TBitmap32* Bitmap);

// The icon of the picture nodes' descriptor ("BM_BOXLISTPHOTO"), loaded and freed by the album
// module's start-up; nil before.
void LoadPhotoBoxListIcon();
void FreePhotoBoxListIcon();
TBitmap32* PhotoBoxListIcon();

class TKivo_PhotoBoxList : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_PhotoBoxList";
    const char* ClassName() const override { return kClassName; }

    TKivo_PhotoBoxList();
    ~TKivo_PhotoBoxList() override;

    void InitInfo() override;
    // The item's own display name (under the lock); a new one post-renders the item.
    void SetDisplayName(const std::string& value) override;
    std::string GetDisplayName() const override;
    std::string GetNodeType() const override { return "PhotoBoxList"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // The common reader; then "&quot;" becomes a double quote in Caption and Comments. A
    // picture file that does not exist has its cached thumbnail deleted and is reported
    // through parserInfo.OnInvalidFileName; the item stays.
    void AssignXML(const TKivo_XmlElem* xml, TXMLParserInfo& parserInfo) override;
    // The common writer, with every double quote of Caption and Comments written as "&quot;";
    // the item's own texts stay as they are.
    std::unique_ptr<TKivo_XmlElem> GenXML(TKivo_XmlElem* parent) const override;
    // The shared pictures, the caption and the thumbnail are all prepared.
    bool GetFullyPrerendered() const override;
    // On the list's prerender thread: the shared pictures when needed, the caption, then one
    // thumbnail step at the state's level; the item's level is then the thumbnail's.
    void PreRender(const TKivo_StateVar& state) override;
    // Through the lent template (nothing without one): the thumbnail once it holds a picture,
    // the invalid picture once the thumbnail is complete without one, else the wait picture.
    void Render(const TKivo_StateVar& state) override;
    // Releases both textures; the item's level returns to 0.
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    // Prerenders the thumbnail of FileName with progress.
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level) override;
    // Draws the caption (the part of DisplayName after its folder) in the state's font once,
    // when the caption texture is not prepared.
    virtual void PreRenderCaption(const TKivo_StateVar& state);

    // The node part, the names, date, texts, corrections, rotation and the sort values; not
    // the selection, the template or the textures. Nothing is post-rendered.
    void Assign(const TKivo_PhotoBoxList& source);

    // The lent template's hit test; X is -1 (and Y 0) without a template.
    TKivo_PickLocalisationXY Pick(const TKivo_StateVar& state, float x, float y);
    // The lent template's cell rectangle; all 0 without a template.
    void GetRect(float& X, float& Y, float& Width, float& Height) const;

    // A different value post-renders the item (both textures are rebuilt).
    std::string FileName() const;
    void SetFileName(const std::string& value);
    bool BlackWhite() const;
    void SetBlackWhite(bool value);
    bool AutoLevel() const;
    void SetAutoLevel(bool value);
    bool AthentechPerfectlyClear() const;
    void SetAthentechPerfectlyClear(bool value);
    bool AthentechRedEye() const;
    void SetAthentechRedEye(bool value);
    TColor4b Tint() const;
    void SetTint(const TColor4b& value);
    // Stored under the lock.
    double Date() const;
    void SetDate(double value);
    std::int32_t Range() const;
    void SetRange(std::int32_t value);
    std::string Ext() const;
    void SetExt(const std::string& value);
    std::int32_t Size() const;
    void SetSize(std::int32_t value);
    // Plain stores; the rotation (degrees) is applied when drawing.
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& value) { FCaption = value; }
    std::string Comments() const { return FComments; }
    void SetComments(const std::string& value) { FComments = value; }
    std::int32_t Rotation() const { return FRotation.load(); }
    void SetRotation(std::int32_t value) { FRotation.store(value); }
    bool Selected() const { return FSelected.load(); }
    void SetSelected(bool value) { FSelected.store(value); }
    // The list's fade factor; drawing does not read it.
    float Alpha() const { return FAlpha.load(); }
    void SetAlpha(float value) { FAlpha.store(value); }
    bool ThumbCreated() const { return FThumbCreated; }
    // The largest thumbnail texture; post-renders the thumbnail (not the item's level).
    void SetThumbMemoryWidth(std::int32_t value);
    void SetThumbMemoryHeight(std::int32_t value);

    // Lent by the list for the next draw or hit test; not owned.
    TKivo_PhotoBoxListTemplate* Template() const { return FTemplate.load(); }
    void SetTemplate(TKivo_PhotoBoxListTemplate* value) { FTemplate.store(value); }
    TKivo_ThumbTexture* Texture() const { return FTexture.get(); }
    TKivo_ImageTexture* TextTexture() const { return FTextTexture.get(); }

private:
    // Stores under the lock; a changed value post-renders the item when `rebuild`.
    template <class V> void Store(V& field, const V& value, bool rebuild);
    template <class V> V Read(const V& field) const;

    // Guarded by the node lock: the main thread writes, the prerender thread copies.
    std::string FFilename;
    std::string FDisplayName;
    double FDate = 0;
    std::string FExt;
    std::int32_t FRange = 0;
    std::int32_t FSize = 0;
    std::atomic<TKivo_PhotoBoxListTemplate*> FTemplate { nullptr };
    std::unique_ptr<TKivo_ThumbTexture> FTexture;
    std::unique_ptr<TKivo_ImageTexture> FTextTexture;
    std::atomic<bool> FSelected { false };
    std::atomic<float> FAlpha { 0 };
    // Main thread only.
    std::string FCaption;
    std::string FComments;
    // Guarded by the node lock.
    bool FBlackWhite = false;
    bool FAutoLevel = false;
    TColor4b FTint { 127, 127, 127, 127 };
    std::atomic<std::int32_t> FRotation { 0 };
    bool FThumbCreated = false;
    bool FAthentechPerfectlyClear = false;
    bool FAthentechRedEye = false;
};
