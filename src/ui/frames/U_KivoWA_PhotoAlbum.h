// The picture frame: one picture of an album, its file, comments, rotation, colour filter,
// automatic level and the two switches of the optional correction plug-in.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "U_KivoW_AttributeFrame.h"

struct TColor4b;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TKivo_PhotoBoxList;

namespace pictureframe {

// The filter radios: none, black and white, sepia.
enum class Filter { None, BlackWhite, Sepia };
// The radio a picture's values check: "None" without black and white; "Black & White" with the
// neutral tint (127, 127, 127, 127) in all four bytes; "Sepia" with any other tint.
Filter FilterShown(bool blackWhite, const TColor4b& tint);
// The tint each radio writes: neutral for "None" and "Black & White", (162, 128, 101, 127)
// for "Sepia".
TColor4b FilterTint(Filter filter);

// A rotation in degrees brought into 0 to 359.
std::int32_t NormalisedRotation(std::int32_t degrees);
// The rotation list's entry: 1, 2, 3 for 90, 180, 270 (after normalising); 0 for any other.
int RotationIndex(std::int32_t degrees);

// The picture dialog's filter: all picture files, then one entry per format, of the formats
// the registered loaders take.
std::string PictureDialogFilter();

} // namespace pictureframe

class TKivoWA_PhotoAlbum : public TKivoW_AttributeFrame {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWA_PhotoAlbum";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWA_PhotoAlbum(QWidget* parent = nullptr);

    void SetNode(TKivo_Node* node) override;
    TKivo_Node* GetNode() const override;
    // Every picture item (video albums included; their own frame is registered before).
    bool accept(TKivo_Node* node) override;
    void refresh() override;

    QLineEdit* ed_filename = nullptr;
    QToolButton* bt_fileopen = nullptr;
    QTabWidget* pc_picture = nullptr;
    QPlainTextEdit* m_comments = nullptr;
    QPlainTextEdit* m_caption = nullptr;
    QComboBox* cb_rotation = nullptr;
    QGroupBox* gb_Filters = nullptr;
    QRadioButton* rb_None = nullptr;
    QRadioButton* rb_BlackWhite = nullptr;
    QRadioButton* rb_Sepia = nullptr;
    QCheckBox* cb_autolevel = nullptr;
    QGroupBox* gb_Athentech = nullptr;
    QCheckBox* cb_perfectlyClear = nullptr;
    QCheckBox* cb_redeye = nullptr;

    TKivo_PhotoBoxList* FNode = nullptr;
    bool FRefreshing = false;

private:
    QWidget* MakeCommentsPage();
    QWidget* MakeImagePage();
    void Connect();
    // Nothing while loading; else `edit`, the project marked modified and the frame refreshed.
    template <class Fn> void Edit(Fn&& edit);
    void ed_filenameChange();
    void bt_fileopenClick();
    void FilterClick(pictureframe::Filter filter);
};
