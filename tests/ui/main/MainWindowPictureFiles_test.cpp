// The pictures' files as the main window meets them, on the program's own windows: a picture
// deleted while the program shows it is drawn as a picture that cannot be shown once the user
// comes back to it, and every picture format the file dialogs offer is one the loaders read.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KivoRenderPanel.h"
#include "KivoScrollPanel.h"
#include "ProgramFormsSupport.h"
#include "U_ImageLoader.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_BoxListRenderer.h"
#include "U_Kivo_PhotoPosition.h"
#include "U_ThumbCache.h"

namespace fs = std::filesystem;

namespace {

const QColor kGreen(30, 170, 40);
// The grounds of the two stand-ins the grid draws: for a picture that cannot be shown, and for
// one still being loaded.
const QColor kInvalidGround(0xF4, 0xE1, 0xE1);
const QColor kWaitGround(0xC8, 0xD4, 0xE3);
enum { kShowsGreen, kShowsInvalid, kShowsWait };

class ProgramPictureFiles : public uitest::ProgramForms {
protected:
    // For each picture of `album`, which of green, the invalid picture and the wait picture
    // covers most of the middle of its cell in the frame the grid drew last; -1 for none.
    std::vector<int> Cells(TKivo_BoxList* album) const
    {
        const QImage frame = Main().ThumbnailPanel()->RenderPanel()->FrameImage().convertToFormat(
            QImage::Format_ARGB32);
        const QColor colours[] = { kGreen, kInvalidGround, kWaitGround };
        TKivo_BoxListRenderer* renderer = album->GetRenderer();
        const int side = int(std::min(renderer->Width(), renderer->Height()));
        std::vector<int> shown;
        for (int i = 0; i < album->GetChildCount(); ++i) {
            const TVector3f centre = renderer->GetPosition(i)->Translation();
            const QRect middle(
                int(centre.x) - side / 4, int(-centre.y) - side / 4, side / 2, side / 2);
            int counts[3] = {}, area = 0;
            for (int y = middle.top(); y <= middle.bottom(); ++y)
                for (int x = middle.left(); x <= middle.right(); ++x) {
                    if (!frame.rect().contains(x, y))
                        continue;
                    ++area;
                    const QColor pixel = frame.pixelColor(x, y);
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(pixel.red() - colours[c].red()) < 16
                            && std::abs(pixel.green() - colours[c].green()) < 16
                            && std::abs(pixel.blue() - colours[c].blue()) < 16)
                            ++counts[c];
                }
            const int* best = std::max_element(counts, counts + 3);
            shown.push_back(area > 0 && *best * 10 >= area ? int(best - counts) : -1);
        }
        return shown;
    }

    bool CellsBecome(TKivo_BoxList* album, const std::vector<int>& expected)
    {
        return uitest::PumpUntil([&] { return Cells(album) == expected; });
    }

    // The user goes to another window and comes back.
    void LeaveAndComeBack()
    {
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QApplication::setActiveWindow(&elsewhere);
        EXPECT_TRUE(uitest::PumpUntil([&] { return !Main().isActiveWindow(); }, 5000));
        elsewhere.hide();
        Main().activateWindow();
        QApplication::setActiveWindow(&Main());
        EXPECT_TRUE(uitest::PumpUntil([&] { return Main().isActiveWindow(); }, 5000));
    }
};

// Each extension named by a file dialog's filter ("*.jpg", or "*.[jJ][pP][gG]" as the main
// window writes its patterns), in lower case.
std::set<std::string> OfferedExtensions(const std::string& filter)
{
    std::set<std::string> extensions;
    static const QRegularExpression pattern(QStringLiteral("\\*\\.((?:\\[\\w\\w\\]|\\w)+)"));
    static const QRegularExpression anyCase(QStringLiteral("\\[(\\w)\\w\\]"));
    auto match = pattern.globalMatch(QString::fromStdString(filter));
    while (match.hasNext()) {
        QString extension = match.next().captured(1);
        extension.replace(anyCase, QStringLiteral("\\1"));
        extensions.insert(extension.toLower().toStdString());
    }
    return extensions;
}

} // namespace

// A picture deleted behind the program's back loses its thumbnail, and its cache file, when
// the user comes back to the window, or to its album from another one; its neighbour keeps
// both.
TEST_F(ProgramPictureFiles, ADeletedPictureShowsTheInvalidPictureWhenTheUserComesBack)
{
    uitest::ScriptedPrompter prompter;
    const TColor32 green = 0xFF000000u | (30u << 16) | (170u << 8) | 40u;
    const std::string path = WriteProject({ { "a.jpg", green }, { "b.jpg", green } });
    TFrmMain& main = Start();
    OpenThroughTheDialog(prompter, path);
    auto* holiday = dynamic_cast<TKivo_BoxList*>(NodeNamed("holiday"));
    ASSERT_NE(holiday, nullptr);
    ASSERT_TRUE(main.SelectTreeNode(holiday));
    const std::string a = uitest::TestFolder() + "/a.jpg";
    const std::string b = uitest::TestFolder() + "/b.jpg";
    ASSERT_TRUE(CellsBecome(holiday, { kShowsGreen, kShowsGreen }));
    ASSERT_TRUE(uitest::PumpUntil(
        [&] { return fs::exists(ThumbFileName(a)) && fs::exists(ThumbFileName(b)); }));

    fs::remove(a);
    LeaveAndComeBack();
    EXPECT_TRUE(CellsBecome(holiday, { kShowsInvalid, kShowsGreen })) << Cells(holiday)[0];
    EXPECT_FALSE(fs::exists(ThumbFileName(a)));
    EXPECT_TRUE(fs::exists(ThumbFileName(b)));

    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("story")));
    fs::remove(b);
    ASSERT_TRUE(main.SelectTreeNode(holiday));
    EXPECT_TRUE(CellsBecome(holiday, { kShowsInvalid, kShowsInvalid }));
    EXPECT_FALSE(fs::exists(ThumbFileName(b)));
}

// Every extension that the Add pictures dialog and the picture frame's file dialog offer is
// taken by a loader; a picture of that format, made by a reference tool, is read, and Add
// folder (which skips the files no loader takes) adds every one of them.
TEST_F(ProgramPictureFiles, EveryFormatTheFileDialogsOfferIsRead)
{
    uitest::ScriptedPrompter prompter;
    const std::string path = WriteProject();
    TFrmMain& main = Start();
    OpenThroughTheDialog(prompter, path);
    auto* holiday = dynamic_cast<TKivo_BoxList*>(NodeNamed("holiday"));
    ASSERT_TRUE(main.SelectTreeNode(holiday));
    prompter.ExpectOpenFile(std::nullopt);
    Trigger(main.Actions().AddPictures);
    ASSERT_FALSE(prompter.Choices().empty());
    std::set<std::string> offered = OfferedExtensions(prompter.Choices().back().filter);
    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("a.jpg")));
    ASSERT_NE(ShownFrame(), nullptr);
    auto* fileButton = ShownFrame()->findChild<QToolButton*>(QStringLiteral("bt_fileopen"));
    ASSERT_NE(fileButton, nullptr);
    prompter.ExpectOpenFile(std::nullopt);
    fileButton->click();
    const std::set<std::string> frameOffers = OfferedExtensions(prompter.Choices().back().filter);
    offered.insert(frameOffers.begin(), frameOffers.end());
    ASSERT_TRUE(offered.count("pgm") && offered.count("jpg") && offered.count("webp"));

    // How a sample of each offered format is made from a PPM picture: GraphicsMagick's format,
    // "opj" for OpenJPEG's encoder, "qt" for Qt's writer, or nothing where no tool here writes
    // the format (it is then only checked that a loader takes its name).
    const std::map<std::string, std::string> makers = { { "jpg", "JPEG" }, { "jpeg", "JPEG" },
        { "jpe", "JPEG" }, { "jfif", "JPEG" }, { "gif", "GIF" }, { "bmp", "BMP" }, { "dib", "BMP" },
        { "tif", "TIFF" }, { "tiff", "TIFF" }, { "webp", "WEBP" }, { "png", "PNG" },
        { "pcd", "PCD" }, { "pbm", "PBM" }, { "pgm", "PGM" }, { "ppm", "PPM" }, { "rgb", "SGI" },
        { "sgi", "SGI" }, { "pcx", "PCX" }, { "tga", "TGA" }, { "jp2", "opj" }, { "j2k", "opj" },
        { "ico", "qt" }, { "psd", "" }, { "cut", "" }, { "psp", "" }, { "emf", "" }, { "wmf", "" },
        { "cr2", "" }, { "nef", "" }, { "dng", "" }, { "mrw", "" } };
    const fs::path folder = fs::path(uitest::TestFolder()) / "formats";
    fs::create_directories(folder);
    QImage source(64, 48, QImage::Format_RGB32);
    source.fill(kGreen);
    const QString ppm = QString::fromStdString((fs::path(uitest::TestFolder()) / "s.ppm").string());
    ASSERT_TRUE(source.save(ppm, "PPM"));
    int samples = 0;
    for (const std::string& extension : offered) {
        SCOPED_TRACE(extension);
        const auto maker = makers.find(extension);
        ASSERT_NE(maker, makers.end()) << "no rule for a sample of this offered format";
        bool taken = false;
        for (const auto& loader : ImageLoaders())
            taken = taken || loader->IsValidFormat("picture." + extension);
        EXPECT_TRUE(taken) << "offered, but no loader takes the name";
        if (maker->second.empty())
            continue;
        const QString sample = QString::fromStdString((folder / ("p." + extension)).string());
        if (maker->second == "opj")
            ASSERT_EQ(QProcess::execute(QStringLiteral("opj_compress"),
                          { QStringLiteral("-i"), ppm, QStringLiteral("-o"), sample }),
                0);
        else if (maker->second == "qt")
            ASSERT_TRUE(source.save(sample, "ICO"));
        else
            ASSERT_EQ(QProcess::execute(QStringLiteral("gm"),
                          { QStringLiteral("convert"), ppm,
                              QString::fromStdString(maker->second) + ":" + sample }),
                0);
        ++samples;
        TBitmap32 picture;
        EXPECT_EQ(
            LoadPictureFile(&picture, nullptr, sample.toStdString(), {}, LM_PREVIEW), LOAD_SUCCESS);
        EXPECT_FALSE(picture.Empty());
    }

    ASSERT_TRUE(main.SelectTreeNode(holiday));
    const int before = holiday->GetChildCount();
    prompter.ExpectFolder(folder.string());
    Trigger(main.Actions().AddFolder);
    EXPECT_TRUE(uitest::PumpUntil([&] { return holiday->GetChildCount() == before + samples; }));
    EXPECT_EQ(holiday->GetChildCount(), before + samples);
}
