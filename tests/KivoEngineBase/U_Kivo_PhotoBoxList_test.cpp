/*
 * Checks the photo item of an album list through its life: creation, edits, preparation, drawing,
 * saving, cloning and work on threads. PreRender takes an item through two steps, a quick
 * thumbnail and then a cached one, and setters that change what the textures show send it back to
 * level 0. For drawing, the item lends its picture and caption to a template that it does not own.
 * The wait and invalid pictures are globals shared by the items, so tests that replace them set
 * them back. The fixture points the global ThumbPath at a scratch folder and restores it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "KivoPhotoItemSupport.h"
#include "KivoRenderTestSupport.h"
#include "KivoTextureTestSupport.h"
#include "U_ImageLoader.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_PhotoBoxListTemplate.h"
#include "U_Kivo_PreRenderer.h"
#include "U_Kivo_ThumbTexture.h"
#include "U_ThumbCache.h"
#include "U_UniFile.h"

using photoitem_test::FixedWidthCaptions;
using photoitem_test::WriteJpeg;

namespace {

// A cell template that remembers which picture each draw was lent.
class RecordingTemplate : public TKivo_PhotoBoxListTemplate {
public:
    void Render(const TKivo_StateVar& state) override
    {
        // Noted during the draw, because the item takes its picture back afterwards and Texture()
        // then answers null.
        lent.push_back(Texture());
        TKivo_PhotoBoxListTemplate::Render(state);
    }
    // Borrowed pointers in drawing order, used only for comparing addresses.
    std::vector<TKivo_ImageTexture*> lent;
};

// Thumbnails cached in a scratch folder for one test; captions measured without fonts.
class PhotoItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedThumbPath_ = ThumbPath;
        ThumbPath = dir_.File("cache/");
    }
    void TearDown() override { ThumbPath = savedThumbPath_; }

    // Writes a real picture file, since the thumbnail steps decode it, and returns the full path
    // that an item stores.
    std::string Jpeg(const std::string& name, int W = 120, int H = 80)
    {
        const std::string file = dir_.File(name);
        WriteJpeg(file, W, H);
        return file;
    }

    // Two items with the same text have the same saved fields, so the tests compare whole items
    // through this. Selection, template and prepared textures are not part of it.
    std::string SaveText(const TKivo_Node& node) { return KivoXmlToText(*node.GenXML(nullptr)); }

    // A new item read from the text.
    std::unique_ptr<TKivo_PhotoBoxList> Load(const std::string& text, TXMLParserInfo& info)
    {
        std::string error;
        auto root = KivoXmlParse(text, error);
        EXPECT_TRUE(root) << error;
        auto item = New<TKivo_PhotoBoxList>();
        // A text that cannot be parsed fails the test, but an item with its defaults still comes
        // back, so callers can use the result without a null check.
        if (root)
            item->AssignXML(root.get(), info);
        return item;
    }

    texture_test::ScratchFolder dir_;
    FixedWidthCaptions captions_ { 6, 10 };
    kivo3d::TPainterDevice device_ { 64, 64 };
    // Built from device_, so it has to be declared after it: members are initialised in the order
    // of declaration.
    TKivo_StateVar state_ = kivotest::UnitSceneState(device_, 64, 64);

private:
    std::string savedThumbPath_;
};

} // namespace

TEST_F(PhotoItemTest, NewItemHasItsDefaultsAndFieldsInFileOrder)
{
    auto item = New<TKivo_PhotoBoxList>();
    EXPECT_EQ(item->GetNodeType(), "PhotoBoxList");
    EXPECT_EQ(item->Name(), "PhotoBoxList");
    EXPECT_EQ(item->FileName(), "");
    EXPECT_EQ(item->DisplayName(), "");
    EXPECT_EQ(item->Date(), 0);
    EXPECT_EQ(item->Range(), 0);
    EXPECT_EQ(item->Size(), 0);
    EXPECT_TRUE(Color4bEqual(item->Tint(), MakeColor4b(127, 127, 127, 127)));
    EXPECT_EQ(item->Rotation(), 0);
    EXPECT_FALSE(item->Selected());
    EXPECT_FALSE(item->BlackWhite());
    EXPECT_FALSE(item->AutoLevel());
    EXPECT_FALSE(item->AthentechPerfectlyClear());
    EXPECT_FALSE(item->AthentechRedEye());
    EXPECT_FALSE(item->ThumbCreated());
    EXPECT_EQ(item->Template(), nullptr);
    EXPECT_EQ(item->PreRenderedLevel(), 0);
    // Level 1 is the quick thumbnail and level 2 the cached one, so an item is complete after two
    // PreRender calls.
    EXPECT_EQ(item->PreRenderedMaxLevel(), 2);
    // The caption is placed as drawn, unfiltered; the thumbnail has no mip-map filter.
    EXPECT_EQ(item->TextTexture()->BitmapRessamplerMode(), KIVO_NONE);
    EXPECT_EQ(item->TextTexture()->MinFilter(), KIVO_NO_FILTER);
    EXPECT_EQ(item->TextTexture()->MagFilter(), KIVO_NO_FILTER);
    EXPECT_FALSE(item->TextTexture()->MipMap());
    EXPECT_EQ(item->Texture()->MipMapFilter(), KIVO_NO_FILTER);

    // Saved elements follow the order of the fields, so moving a field in the table changes the
    // files that are written.
    const char* const order[] = { "Name", "FileName", "DisplayName", "Date", "Caption", "Comments",
        "BlackWhite", "Tint", "Rotation", "AutoLevel", "AthentechPerfectlyClear", "AthentechRedEye",
        "Range", "Ext", "Size" };
    // Has to stop the test on a mismatch, because the loop runs to the item's count and would read
    // past the end of order if the item had more fields.
    ASSERT_EQ(item->FieldCount(), static_cast<int>(std::size(order)));
    for (int i = 0; i < item->FieldCount(); ++i)
        EXPECT_EQ(item->GetFieldName(i), order[i]);
}

TEST_F(PhotoItemTest, DescriptorsNameTheTypesAndCarryTheIconOnceLoaded)
{
    // The album module's start-up step may have loaded it already.
    FreePhotoBoxListIcon();
    // A new item is made for each icon check, so its descriptor is read from an item created while
    // the icon was in the state being tested.
    EXPECT_EQ(New<TKivo_PhotoBoxList>()->NodeInfo()->icon32x32, nullptr);
    LoadPhotoBoxListIcon();
    ASSERT_NE(PhotoBoxListIcon(), nullptr);
    EXPECT_EQ(PhotoBoxListIcon()->Width(), 32);
    EXPECT_EQ(PhotoBoxListIcon()->Height(), 32);
    auto item = New<TKivo_PhotoBoxList>();
    EXPECT_EQ(item->NodeInfo()->objectName, "PhotoBoxList");
    EXPECT_EQ(item->NodeInfo()->icon32x32, PhotoBoxListIcon());
    FreePhotoBoxListIcon();
    // Freeing also clears the pointer, so later items get null and not the address of a freed
    // icon.
    EXPECT_EQ(PhotoBoxListIcon(), nullptr);
    LoadPhotoBoxListIcon(); // as the start-up left it, for the tests after this one

    auto cell = New<TKivo_PhotoBoxListTemplate>();
    EXPECT_EQ(cell->GetNodeType(), "PhotoBoxListTemplate");
    EXPECT_EQ(cell->NodeInfo()->objectName, "PhotoBoxListTemplate");
    EXPECT_EQ(cell->NodeInfo()->icon32x32, nullptr);
    cell->SetName("cell");
    cell->SetWidth(100);
    auto copy = cell->Clone();
    auto* clone = dynamic_cast<TKivo_PhotoBoxListTemplate*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Name(), "cell"); // the node part only: the cell keeps its own size
    // The source was set to 100; the clone shows the default of 64.
    EXPECT_EQ(clone->Width(), 64);
    EXPECT_EQ(clone->BorderWidth(), 3);
    EXPECT_TRUE(Color4bEqual(clone->BorderColor(), MakeColor4b(255, 255, 255, 255)));
    EXPECT_EQ(clone->DotImageTexture()->BitmapRessamplerMode(), KIVO_NONE);
    EXPECT_TRUE(clone->DotImageTexture()->MipMap());
}

// Each row applies one setter to a prepared item. The alpha row changes only the fourth component
// of the tint, from 127 to 0, and that has to count as a change too. Rows that set the value
// already there must leave the textures alone.
TEST_F(PhotoItemTest, OnlyAChangeOfWhatTheTexturesShowPostRenders)
{
    const std::string file = Jpeg("a.jpg");
    struct Case {
        const char* what;
        std::function<void(TKivo_PhotoBoxList&)> set;
        // True when the setter has to throw away what was prepared.
        bool postRenders;
    } cases[] = {
        { "same file", [&](TKivo_PhotoBoxList& i) { i.SetFileName(file); }, false },
        { "other file", [](TKivo_PhotoBoxList& i) { i.SetFileName("/nowhere/b.jpg"); }, true },
        { "same name", [](TKivo_PhotoBoxList& i) { i.SetDisplayName("a.jpg"); }, false },
        { "other name", [](TKivo_PhotoBoxList& i) { i.SetDisplayName("b.jpg"); }, true },
        { "black and white", [](TKivo_PhotoBoxList& i) { i.SetBlackWhite(true); }, true },
        { "auto level", [](TKivo_PhotoBoxList& i) { i.SetAutoLevel(true); }, true },
        { "correction", [](TKivo_PhotoBoxList& i) { i.SetAthentechPerfectlyClear(true); }, true },
        { "red eye", [](TKivo_PhotoBoxList& i) { i.SetAthentechRedEye(true); }, true },
        { "tint alpha", [](TKivo_PhotoBoxList& i) { i.SetTint(MakeColor4b(127, 127, 127, 0)); },
            true },
        { "same tint", [](TKivo_PhotoBoxList& i) { i.SetTint(MakeColor4b(127, 127, 127, 127)); },
            false },
        { "date", [](TKivo_PhotoBoxList& i) { i.SetDate(45000.5); }, false },
        { "range", [](TKivo_PhotoBoxList& i) { i.SetRange(4); }, false },
        { "ext", [](TKivo_PhotoBoxList& i) { i.SetExt(".png"); }, false },
        { "size", [](TKivo_PhotoBoxList& i) { i.SetSize(12); }, false },
        { "caption", [](TKivo_PhotoBoxList& i) { i.SetCaption("Sea"); }, false },
        { "rotation", [](TKivo_PhotoBoxList& i) { i.SetRotation(90); }, false },
        { "selected", [](TKivo_PhotoBoxList& i) { i.SetSelected(true); }, false },
    };
    for (const Case& c : cases) {
        // A new item for each row, so that one change cannot hide or cause the effect of another.
        auto item = New<TKivo_PhotoBoxList>();
        item->SetFileName(file);
        item->SetDisplayName("a.jpg");
        item->PreRender(state_);
        // Without this the check for level 0 below could pass on an item that was never prepared.
        ASSERT_EQ(item->PreRenderedLevel(), 1) << c.what;
        ASSERT_TRUE(item->TextTexture()->GetFullyPrerendered()) << c.what;
        c.set(*item);
        // Both sides are booleans, so a row marked false fails when its setter throws the textures
        // away needlessly, just as a row marked true fails when it keeps them.
        EXPECT_EQ(item->PreRenderedLevel() == 0, c.postRenders) << c.what;
        EXPECT_EQ(item->Texture()->PreRenderedLevel() == 0, c.postRenders) << c.what;
        // Thumbnail and caption are dropped together, even for a change such as the tint that
        // concerns only one of them.
        EXPECT_EQ(!item->TextTexture()->GetFullyPrerendered(), c.postRenders) << c.what;
    }
}

TEST_F(PhotoItemTest, ThumbMemorySizeRebuildsTheThumbnailOnly)
{
    auto item = New<TKivo_PhotoBoxList>();
    item->SetFileName(Jpeg("a.jpg"));
    item->PreRender(state_);
    item->SetThumbMemoryWidth(100);
    // A memory width of 100 ends up as a texture limit of 64, the largest power of two below it.
    EXPECT_EQ(item->Texture()->MaxTextureWidth(), 64);
    EXPECT_EQ(item->Texture()->PreRenderedLevel(), 0);
    // Only the thumbnail texture falls back to level 0. The item keeps its own level and its
    // caption, unlike after the setters in the test above.
    EXPECT_EQ(item->PreRenderedLevel(), 1);
    EXPECT_TRUE(item->TextTexture()->GetFullyPrerendered());
}

TEST_F(PhotoItemTest, PrerenderShowsWaitThenThumbnailOfARealJpeg)
{
    RecordingTemplate cell;
    // New runs AfterConstruction by itself; this template is a plain local, so it is called by
    // hand.
    cell.AfterConstruction();
    auto item = New<TKivo_PhotoBoxList>();
    item->SetFileName(Jpeg("holiday.jpg", 120, 80));
    item->SetDisplayName("holiday.jpg");
    item->SetTemplate(&cell);

    // Drawn before any preparation, so this draw is lent the wait picture.
    item->Render(state_);
    item->PreRender(state_); // the quick thumbnail
    EXPECT_EQ(item->PreRenderedLevel(), 1);
    EXPECT_TRUE(item->Texture()->isValid());
    EXPECT_EQ(item->Texture()->Width(), 120);
    EXPECT_EQ(item->Texture()->Height(), 80);
    // The first step leaves nothing on disk; the cache file appears only with the second.
    EXPECT_FALSE(UniFileExists(ThumbFileName(item->FileName())));
    item->Render(state_);
    item->PreRender(state_); // the cached one
    EXPECT_TRUE(item->GetFullyPrerendered());
    EXPECT_TRUE(UniFileExists(ThumbFileName(item->FileName())));
    item->Render(state_);

    // Stops the test if a draw is missing, since the lines below index the first three entries.
    ASSERT_EQ(cell.lent.size(), 3u);
    EXPECT_EQ(cell.lent[0], WaitPictureTexture.get());
    // One step is enough for the item's own texture to replace the wait picture; the second step
    // improves it in place, so the address stays the same.
    EXPECT_EQ(cell.lent[1], item->Texture());
    EXPECT_EQ(cell.lent[2], item->Texture());
    EXPECT_EQ(cell.Texture(), nullptr); // taken back after each draw
    // Unlike the picture, the caption texture is left set after the draw, so the template still
    // points into the item.
    EXPECT_EQ(cell.TextTexture(), item->TextTexture());
    // The shared pictures were prepared on the way, without any picture given.
    EXPECT_TRUE(WaitPictureTexture->GetFullyPrerendered());
    EXPECT_TRUE(InvalidPictureTexture->GetFullyPrerendered());
    // 66 pixels of caption ("holiday.jpg" measured at 6 a character).
    EXPECT_EQ(item->TextTexture()->Width(), 66);
}

TEST_F(PhotoItemTest, APictureThatCannotBeLoadedShowsTheInvalidPicture)
{
    const std::string damaged = dir_.File("damaged.jpg");
    // This file exists but cannot be decoded, while missing.jpg is not there at all; both have to
    // end in the same way.
    texture_test::WriteBytes(damaged, "\xFF\xD8\xFF\xE0 not really a picture");
    for (const std::string& file : { damaged, dir_.File("missing.jpg") }) {
        RecordingTemplate cell;
        cell.AfterConstruction();
        auto item = New<TKivo_PhotoBoxList>();
        item->SetFileName(file);
        item->SetTemplate(&cell);
        // Two steps reach the highest level. A failed load also counts as complete, otherwise a
        // list that queues items until they are complete would ask for this one again and again.
        for (int step = 0; step < 2; ++step)
            item->PreRender(state_);
        EXPECT_TRUE(item->GetFullyPrerendered()) << file;
        EXPECT_FALSE(item->Texture()->isValid()) << file;
        // The item is complete but its texture is not valid, and this pair selects the invalid
        // picture instead of the wait picture.
        item->Render(state_);
        ASSERT_EQ(cell.lent.size(), 1u);
        EXPECT_EQ(cell.lent[0], InvalidPictureTexture.get()) << file;
    }
}

TEST_F(PhotoItemTest, RotationTurnsThePhotoWhenDrawn)
{
    auto cell = New<TKivo_PhotoBoxListTemplate>();
    auto item = New<TKivo_PhotoBoxList>();
    item->SetTemplate(cell.get());
    item->SetRotation(90);
    item->Render(state_);
    // The item holds degrees and the template radians: 90 is handed over as pi / 2 when the item
    // is drawn.
    EXPECT_FLOAT_EQ(cell->Rotation(), static_cast<float>(std::numbers::pi / 2));
    EXPECT_FLOAT_EQ(cell->PlaneTransform()->Rotation().a, static_cast<float>(std::numbers::pi / 2));
}

TEST_F(PhotoItemTest, PickAndRectNeedALentTemplate)
{
    auto item = New<TKivo_PhotoBoxList>();
    TKivo_PickLocalisationXY at = item->Pick(state_, 0, 0);
    // Without a template there is no cell to measure, so the answer is -1; a hit inside a cell
    // would give 0.
    EXPECT_EQ(at.X, -1);
    // Starting from 1 shows that GetRect itself writes the zeros when there is no template.
    float X = 1, Y = 1, W = 1, H = 1;
    item->GetRect(X, Y, W, H);
    EXPECT_EQ(X, 0);
    EXPECT_EQ(Y, 0);
    EXPECT_EQ(W, 0);
    EXPECT_EQ(H, 0);

    auto cell = New<TKivo_PhotoBoxListTemplate>();
    cell->SetWidth(64);
    cell->SetHeight(96);
    item->SetTemplate(cell.get());
    at = item->Pick(state_, 40, 0);
    // The cell is 64 + 2 * 3 = 70 wide with its border, so the right edge lies 35 from the centre
    // and x = 40 is 5 beyond it. The height is not exceeded, so Y is 0.
    EXPECT_EQ(at.X, 5);
    EXPECT_EQ(at.Y, 0);
    // Reports the frame as Pick has just sized it, the whole cell with its border: 96 + 2 * 3 =
    // 102 high. The order of the two calls therefore matters.
    item->GetRect(X, Y, W, H);
    EXPECT_EQ(W, 70);
    EXPECT_EQ(H, 102);
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

// Sets all fifteen fields of the table, so that one lost in saving, reading or cloning can show up
// when the texts are compared. A field added to the table belongs here too.
void FillItem(TKivo_PhotoBoxList& item, const std::string& file)
{
    item.SetName("holiday.jpg");
    item.SetFileName(file);
    item.SetDisplayName("holiday.jpg");
    // The fraction .75 is exact in binary, so the date can be compared for equality after the
    // round trip.
    item.SetDate(45291.75);
    // Holds a double quote, an ampersand and a less-than sign, which need escaping in XML.
    item.SetCaption("Our \"best\" day & night <3");
    // Mixes real quotes with a typed "&quot;", the very entity that saving uses for a quote.
    item.SetComments("He said \"no\"; she wrote &quot; by hand");
    item.SetBlackWhite(true);
    item.SetTint(MakeColor4b(200, 100, 50, 127));
    item.SetRotation(270);
    item.SetAutoLevel(true);
    item.SetAthentechPerfectlyClear(true);
    item.SetAthentechRedEye(true);
    item.SetRange(3);
    item.SetExt(".jpg");
    item.SetSize(17);
}

} // namespace

TEST_F(PhotoItemTest, SavedItemReadsBackAndSavesTheSameBytes)
{
    auto item = New<TKivo_PhotoBoxList>();
    FillItem(*item, Jpeg("holiday.jpg"));
    // Copied before saving, so that a change GenXML made to the item's own texts would be noticed.
    const std::string caption = item->Caption();
    const std::string comments = item->Comments();

    const std::string first = SaveText(*item);
    // Saving leaves the texts in memory as they were, the literal "&quot;" included.
    EXPECT_EQ(item->Caption(), caption);
    EXPECT_EQ(item->Comments(), comments);
    // A double quote is stored as the escaped entity, which older versions read back too.
    EXPECT_NE(first.find("Our &amp;quot;best&amp;quot; day &amp; night &lt;3"), std::string::npos)
        << first;

    TXMLParserInfo info;
    int reported = 0;
    info.OnInvalidFileName = [&](const std::string&) { ++reported; };
    auto loaded = Load(first, info);
    // The picture file exists, so the handler must stay silent; the next test covers the other
    // case.
    EXPECT_EQ(reported, 0);
    // Equal bytes also cover the fields that are not compared one by one below.
    EXPECT_EQ(SaveText(*loaded), first);
    EXPECT_EQ(loaded->Caption(), caption);
    EXPECT_EQ(loaded->FileName(), item->FileName());
    EXPECT_EQ(loaded->DisplayName(), "holiday.jpg");
    EXPECT_EQ(loaded->Date(), 45291.75);
    EXPECT_TRUE(Color4bEqual(loaded->Tint(), MakeColor4b(200, 100, 50, 127)));
    EXPECT_EQ(loaded->Rotation(), 270);
    EXPECT_EQ(loaded->Size(), 17);
    EXPECT_EQ(loaded->Ext(), ".jpg");
    // The element order is the field order.
    EXPECT_LT(first.find("<Caption"), first.find("<Comments"));
    EXPECT_LT(first.find("<Ext"), first.find("<Size"));
}

TEST_F(PhotoItemTest, ReadingAMissingPictureReportsItAndDropsItsCachedThumbnail)
{
    const std::string file = Jpeg("gone.jpg");
    auto item = New<TKivo_PhotoBoxList>();
    FillItem(*item, file);
    // Build the cached thumbnail, then lose the picture.
    item->PreRender(state_);
    // The second step is the one that writes the cache file.
    item->PreRender(state_);
    const std::string cached = ThumbFileName(file);
    ASSERT_TRUE(UniFileExists(cached));
    // Saved while the picture still exists, so the text names a file that is gone by the time it
    // is read.
    const std::string text = SaveText(*item);
    ASSERT_TRUE(UniDeleteFile(file));

    std::vector<std::string> reported;
    TXMLParserInfo info;
    info.OnInvalidFileName = [&](const std::string& name) { reported.push_back(name); };
    auto loaded = Load(text, info);
    EXPECT_EQ(reported, std::vector<std::string> { file });
    EXPECT_FALSE(UniFileExists(cached));
    // The item itself is kept whole.
    EXPECT_EQ(SaveText(*loaded), text);

    // Without a handler the reading goes on quietly.
    TXMLParserInfo quiet;
    // The cached thumbnail was dropped by the first reading, so this one also runs with nothing
    // left to delete.
    EXPECT_EQ(SaveText(*Load(text, quiet)), text);
}

TEST_F(PhotoItemTest, CloneCopiesThePictureButNotItsPlaceInTheList)
{
    auto item = New<TKivo_PhotoBoxList>();
    FillItem(*item, Jpeg("holiday.jpg"));
    // Selection and template belong to the item's place in a list, so the clone must start without
    // them.
    item->SetSelected(true);
    auto cell = New<TKivo_PhotoBoxListTemplate>();
    item->SetTemplate(cell.get());
    item->PreRender(state_);

    auto clone = item->Clone();
    auto* copy = dynamic_cast<TKivo_PhotoBoxList*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // Covers the saved fields in one comparison; the lines below check what the text does not
    // contain.
    EXPECT_EQ(SaveText(*copy), SaveText(*item));
    EXPECT_FALSE(copy->Selected());
    EXPECT_EQ(copy->Template(), nullptr);
    // The clone begins at level 0 with no picture and has to go through its own PreRender steps.
    EXPECT_EQ(copy->PreRenderedLevel(), 0);
    EXPECT_FALSE(copy->Texture()->isValid());
    // The source keeps what it had prepared.
    EXPECT_EQ(item->PreRenderedLevel(), 1);
}

// ---------------------------------------------------------------------------------------------
// Threads

// The list's prerender thread works on items while the main thread edits them and the
// scroll panel hands the shared pictures their bitmaps; ThreadSanitizer watches this test.
TEST_F(PhotoItemTest, EditsDuringPrerenderAreSeenWhole)
{
    // Both files exist and differ in shape, so each change of name leads to a real picture and not
    // to the failed load.
    const std::string files[] = { Jpeg("a.jpg", 40, 30), Jpeg("b.jpg", 30, 40) };
    auto first = New<TKivo_PhotoBoxList>();
    auto second = New<TKivo_PhotoBoxList>();
    TKivo_PhotoBoxList* items[] = { first.get(), second.get() };
    for (TKivo_PhotoBoxList* item : items)
        item->SetFileName(files[0]);

    std::atomic<bool> stop { false };
    std::atomic<int> passes { 0 };
    // The threads take item by value, because the loop variable moves on, and stop and passes by
    // reference, which holds because they are joined before the test ends.
    std::vector<std::thread> workers;
    // Two lists: two prerender threads, one item each, sharing the wait and invalid pictures.
    for (TKivo_PhotoBoxList* item : items)
        workers.emplace_back([&, item] {
            TKivo_StateVar state; // no device on a prerender thread
            state.Font.Family = "Tahoma";
            state.Font.Size = 8;
            while (!stop.load()) {
                item->PreRender(state);
                // A finished item is sent back so that the thread still has work; two steps would
                // otherwise use it up.
                if (item->GetFullyPrerendered())
                    item->PostRender(PRL_LOW);
                ++passes;
            }
        });
    // The shared wait picture is set back to null before this bitmap goes out of scope.
    TBitmap32 wait(8, 8);
    // The edits go on until the threads have worked a while alongside them.
    int round = 0;
    // Runs at least 200 rounds and then goes on until the threads have made 400 passes together,
    // with 200000 rounds as the limit in case they hardly get to run.
    for (; round < 200 || (passes.load() < 400 && round < 200000); ++round) {
        for (TKivo_PhotoBoxList* item : items) {
            item->SetFileName(files[round % 2]);
            item->SetDisplayName(round % 2 ? "b.jpg" : "a.jpg");
            // The cast wraps at 256, so round 300 gives a blue of 44. The tint therefore changes
            // in every round, which throws away the prepared textures each time.
            item->SetTint(MakeColor4b(127, 127, static_cast<std::uint8_t>(round), 127));
            // The periods 2, 3 and 5 differ, so file, black and white and auto level meet in
            // changing combinations.
            item->SetBlackWhite(round % 3 == 0);
            item->SetAutoLevel(round % 5 == 0);
            item->SetRotation(round);
            (void)item->FileName();
        }
        // Rounds 0, 100, 200 and so on take the picture away, and rounds 50, 150 and so on give it
        // back, while both threads may be using the shared texture.
        if (round % 50 == 0)
            SetWaitPicture(round % 100 ? &wait : nullptr);
    }
    stop.store(true);
    // From here on only this thread touches the items, so the checks below need no locking.
    for (std::thread& worker : workers)
        worker.join();
    SetWaitPicture(nullptr);
    // The next step works from the last values.
    const int last = round - 1;
    TKivo_StateVar state;
    for (TKivo_PhotoBoxList* item : items) {
        item->PreRender(state);
        // Read from the texture and not from the item, which shows that the step carried the last
        // edits over. After exactly 200 rounds last is 199: the second file, a blue of 199 and no
        // auto level, as 199 % 5 is 4.
        EXPECT_EQ(item->Texture()->FileName(), files[last % 2]);
        EXPECT_EQ(item->Texture()->Tint().b, static_cast<std::uint8_t>(last));
        EXPECT_EQ(item->Texture()->AutoLevel(), last % 5 == 0);
    }
}

TEST_F(PhotoItemTest, SharedPicturesAreMadeOnceAndPreparedWithTheirPictures)
{
    // The addresses are kept to show that a second PhotoBoxListInit does not replace the textures,
    // to which other items may already refer.
    TKivo_ImageTexture* wait = WaitPictureTexture.get();
    TKivo_ImageTexture* invalid = InvalidPictureTexture.get();
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(invalid, nullptr);
    PhotoBoxListInit(); // a second module's start-up keeps the pictures that exist
    EXPECT_EQ(WaitPictureTexture.get(), wait);
    EXPECT_EQ(InvalidPictureTexture.get(), invalid);

    TBitmap32 waitPicture(24, 16), invalidPicture(10, 30);
    SetWaitPicture(&waitPicture);
    SetInvalidPicture(&invalidPicture);
    auto item = New<TKivo_PhotoBoxList>();
    EXPECT_FALSE(item->GetFullyPrerendered());
    // This item has no file name, yet its step prepares both shared pictures: preparing them does
    // not depend on the item's own picture.
    item->PreRender(state_);
    EXPECT_TRUE(wait->GetFullyPrerendered());
    EXPECT_TRUE(invalid->GetFullyPrerendered());
    EXPECT_TRUE(wait->isValid());
    // 24 and 30 each belong to only one of the two bitmaps, 24 x 16 and 10 x 30, so exchanged
    // pictures would fail here.
    EXPECT_EQ(wait->Width(), 24);
    EXPECT_EQ(invalid->Height(), 30);
    // Back to no picture for the other tests.
    SetWaitPicture(nullptr);
    SetInvalidPicture(nullptr);
    // Setting a picture, even to none, undoes the preparation, and the next item step has to do it
    // again.
    EXPECT_FALSE(wait->GetFullyPrerendered());
}

// A list's prerender thread prepares real items step by step and frees the ones the list
// removed, also while they wait in its queue.
TEST_F(PhotoItemTest, PrerenderThreadPreparesItemsAndFreesRemovedOnes)
{
    // Declared before the prerender thread, which gets its address through the state, so it
    // outlives that thread.
    kivo3d::TPainterD3D d3d;
    // A copy, so the device and font set here do not reach the fixture's own state.
    TKivo_StateVar state = state_;
    state.D3D = &d3d;
    state.Font.Family = "Tahoma";
    state.Font.Size = 8;
    std::vector<std::unique_ptr<TKivo_PhotoBoxList>> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(New<TKivo_PhotoBoxList>());
        // The widths run from 30 to 33, so the last check can tell one item's picture from the
        // others.
        items.back()->SetFileName(Jpeg("p" + std::to_string(i) + ".jpg", 30 + i, 20));
        items.back()->SetDisplayName("p" + std::to_string(i) + ".jpg");
    }
    // Guards done, which the prerender thread raises and this thread reads.
    std::mutex m;
    std::condition_variable cv;
    int done = 0;
    {
        // The inner block destroys the thread object before the items are checked and while m, cv
        // and done, which its callback uses, still exist.
        TKivo_PreRenderer thread;
        thread.SetOnPreRendered([&](TKivo_Renderable*) {
            std::lock_guard lock(m);
            ++done;
            cv.notify_all();
        });
        // The last item is removed while its request waits: the thread frees it.
        thread.SetLoop(false);
        // With the loop held back the four requests stay in the queue, so the removal below is
        // sure to meet one that is still waiting.
        for (auto& item : items)
            thread.PreRender(item.get(), state);
        // release() hands ownership to the thread, which frees the item. If the unique_ptr kept
        // it, the item would be freed twice; pop_back then removes only an empty pointer.
        thread.Remove(items.back().release());
        items.pop_back();
        thread.SetLoop(true);
        // The box list queues an item again until it is complete.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            bool complete = true;
            for (auto& item : items)
                if (!item->GetFullyPrerendered()) {
                    complete = false;
                    // One request makes one step and an item needs two, so an item that is not
                    // complete is queued again on each turn.
                    thread.PreRender(item.get(), state);
                }
            if (complete || std::chrono::steady_clock::now() > deadline)
                break;
            // done is read under the lock, so a step that ends after this wakes the wait at once.
            // A step that ended between the queueing and this read sends no further signal, and
            // the limit of 200 milliseconds covers that case.
            std::unique_lock lock(m);
            const int seen = done;
            cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return done != seen; });
        }
        // No removal is left pending, so the item given up above has been dealt with before the
        // thread ends.
        EXPECT_EQ(thread.RemoveCount(), 0);
    }
    for (auto& item : items) {
        // The loop above also ends at its deadline, so completeness has to be checked again here.
        EXPECT_TRUE(item->GetFullyPrerendered());
        EXPECT_TRUE(item->Texture()->isValid());
        EXPECT_TRUE(UniFileExists(ThumbFileName(item->FileName())));
    }
    // Each item shows its own picture (31 x 20: the proportions survive the thumbnail).
    const TKivo_ThumbTexture* second = items[1]->Texture();
    // Scales the proportions back to a height of 20. The tolerance of 0.5 allows for rounding in
    // the thumbnail but still tells 31 from the neighbouring widths 30 and 32.
    EXPECT_NEAR(second->Width() * 20.0 / second->Height(), 31.0, 0.5);
}
