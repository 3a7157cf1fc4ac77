// The video album frame on the program's engine: the size rules of the picture formats, each
// action one undo step, the panel chosen by the video's place, the conversion settings, the
// video file chosen, the template's height correction and the name box.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>

#include <gtest/gtest.h>

#include "AlbumFrameParts.h"
#include "MediaFramesSupport.h"
#include "TKivoSpinEditf.h"
#include "TemplateChooser.h"
#include "U_KivoWA_VideoAlbum.h"
#include "U_Kivo_Album.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_VideoAlbum.h"
#include "UiTestSupport.h"

namespace {

using mediatest::Put;
using V = TKivo_VideoAlbum::Values;

// The rules alone, against the ratios worked out by hand.
TEST(VideoSizeRules, KeepTheFormatsRatioRoundingHalvesToEven)
{
    // A SizeEdit carries two optionals, and an empty one means that the field stays as it is. A
    // typed width sets the height by 3/4 or 9/16, a typed height sets the width the other way
    // round. A chosen format keeps a positive width and derives the height, as 640 gives 480.
    // Without a width it goes by the height, 300 * 16 / 9 giving 533, and without either it starts
    // from 640. A height of -5 counts as none.
    struct Case {
        const char* what;
        videoframe::SizeEdit edit;
        std::optional<int> width, height;
    } const cases[] = {
        { "4:3, width typed 642: 481.5", videoframe::WidthTyped(1, 642), 642, 482 },
        { "4:3, width typed 641: 480.75", videoframe::WidthTyped(1, 641), 641, 481 },
        { "16:9, width typed 1000: 562.5", videoframe::WidthTyped(2, 1000), 1000, 562 },
        { "16:9, width typed 1016: 571.5", videoframe::WidthTyped(2, 1016), 1016, 572 },
        { "16:9, height typed 720", videoframe::HeightTyped(2, 720), 1280, 720 },
        { "4:3, height typed 3: 4", videoframe::HeightTyped(1, 3), 4, 3 },
        { "4:3, height typed 483: 644", videoframe::HeightTyped(1, 483), 644, 483 },
        { "4:3 chosen at 640 x 360", videoframe::FormatChosen(1, 640, 360), std::nullopt, 480 },
        { "16:9 chosen at 640 x 480", videoframe::FormatChosen(2, 640, 480), std::nullopt, 360 },
        { "4:3 chosen at 0 x 300", videoframe::FormatChosen(1, 0, 300), 400, std::nullopt },
        { "16:9 chosen at 0 x 300", videoframe::FormatChosen(2, 0, 300), 533, std::nullopt },
        { "4:3 chosen at 0 x 0", videoframe::FormatChosen(1, 0, 0), 640, 480 },
        { "16:9 chosen at 0 x 0", videoframe::FormatChosen(2, 0, 0), 640, 360 },
        { "16:9 chosen at 0 x -5", videoframe::FormatChosen(2, 0, -5), 640, 360 },
        { "original chosen", videoframe::FormatChosen(0, 800, 600), 0, 0 },
        { "a width of 0 typed gives 0", videoframe::WidthTyped(2, 0), 0, 0 },
    };
    for (const Case& c : cases) {
        // Optionals are compared whole, so "leave it" (nullopt) and "write 0" are told apart. The
        // 562 for 562.5 and the 572 for 571.5 pin down rounding to the even neighbour; rounding
        // halves up would give 563 for the first.
        EXPECT_EQ(c.edit.MaxImageWidth, c.width) << c.what;
        EXPECT_EQ(c.edit.MaxImageHeight, c.height) << c.what;
    }
    EXPECT_EQ(videoframe::CorrectedHeight(1, 642), 482);
    EXPECT_EQ(videoframe::CorrectedHeight(2, 1000), 562);
    // Format 0 has no ratio, so there is no height to correct to.
    EXPECT_EQ(videoframe::CorrectedHeight(0, 1000), std::nullopt);
}

// Fixture for the video frame: a fresh TKivo_VideoAlbum "Clip" with a file name, and a frame in
// the panel. Binding is left to the tests, since some fill in further fields first.
class VideoFrame : public mediatest::FrameProject {
protected:
    void SetUp() override
    {
        FrameProject::SetUp();
        video = Put<TKivo_VideoAlbum>(group, "Clip");
        video->SetFileName("/videos/clip.mp4");
        frame = new TKivoWA_VideoAlbum;
        panel.check(frame);
        panel.show();
        ForgetHistory();
    }

    void Bind() { panel.Bind(video); }
    // Puts the album into a given state behind the frame's back and has the frame load it. The
    // refresh shows the new values if the album is already bound, so call Bind first. The format
    // is a plain int so that a test can pass a value the frame does not know.
    void Size(int width, int height, int format)
    {
        video->Set(&V::MaxImageWidth, width);
        video->Set(&V::MaxImageHeight, height);
        video->Set(&V::Format, Zarn_VIDEO_FORMAT(format));
        frame->refresh();
    }
    // Returns a copy taken at the moment of the call; call it again after each action instead of
    // keeping the result.
    V Values() const { return video->Get(); }

    TKivo_VideoAlbum* video = nullptr;
    TKivoWA_VideoAlbum* frame = nullptr;
};

// Runs each action from a stated size and format, compares all three fields, then expects one undo
// to bring all three back.
TEST_F(VideoFrame, FormatButtonsAndSizeBoxesAreEachOneUndoStep)
{
    Bind();
    EXPECT_EQ(HistorySize(), 0); // loading wrote nothing
    EXPECT_TRUE(frame->rb_43->isChecked());

    // In the rows that click a format button, the starting format belongs to another button. That
    // matters because clicking a radio button that is already checked does not change its state.
    struct Case {
        const char* what;
        int width, height, format; // before
        std::function<void(TKivoWA_VideoAlbum&)> act;
        int wantWidth, wantHeight, wantFormat;
    } const cases[] = {
        { "16:9 on a new album", 640, 480, 1, [](auto& f) { f.rb_169->click(); }, 640, 360, 2 },
        { "4:3 again", 640, 360, 2, [](auto& f) { f.rb_43->click(); }, 640, 480, 1 },
        { "4:3 at 0 x 0", 0, 0, 0, [](auto& f) { f.rb_43->click(); }, 640, 480, 1 },
        { "16:9 at 0 x 0", 0, 0, 0, [](auto& f) { f.rb_169->click(); }, 640, 360, 2 },
        { "4:3 at 0 x 300", 0, 300, 0, [](auto& f) { f.rb_43->click(); }, 400, 300, 1 },
        { "16:9 at 0 x 300", 0, 300, 0, [](auto& f) { f.rb_169->click(); }, 533, 300, 2 },
        { "original", 800, 600, 1, [](auto& f) { f.rb_originalFormat->click(); }, 0, 0, 0 },
        { "width typed in 4:3", 640, 480, 1, [](auto& f) { f.se_maxwidth->setValue(642); }, 642,
            482, 1 },
        { "width typed in 16:9", 640, 360, 2, [](auto& f) { f.se_maxwidth->setValue(1000); }, 1000,
            562, 2 },
        { "height typed in 16:9", 640, 360, 2, [](auto& f) { f.se_maxheight->setValue(720); }, 1280,
            720, 2 },
    };
    for (const Case& c : cases) {
        Size(c.width, c.height, c.format);
        // Whatever the last case left behind is dropped, so that the Undoable() check below speaks
        // of this action alone.
        ForgetHistory();
        c.act(*frame);
        EXPECT_EQ(Values().MaxImageWidth, c.wantWidth) << c.what;
        EXPECT_EQ(Values().MaxImageHeight, c.wantHeight) << c.what;
        EXPECT_EQ(Values().Format, c.wantFormat) << c.what;
        EXPECT_TRUE(kivo.Modified()) << c.what;
        EXPECT_FALSE(kivo.Auto()) << c.what;
        // One undo takes the whole action back.
        ASSERT_TRUE(kivo.undo()) << c.what;
        // "original" changes 800, 600 and format 1 to three zeros. If the fields were recorded one
        // by one, steps would be left over here.
        EXPECT_FALSE(kivo.CommandManager()->Undoable()) << c.what;
        EXPECT_EQ(Values().MaxImageWidth, c.width) << c.what;
        EXPECT_EQ(Values().MaxImageHeight, c.height) << c.what;
        EXPECT_EQ(Values().Format, c.format) << c.what;
    }
}

// With the source format both sizes are 0 and there is nothing to type, so the boxes are disabled;
// choosing a ratio has to enable them again.
TEST_F(VideoFrame, TheSourceFormatDisablesBothSizeBoxes)
{
    Bind();
    frame->rb_originalFormat->click();
    EXPECT_EQ(Values().MaxImageWidth, 0);
    EXPECT_EQ(Values().MaxImageHeight, 0);
    EXPECT_TRUE(frame->rb_originalFormat->isChecked());
    EXPECT_FALSE(frame->se_maxwidth->isEnabled());
    EXPECT_FALSE(frame->se_maxheight->isEnabled());
    frame->rb_169->click();
    EXPECT_TRUE(frame->se_maxwidth->isEnabled());
    EXPECT_TRUE(frame->se_maxheight->isEnabled());
    // A format the frame does not know checks no button.
    Size(640, 480, 7);
    // rb_169 was checked by the click above, so the refresh has to clear an old choice here. Keep
    // this in mind when changing how the buttons are loaded: Qt does not uncheck the checked
    // button of an exclusive group through a plain setChecked(false).
    EXPECT_FALSE(frame->rb_originalFormat->isChecked());
    EXPECT_FALSE(frame->rb_43->isChecked());
    EXPECT_FALSE(frame->rb_169->isChecked());
}

// Scales 1 to 3 each have an entry. Other values leave the lists without a current entry, which
// reads as an empty text. As 0 comes right after 3, the lists must drop the entry shown before and
// not merely ignore the unknown value.
TEST_F(VideoFrame, QualityListShowsOnlyTheThreeKnownValues)
{
    Bind();
    struct Case {
        int scale;
        const char* shown;
    } const cases[] = {
        { 1, "High quality / Slow encoding" },
        { 2, "Medium quality (Recommended)" },
        { 3, "Low quality / Fast encoding" },
        { 0, "" },
        { 4, "" },
        { -1, "" },
    };
    for (const Case& c : cases) {
        video->Set(&V::QuantizerScale, c.scale);
        frame->refresh();
        EXPECT_EQ(frame->cb_quality->currentText().toStdString(), c.shown) << c.scale;
        EXPECT_EQ(frame->cb_quality2->currentText().toStdString(), c.shown) << c.scale;
    }
    // Loading changes the current entry of both lists many times. A step here would mean that the
    // frame took its own loading for a choice by the user.
    EXPECT_EQ(HistorySize(), 0);
}

// Many settings exist twice, in the full and in the compact panel, and both controls must write
// the same field. The lists count from 0 and the scale from 1, so entry 2 writes 3 and entry 1
// writes 2.
TEST_F(VideoFrame, ConversionSettingsWriteTheirFieldFromEitherPanel)
{
    Bind();
    struct Case {
        const char* what;
        std::function<void(TKivoWA_VideoAlbum&)> act;
        std::function<bool(const V&)> changed;
    } const cases[] = {
        { "25 fps", [](auto& f) { f.rb_25fps->click(); },
            [](const V& v) { return v.FrameRate == ZarnVFR_25; } },
        { "30 fps, compact", [](auto& f) { f.rb_30fps2->click(); },
            [](const V& v) { return v.FrameRate == ZarnVFR_30; } },
        { "quality", [](auto& f) { f.cb_quality->setCurrentIndex(2); },
            [](const V& v) { return v.QuantizerScale == 3; } },
        { "quality, compact", [](auto& f) { f.cb_quality2->setCurrentIndex(1); },
            [](const V& v) { return v.QuantizerScale == 2; } },
        { "bit rate", [](auto& f) { f.se_bitrate->setValue(2048); },
            [](const V& v) { return v.BitRate == 2048; } },
        { "bit rate, compact", [](auto& f) { f.se_bitrate2->setValue(300); },
            [](const V& v) { return v.BitRate == 300; } },
        { "deinterlace", [](auto& f) { f.cb_deinterlace->click(); },
            [](const V& v) { return v.Deinterlace; } },
        { "deinterlace, compact", [](auto& f) { f.cb_deinterlace2->click(); },
            [](const V& v) { return v.Deinterlace; } },
        { "frame width", [](auto& f) { f.se_framewidth->setValue(12); },
            [](const V& v) { return v.FrameWidth == 12; } },
        { "title", [](auto& f) { f.m_title->setPlainText("Holidays"); },
            [](const V& v) { return v.Title == "Holidays"; } },
    };
    for (const Case& c : cases) {
        // The undo of the previous case changed the album, so the controls are loaded first. A
        // check box still showing the old tick would be cleared by the next click and write false
        // instead of true.
        frame->refresh();
        ForgetHistory();
        c.act(*frame);
        EXPECT_TRUE(c.changed(Values())) << c.what;
        EXPECT_EQ(HistorySize(), 1) << c.what;
        EXPECT_TRUE(kivo.Modified()) << c.what;
        ASSERT_TRUE(kivo.undo()) << c.what;
        EXPECT_FALSE(c.changed(Values())) << c.what;
    }
}

// The frame picks its panel by the parent of the video, and does so on each refresh, not just when
// a video is bound. The test therefore moves a bound video and refreshes without binding again.
TEST_F(VideoFrame, AVideoOfAChannelShowsTheCompactPanelUntilItLeavesTheChannel)
{
    auto* channel = Put<TKivo_MediaChannel>(group, "Channel");
    auto* inChannel = Put<TKivo_VideoAlbum>(channel, "Inside");
    inChannel->SetFileName("/videos/inside.mp4");
    panel.Bind(inChannel);
    EXPECT_TRUE(frame->CompactShown());
    EXPECT_TRUE(frame->p_view->isHidden());
    EXPECT_EQ(frame->ed_videofilename2->text().toStdString(), "/videos/inside.mp4");
    EXPECT_TRUE(frame->ed_videofilename2->isReadOnly());

    // Moved out of the channel: the next refresh shows the full panel.
    std::unique_ptr<TKivo_Node> moved = channel->Extract(inChannel);
    // Extract hands over ownership and Add takes it on, while the node itself stays the same
    // object. That is why inChannel can still be used after the move.
    ASSERT_TRUE(group->Add(moved));
    // Makes sure that the move took place, since the panel expected below depends on the new
    // parent.
    ASSERT_EQ(project->GetParentNode(inChannel), group);
    frame->refresh();
    EXPECT_FALSE(frame->CompactShown());
    EXPECT_FALSE(frame->p_view->isHidden());

    // Binding a video that lies directly in the group must give the full panel as well.
    panel.Bind(video);
    EXPECT_FALSE(frame->CompactShown());
}

// Both open buttons lead to the same field. A cancelled dialog leaves the name, the history and
// the modified state alone; a chosen file is one undo step.
TEST_F(VideoFrame, TheFileDialogWritesTheChosenVideoAndACancelNothing)
{
    uitest::ScriptedPrompter prompter;
    Bind();
    prompter.ExpectOpenFile(std::nullopt);
    frame->bt_openfile->click();
    EXPECT_EQ(video->FileName(), "/videos/clip.mp4");
    EXPECT_EQ(HistorySize(), 0);
    EXPECT_FALSE(kivo.Modified());

    prompter.ExpectOpenFile("/videos/other clip.avi");
    // This button belongs to the compact panel, although the full one is showing. click() needs an
    // enabled button, not a visible one. The result is then read from the full panel's box.
    frame->bt_openfile2->click();
    EXPECT_EQ(video->FileName(), "/videos/other clip.avi");
    EXPECT_EQ(frame->ed_videofilename->text().toStdString(), "/videos/other clip.avi");
    EXPECT_EQ(HistorySize(), 1);
    EXPECT_TRUE(kivo.Modified());
    ASSERT_TRUE(kivo.undo());
    EXPECT_EQ(video->FileName(), "/videos/clip.mp4");
}

// The album starts at 1000 x 100 in 16:9, a height that does not fit its format. The choice brings
// the template's width of 640, and the height follows from the album's own format: 640 * 9 / 16 =
// 360.
TEST_F(VideoFrame, ATemplateChoiceCorrectsTheHeightWithoutUndo)
{
    Bind();
    Size(1000, 100, ZarnVF_169);
    TKivo_AlbarixTemplateList templates;
    std::unique_ptr<TKivo_Node> node = New<TKivo_AlbarixTemplate>();
    // The typed pointer is for filling in the template; ownership stays with node until the list
    // takes it in Add.
    auto* cinema = static_cast<TKivo_AlbarixTemplate*>(node.get());
    cinema->SetName("Cinema");
    cinema->SetPathName(TKivo_BoxList::TemplateFolder() + "Video/Cinema");
    cinema->SetFileName("template.xml");
    cinema->SetTemplateType(2); // found under "Video"
    ASSERT_TRUE(templates.Add(node));
    // The list has to reach the frame before Choose(0), which picks the template by its place in
    // it.
    frame->SetTemplates(templates);
    ForgetHistory();
    frame->chooser->Choose(0);
    // The template's width (640) with the height of the album's format.
    const V v = Values();
    EXPECT_EQ(v.MaxImageWidth, 640);
    EXPECT_EQ(v.MaxImageHeight, 360);
    EXPECT_EQ(v.BGColor.r, 16);
    EXPECT_EQ(v.TemplatePath, TKivo_BoxList::TemplateFolder() + "Video/Cinema");
    // A template choice differs from the other actions of this frame: it marks the project
    // modified but leaves nothing to undo.
    EXPECT_EQ(HistorySize(), 0);
    EXPECT_TRUE(kivo.Modified());
    // The test calls no refresh after the choice, so the frame itself must have brought the
    // corrected height into the box.
    EXPECT_EQ(frame->se_maxheight->value(), 360);
    EXPECT_EQ(frame->chooser->cb_template()->currentText().toStdString(), "Cinema");
}

// Typing writes the name at once, with the space turned into an underscore both in the album and
// in the box. The folder name set beforehand must not follow. A name held by a photo album in the
// same group is not written, and the message about it waits until the box loses the focus.
TEST_F(VideoFrame, TheNameBoxRenamesTheAlbumOnlyAndRefusesAnAlbumsName)
{
    uitest::ScriptedPrompter prompter;
    Put<TKivo_Album>(group, "Paris");
    video->SetFolderName("clipfolder");
    Bind();
    ForgetHistory();
    frame->ed_VideoAlbumname->setText("My clip");
    EXPECT_EQ(video->Name(), "My_clip");
    EXPECT_EQ(video->FolderName(), "clipfolder");
    EXPECT_EQ(frame->ed_VideoAlbumname->text().toStdString(), "My_clip");
    EXPECT_EQ(HistorySize(), 1);

    // A photo album's name is refused while typing and reported when the box is left.
    frame->ed_VideoAlbumname->setText("Paris");
    EXPECT_EQ(video->Name(), "My_clip");
    // Queued after the text was set and not before, because typing the refused name must not bring
    // up the message yet.
    prompter.ExpectMessage("A VideoAlbum named \"Paris\" already exists.", platform::IDOK);
    QFocusEvent out(QEvent::FocusOut);
    // sendEvent delivers the event before it returns, and the test does not depend on the window
    // really having the focus.
    QCoreApplication::sendEvent(frame->ed_VideoAlbumname, &out);
    // Leaving the box keeps the refused text on display although the album is still "My_clip"; box
    // and album agree again once the box is entered.
    EXPECT_EQ(frame->ed_VideoAlbumname->text().toStdString(), "Paris");
    EXPECT_EQ(video->Name(), "My_clip");
    // Entering the box shows the album's name again.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(frame->ed_VideoAlbumname, &in);
    EXPECT_EQ(frame->ed_VideoAlbumname->text().toStdString(), "My_clip");
    // Still the one step from "My clip": the refused name and the focus changes added none.
    EXPECT_EQ(HistorySize(), 1);
}

} // namespace

namespace {

TEST_F(VideoFrame, SecuritySwitchesOnForAVideoWithVisitorsInOneUndoStep)
{
    // The visitor is stored before Bind, so the list is filled while access control is still off.
    video->Set(&V::Logins, AOWS { "anna" });
    video->Set(&V::Passwords, AOWS { "secret" });
    Bind();
    // An assertion, because topLevelItem(0) returns null for an empty list and the next lines use
    // it directly.
    ASSERT_EQ(frame->visitors->lv_accessControl->topLevelItemCount(), 1);
    EXPECT_EQ(frame->visitors->lv_accessControl->topLevelItem(0)->text(0), "anna");
    // The second column must not show the password in clear.
    EXPECT_NE(frame->visitors->lv_accessControl->topLevelItem(0)->text(1), "secret");
    // The visitors are listed but cannot be edited until the check box is ticked; the click below
    // has to enable the list without a refresh from the test.
    EXPECT_FALSE(frame->visitors->lv_accessControl->isEnabled());
    ForgetHistory();
    frame->visitors->cb_accesscontrol->click();
    EXPECT_TRUE(Values().PasswordEnabled);
    EXPECT_TRUE(frame->visitors->lv_accessControl->isEnabled());
    EXPECT_TRUE(kivo.Modified());
    ASSERT_TRUE(kivo.undo());
    EXPECT_FALSE(Values().PasswordEnabled);
    // Nothing is left after one undo, so switching on recorded a single step.
    EXPECT_FALSE(kivo.CommandManager()->Undoable());
}

} // namespace
