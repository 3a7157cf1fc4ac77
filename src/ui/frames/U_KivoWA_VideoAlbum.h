// The editor frame of a video album: a compact panel with the input file and the conversion
// settings for a video inside a media channel, and a full panel with the page texts, colours,
// conversion settings with the picture format and size, the template and the visitors for a
// stand-alone video album. Which panel shows is decided anew at every refresh.
//
// The maximum width and height follow the chosen picture format (4:3 or 16:9): each size rule
// multiplies the value entered or stored by a constant ratio and rounds to the nearest integer,
// halves to even, so nothing is ever divided by a stored value.
//
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "U_KivoW_AttributeFrame.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TKivoSpinEditf;
class TKivo_AlbarixTemplateList;
class TKivo_VideoAlbum;

namespace albumparts {
class VisitorList;
} // namespace albumparts

namespace uikit {
class ColorButton;
class TemplateChooser;
} // namespace uikit

namespace videoframe {

// The fields one size rule writes: a value for each field it changes, nothing for the others.
struct SizeEdit {
    std::optional<int> MaxImageWidth;
    std::optional<int> MaxImageHeight;
};

// Choosing the format 1 (4:3) or 2 (16:9) for a video of `width` x `height`: the height from
// a width above 0, else 640 x 480 or 640 x 360 when the height is not above 0 either, else
// the width from the height. The source format (0) writes 0 x 0.
SizeEdit FormatChosen(int format, int width, int height);
// The maximum width typed: the height that goes with it (9/16 unless the format is 4:3).
SizeEdit WidthTyped(int format, int width);
// The maximum height typed: the width that goes with it (16/9 unless the format is 4:3).
SizeEdit HeightTyped(int format, int height);
// The height a template choice corrects to: from the width in formats 1 and 2; none in 0.
std::optional<int> CorrectedHeight(int format, int width);

// The quality list's entry for "QuantizerScale" (1 to 3); -1 (nothing chosen) outside.
int QualityIndex(int quantizerScale);

} // namespace videoframe

class TKivoWA_VideoAlbum : public TKivoW_AttributeFrame {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWA_VideoAlbum";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWA_VideoAlbum(QWidget* parent = nullptr);
    ~TKivoWA_VideoAlbum() override;

    void SetNode(TKivo_Node* node) override;
    TKivo_Node* GetNode() const override;
    // Every video album, inside a media channel or not.
    bool accept(TKivo_Node* node) override;
    // The base refresh, then the panel that suits the node's place, loaded from the node.
    void refresh() override;
    // Fills the template chooser from the engine's list.
    void SetTemplates(const TKivo_AlbarixTemplateList& templates);

    // Whether the compact panel (a video of a media channel) is the one shown.
    bool CompactShown() const;

    // Compact panel
    QWidget* p_video = nullptr;
    QLineEdit* ed_videofilename2 = nullptr;
    QToolButton* bt_openfile2 = nullptr;
    QRadioButton* rb_originalfps2 = nullptr;
    QRadioButton* rb_25fps2 = nullptr;
    QRadioButton* rb_30fps2 = nullptr;
    QComboBox* cb_quality2 = nullptr;
    TKivoSpinEditf* se_bitrate2 = nullptr;
    QCheckBox* cb_deinterlace2 = nullptr;
    // Full panel
    QWidget* p_view = nullptr;
    uikit::TemplateChooser* chooser = nullptr;
    QTabWidget* pc_view = nullptr;
    QLineEdit* ed_VideoAlbumname = nullptr;
    QPlainTextEdit* m_title = nullptr;
    QPlainTextEdit* m_comments = nullptr;
    QPlainTextEdit* m_pdp = nullptr;
    uikit::ColorButton* cb_textcolor = nullptr;
    uikit::ColorButton* cb_bgcolor = nullptr;
    uikit::ColorButton* cb_framecolor = nullptr;
    TKivoSpinEditf* se_framewidth = nullptr;
    QLineEdit* ed_videofilename = nullptr;
    QToolButton* bt_openfile = nullptr;
    QRadioButton* rb_originalFormat = nullptr;
    QRadioButton* rb_43 = nullptr;
    QRadioButton* rb_169 = nullptr;
    QRadioButton* rb_originalfps = nullptr;
    QRadioButton* rb_25fps = nullptr;
    QRadioButton* rb_30fps = nullptr;
    QComboBox* cb_quality = nullptr;
    TKivoSpinEditf* se_maxwidth = nullptr;
    TKivoSpinEditf* se_maxheight = nullptr;
    TKivoSpinEditf* se_bitrate = nullptr;
    QCheckBox* cb_deinterlace = nullptr;
    // The visitors' page: "cb_accesscontrol", its toolbar and "lv_accessControl".
    albumparts::VisitorList* visitors = nullptr;

    TKivo_VideoAlbum* FNode = nullptr;
    bool FRefreshing = false;

private:
    QWidget* MakeCompactPanel();
    QWidget* MakeFullPanel();
    QWidget* MakeGeneralPage();
    QWidget* MakeFramePage();
    QWidget* MakeVideoPage();
    QWidget* MakeSecurityPage();
    void Connect();
    void LoadFull();
    void LoadCompact();

    // A control's change: nothing while loading; else `edit` (one or more field edits), the
    // project marked modified and the frame refreshed.
    template <class Fn> void Edit(Fn&& edit);
    void WriteSize(const videoframe::SizeEdit& size, int format);
    void FormatClick(int format);
    void WidthChange();
    void HeightChange();
    void bt_openfileClick();
    void ImportTemplate(const std::string& file, const std::string& path);

    void ed_VideoAlbumnameChange();
    void ed_VideoAlbumnameEnter();
    void ed_VideoAlbumnameExit();

    bool eventFilter(QObject* watched, QEvent* event) override;
};
