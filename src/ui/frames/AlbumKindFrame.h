// The common shape of the album editor frames (photo album, photo story, image wall, Media RSS
// album, slide show): the template chooser, the name box, pages of controls each bound to one
// field of the album, and the visitor list. Each frame makes the controls it has through the
// builders below; a control it lacks is neither loaded nor written.
//
// Every control change, outside loading, is one field edit through the engine (one undo step),
// then the project is marked modified and the frame refreshes; loading compares before it sets,
// so a control the user is typing in keeps its cursor.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_Node.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TKivoSpinEditf;
class TKivo_AlbarixTemplateList;
class TKivo_AlbumKind;

namespace uikit {
class ColorButton;
class TemplateChooser;
} // namespace uikit

namespace albumparts {

class NameBox;
class VisitorList;

// A label after a control (its name and caption); none when the name is nil.
struct UnitLabel {
    const char* name = nullptr;
    const char* caption = nullptr;
};

class AlbumKindFrame : public TKivoW_AttributeFrame {
    Q_OBJECT
public:
    void SetNode(TKivo_Node* node) override;
    TKivo_Node* GetNode() const override;
    bool accept(TKivo_Node* node) override;
    // Raises the update event, then loads every control from the album (nothing while loading).
    void refresh() override;

    // The templates the chooser lists (a copy of the engine's list).
    void SetTemplates(const TKivo_AlbarixTemplateList& templates);

    uikit::TemplateChooser* Chooser() const { return chooser_; }
    NameBox* Names() const { return nameBox_; }
    VisitorList* Visitors() const { return visitors_; }
    QTabWidget* Pages() const { return pages_; }
    bool Refreshing() const { return FRefreshing; }

protected:
    // `accepts`: whether a node is of the frame's album class.
    AlbumKindFrame(std::function<bool(TKivo_Node*)> accepts, QWidget* parent);

    // Builders, in the order the frame's layout shows them.
    // The chooser on `surface` (the hover is looked for there), listing templates of `type`.
    void MakeChooser(QWidget& surface, QLayout& layout, int type = 0);
    QTabWidget* MakePages(QLayout& layout);
    // A page of the page control, and a form laid out on a page.
    QWidget* AddPage(const char* name, const char* caption);
    static QFormLayout* Form(QWidget* page);
    // The name box: `duplicateSentence` is its warning's first sentence; empty for the
    // slide show's rule (names of letters, digits, "_" and "-" only, no duplicate check).
    QLineEdit* AddNameBox(QFormLayout& form, const char* label, const char* labelCaption,
        const char* name, std::string duplicateSentence);
    QLineEdit* AddLine(QFormLayout& form, const char* label, const char* labelCaption,
        const char* name, const char* field, std::function<std::string(TKivo_AlbumKind&)> get);
    QPlainTextEdit* AddMemo(QFormLayout& form, const char* label, const char* labelCaption,
        const char* name, const char* field, std::function<std::string(TKivo_AlbumKind&)> get,
        bool oneLine);
    QCheckBox* AddCheck(QFormLayout& form, const char* name, const char* caption, const char* field,
        std::function<bool(TKivo_AlbumKind&)> get);
    uikit::ColorButton* AddColor(QFormLayout& form, const char* label, const char* labelCaption,
        const char* name, const char* field, std::function<TColor4b(TKivo_AlbumKind&)> get);
    // An integer field (the value rounded, halves to even) or, with decimals, a number field;
    // no field: the frame connects the box itself. `unit`: a label after the box.
    TKivoSpinEditf* AddSpin(QFormLayout& form, const char* label, const char* labelCaption,
        const char* name, double minimum, double maximum, const char* field,
        std::function<double(TKivo_AlbumKind&)> get, int decimals = 0,
        UnitLabel unit = UnitLabel());
    QComboBox* AddNavigation(QFormLayout& form);
    // The controls most members share, with the photo album's names, captions and ranges.
    enum class Row {
        Title,
        Comments,
        PDP,
        RightClickOpen,
        TextColor,
        BGColor,
        MaxWidth,
        MaxHeight,
        Quality,
        FrameColor,
        FrameWidth,
        StagePadding,
        Columns,
        Rows,
        Navigation,
        PhotoDuration,
        FileName,
    };
    QWidget* Add(QFormLayout& form, Row row);
    void AddRows(QFormLayout& form, std::initializer_list<Row> rows);
    // The first page: the name box (see AddNameBox) and the page texts (title, comments,
    // bottom of page), kept but not shown without `textsShown`.
    QFormLayout* AddGeneralPage(
        const char* label, const char* name, std::string duplicateSentence, bool textsShown = true);
    // The page of the file name.
    void AddHtmlPage(bool visible);
    void AddVisitors(QWidget& page);
    // Hides a control with its label (it is still loaded and written).
    void HideRow(QFormLayout& form, QWidget* control);

    // Runs a control's edit: nothing while loading or without a node; else the edit, the
    // project marked modified and a refresh.
    void Edit(const std::function<void(TKivo&, TKivo_Node&)>& edit);
    // Loads every control but the name box, under the loading flag.
    void LoadControls();

    TKivo_AlbumKind* FNode = nullptr;
    bool FRefreshing = false;

private:
    void SlideShowNameChanged();

    std::function<bool(TKivo_Node*)> accepts_;
    uikit::TemplateChooser* chooser_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    NameBox* nameBox_ = nullptr; // nil with the slide show's own name rule
    VisitorList* visitors_ = nullptr;
    std::vector<std::function<void()>> loaders_;
};

} // namespace albumparts
