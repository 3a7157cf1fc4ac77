// The picture frame on the program's engine: the rotation and filter shown, the filter radios
// as one undo step, a new file rebuilding the thumbnail, the "Effects" group with and without
// the correction plug-in, and the picture dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

#include <filesystem>

#include <gtest/gtest.h>

#include "File.h"
#include "MediaFramesSupport.h"
#include "PictureCodecs.h"
#include "Registry.h"
#include "U_Bitmap32.h"
#include "U_ImageLoader.h"
#include "U_KivoWA_PhotoAlbum.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_StateVar.h"
#include "U_Kivo_ThumbTexture.h"
#include "U_Kivo_VideoAlbum.h"
#include "U_TeskBitmapFilters.h"
#include "UiTestSupport.h"
#include "XdgFolders.h"

namespace {

using mediatest::Put;

// Fixture for the picture frame: a fresh TKivo_PhotoAlbum "p1" inside the group and a frame shown
// in the panel. The two are not bound here, so that each test can first give the picture its
// values and then bind it, through Show or panel.Bind.
class PictureFrame : public mediatest::FrameProject {
protected:
    void SetUp() override
    {
        FrameProject::SetUp();
        picture = Put<TKivo_PhotoAlbum>(group, "p1");
        frame = new TKivoWA_PhotoAlbum;
        panel.check(frame);
        panel.show();
        // Set-up steps must not count, because the tests compare HistorySize() with exact numbers.
        ForgetHistory();
    }
    // Writes the three fields straight to the picture and binds it, so the frame loads them as
    // stored values and not as user input. Neither the setters nor the binding leave an undo step.
    void Show(bool blackWhite, TColor4b tint, std::int32_t rotation = 0)
    {
        picture->SetBlackWhite(blackWhite);
        picture->SetTint(tint);
        picture->SetRotation(rotation);
        panel.Bind(picture);
    }
    // Gives the checked radio the same text as the case tables use. "none checked" keeps a frame
    // without a choice from passing as "None".
    const char* Checked() const
    {
        return frame->rb_None->isChecked()      ? "None"
            : frame->rb_BlackWhite->isChecked() ? "Black & White"
            : frame->rb_Sepia->isChecked()      ? "Sepia"
                                                : "none checked";
    }

    TKivo_PhotoAlbum* picture = nullptr;
    TKivoWA_PhotoAlbum* frame = nullptr;
};

// The rotation is brought into 0 to 359 and shown if it is a quarter turn: -90 gives 270, 450
// gives 90 and -450 gives 270. Angles between quarter turns, such as 45 and 359, show 0. For the
// filter the flag decides first: without it the sepia tint still shows "None". With it, four times
// 127 is "Black & White" and one differing component, as in { 127, 127, 127, 128 }, is enough for
// "Sepia".
TEST_F(PictureFrame, ShowsTheRotationNormalisedAndTheFilterFromItsTwoFields)
{
    const TColor4b neutral { 127, 127, 127, 127 };
    struct Case {
        bool blackWhite;
        TColor4b tint;
        std::int32_t rotation;
        const char* filter;
        const char* rotationShown;
    } const cases[] = {
        { false, neutral, 0, "None", "0\u00B0" },
        { false, { 162, 128, 101, 127 }, 90, "None", "90\u00B0" },
        { true, neutral, -90, "Black & White", "270\u00B0" },
        { true, { 127, 127, 127, 128 }, 450, "Sepia", "90\u00B0" },
        { true, { 162, 128, 101, 127 }, 45, "Sepia", "0\u00B0" },
        { true, { 127, 127, 127, 127 }, -720, "Black & White", "0\u00B0" },
        { false, neutral, 180, "None", "180\u00B0" },
        { false, neutral, -450, "None", "270\u00B0" },
        { false, neutral, 359, "None", "0\u00B0" },
    };
    for (const Case& c : cases) {
        Show(c.blackWhite, c.tint, c.rotation);
        const std::string what = std::to_string(c.rotation) + " " + c.filter;
        EXPECT_STREQ(Checked(), c.filter) << what;
        EXPECT_EQ(frame->cb_rotation->currentText().toStdString(), c.rotationShown) << what;
    }
    EXPECT_EQ(HistorySize(), 0); // showing wrote nothing
    // The last case showed 0 degrees, yet the picture keeps its 359: normalising is for display
    // and is not written back.
    EXPECT_EQ(picture->Rotation(), 359);
}

TEST_F(PictureFrame, FilterRadiosWriteBothFieldsAsOneUndoStep)
{
    struct Case {
        // A pointer to member lets the table name a radio without a frame; the loop applies it to
        // the fixture's frame with ->*.
        QRadioButton* TKivoWA_PhotoAlbum::*radio;
        bool blackWhite;
        TColor4b tint;
    } const cases[] = {
        { &TKivoWA_PhotoAlbum::rb_Sepia, true, { 162, 128, 101, 127 } },
        { &TKivoWA_PhotoAlbum::rb_BlackWhite, true, { 127, 127, 127, 127 } },
        { &TKivoWA_PhotoAlbum::rb_None, false, { 127, 127, 127, 127 } },
    };
    for (const Case& c : cases) {
        // Start from a value none of the radios writes, so that undo shows what it restores.
        Show(c.blackWhite ? false : true, { 1, 2, 3, 4 });
        // Makes the click the sole step on record, so the single undo below can take back nothing
        // else.
        ForgetHistory();
        (frame->*c.radio)->click();
        const std::string what = (frame->*c.radio)->objectName().toStdString();
        EXPECT_EQ(picture->BlackWhite(), c.blackWhite) << what;
        EXPECT_TRUE(Color4bEqual(picture->Tint(), c.tint)) << what;
        EXPECT_TRUE(kivo.Modified()) << what;
        EXPECT_FALSE(kivo.Auto()) << what;
        ASSERT_TRUE(kivo.undo()) << what;
        // This proves the single step: had the flag and the tint been recorded separately, a
        // second undo would still be possible here.
        EXPECT_FALSE(kivo.CommandManager()->Undoable()) << what;
        EXPECT_EQ(picture->BlackWhite(), !c.blackWhite) << what;
        EXPECT_TRUE(Color4bEqual(picture->Tint(), { 1, 2, 3, 4 })) << what;
    }
}

// Each case pairs an action with a test on the picture. The same test must hold after the action
// and fail after the undo, so a new case needs a value that differs from the one the picture
// starts with.
TEST_F(PictureFrame, EachOtherControlWritesItsField)
{
    panel.Bind(picture);
    struct Case {
        const char* what;
        std::function<void(TKivoWA_PhotoAlbum&)> act;
        std::function<bool(TKivo_PhotoAlbum&)> changed;
    } const cases[] = {
        { "rotation", [](auto& f) { f.cb_rotation->setCurrentIndex(3); },
            [](auto& p) { return p.Rotation() == 270; } },
        { "comments", [](auto& f) { f.m_comments->setPlainText("At the beach"); },
            [](auto& p) { return p.Comments() == "At the beach"; } },
        { "caption", [](auto& f) { f.m_caption->setPlainText("Beach"); },
            [](auto& p) { return p.Caption() == "Beach"; } },
        { "auto level", [](auto& f) { f.cb_autolevel->click(); },
            [](auto& p) { return p.AutoLevel(); } },
        { "PerfectlyClear", [](auto& f) { f.cb_perfectlyClear->click(); },
            [](auto& p) { return p.AthentechPerfectlyClear(); } },
        { "red-eye", [](auto& f) { f.cb_redeye->click(); },
            [](auto& p) { return p.AthentechRedEye(); } },
    };
    for (const Case& c : cases) {
        ForgetHistory();
        c.act(*frame);
        EXPECT_TRUE(c.changed(*picture)) << c.what;
        EXPECT_EQ(HistorySize(), 1) << c.what;
        EXPECT_TRUE(kivo.Modified()) << c.what;
        ASSERT_TRUE(kivo.undo()) << c.what;
        EXPECT_FALSE(c.changed(*picture)) << c.what;
        // Undo changed the picture, so the controls are loaded again before the next case acts on
        // them.
        frame->refresh();
    }
}

// A JPEG of that size in the test's folder.
std::string Jpeg(const std::string& name, int width, int height)
{
    TBitmap32 bitmap(width, height);
    bitmap.Clear(0xFF336699u);
    std::string bytes, error;
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
    // cannot stand in a function that returns a string.
    EXPECT_TRUE(codec::EncodeJpeg(bitmap, 90, 72, {}, bytes, error)) << error;
    const std::string file = uitest::TestFolder() + "/" + name;
    EXPECT_TRUE(platform::ReplaceFile(file, bytes, platform::kReplaceUserFile));
    return file;
}

// Prerenders one file completely, changes the name through the edit box and expects the finished
// thumbnail to be dropped and built again from the new file.
TEST_F(PictureFrame, ANewFileNameRebuildsTheThumbnail)
{
    const std::string savedThumbPath = ThumbPath;
    ThumbPath = uitest::TestFolder() + "/cache/";
    picture->SetFileName(Jpeg("wide.jpg", 120, 80));
    TKivo_StateVar state; // as on the prerender thread: no device
    state.Font.Family = "Tahoma";
    state.Font.Size = 8;
    // Prerendering may need several calls. The limit of four turns a picture that does not finish
    // into a failed assertion below instead of an endless loop.
    for (int i = 0; i < 4 && !picture->GetFullyPrerendered(); ++i)
        picture->PreRender(state);
    ASSERT_TRUE(picture->GetFullyPrerendered());
    ASSERT_EQ(picture->Texture()->FileName(), uitest::TestFolder() + "/wide.jpg");
    panel.Bind(picture);
    ForgetHistory();

    frame->ed_filename->setText(QString::fromStdString(Jpeg("tall.jpg", 60, 90)));
    // No PreRender call has come in between, so it is the edit itself that set the level back to
    // 0.
    EXPECT_EQ(picture->PreRenderedLevel(), 0);
    EXPECT_FALSE(picture->GetFullyPrerendered());
    EXPECT_EQ(HistorySize(), 1);
    EXPECT_TRUE(kivo.Modified());
    for (int i = 0; i < 4 && !picture->GetFullyPrerendered(); ++i)
        picture->PreRender(state);
    EXPECT_TRUE(picture->GetFullyPrerendered());
    EXPECT_EQ(picture->Texture()->FileName(), uitest::TestFolder() + "/tall.jpg");
    // The first file is 120 x 80 and the second 60 x 90, so a texture taller than wide shows that
    // the pixels were replaced and not just the name.
    EXPECT_LT(picture->Texture()->Width(), picture->Texture()->Height());
    ThumbPath = savedThumbPath;
}

TEST_F(PictureFrame, ThePictureDialogReplacesTheFileAndACancelOrTheSameFileDoNothing)
{
    uitest::ScriptedPrompter prompter;
    picture->SetFileName("/pictures/a.jpg");
    panel.Bind(picture);
    ForgetHistory();
    // The answers are used in the order they are queued: the first click is cancelled, the second
    // returns the name the picture already has. Neither may leave a step or mark the project
    // modified.
    prompter.ExpectOpenFile(std::nullopt);
    prompter.ExpectOpenFile("/pictures/a.jpg");
    frame->bt_fileopen->click();
    frame->bt_fileopen->click();
    EXPECT_EQ(HistorySize(), 0);
    EXPECT_FALSE(kivo.Modified());
    prompter.ExpectOpenFile("/pictures/b.png");
    frame->bt_fileopen->click();
    EXPECT_EQ(picture->FileName(), "/pictures/b.png");
    EXPECT_EQ(HistorySize(), 1);
}

TEST(PictureDialogFilter, OffersTheFormatsTheLoadersTake)
{
    const std::string filter = pictureframe::PictureDialogFilter();
    // All pictures first, then one entry per format.
    EXPECT_EQ(filter.rfind("All pictures (", 0), 0u) << filter;
    for (const char* entry : { ";;JPG (*.jpg)", ";;PNG (*.png)", ";;GIF (*.gif)", ";;BMP (*.bmp)" })
        EXPECT_NE(filter.find(entry), std::string::npos) << entry;
    // Every pattern offered is a format some loader takes.
    std::size_t at = 0;
    // Walks over the patterns. For "JPG (*.jpg)" at stands on the asterisk and end on the bracket,
    // so skipping two characters leaves "jpg". A space ends a pattern too, for entries that list
    // several.
    while ((at = filter.find("*.", at)) != std::string::npos) {
        const std::size_t end = filter.find_first_of(" )", at);
        const std::string extension = filter.substr(at + 2, end - at - 2);
        bool taken = false;
        for (const auto& loader : ImageLoaders())
            taken = taken || loader->IsValidFormat("x." + extension);
        EXPECT_TRUE(taken) << extension;
        at = end;
    }
}

// The fake correction plug-in beside the imaging tests stands in for the vendor's.
TEST_F(PictureFrame, EffectsShowOnlyWithTheCorrectionPluginAndAreLoadedEither)
{
    // Both fields are set before binding, so the boxes have something to load while their group is
    // hidden.
    picture->SetAthentechPerfectlyClear(true);
    picture->SetAthentechRedEye(true);
    panel.Bind(picture);
    // The test relies on starting without the plug-in; otherwise the hidden group below would say
    // nothing.
    ASSERT_FALSE(PerfectlyClearAvailable());
    EXPECT_TRUE(frame->gb_Athentech->isHidden());
    EXPECT_TRUE(frame->cb_perfectlyClear->isChecked());
    EXPECT_TRUE(frame->cb_redeye->isChecked());

    // The first parent_path drops the program's name, the next two drop a folder each: /b/x/y/test
    // leads to /b/Imagery/plugins.
    const std::string plugins = std::filesystem::path(platform::ExecutablePath())
                                    .parent_path()
                                    .parent_path()
                                    .parent_path()
                                    .append("Imagery/plugins")
                                    .string();
    {
        // The inner block ends the Registry object before InitBitmapFilters runs with the new
        // setting.
        platform::Registry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Tesk", true));
        ASSERT_TRUE(reg.WriteString("Athentech", plugins));
    }
    InitBitmapFilters();
    ASSERT_TRUE(PerfectlyClearAvailable()) << plugins;
    // The group was hidden when the picture was bound; it takes a refresh for the frame to ask
    // about the plug-in again.
    frame->refresh();
    EXPECT_FALSE(frame->gb_Athentech->isHidden());
    DoneBitmapFilters();
    {
        platform::Registry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Tesk", true));
        ASSERT_TRUE(reg.WriteString("Athentech", ""));
    }
    InitBitmapFilters();
    EXPECT_EQ(HistorySize(), 0);
}

// A video album is accepted as a picture item, while the group that holds both is refused. A null
// node gets a plain false.
TEST_F(PictureFrame, AcceptsEveryPictureItemButNoAlbum)
{
    auto* video = Put<TKivo_VideoAlbum>(group, "v");
    EXPECT_TRUE(frame->accept(picture));
    EXPECT_TRUE(frame->accept(video));
    EXPECT_FALSE(frame->accept(group));
    EXPECT_FALSE(frame->accept(nullptr));
}

} // namespace
