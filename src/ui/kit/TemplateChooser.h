// The template chooser that the album frames share: the drop-down list "cb_template" of the
// templates found on disk, the "..." item that opens the maker's template page, and the preview
// popup shown beside the list while the mouse rests on it (or, with the list open, on the
// highlighted entry), driven by the timer "t_templatepreview".
//
// A choice imports the template into the frame's album and stores the template's folder in it
// without undo (the frame then marks the project modified and refreshes).
//
// Main thread only.
#pragma once

#include <QComboBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QTimer;
class TBitmap32;
class TFrmTemplatePreview;
class TKivoW_AttributeFrame;
class TKivo_AlbarixTemplateList;
class TKivo_BoxList;

namespace uikit {

// The list, telling when it opens and closes.
class TemplateCombo : public QComboBox {
public:
    explicit TemplateCombo(QWidget* parent = nullptr);
    std::function<void()> OnDropDown;
    std::function<void()> OnCloseUp;
    void showPopup() override;
    void hidePopup() override;
};

class TemplateChooser : public QObject {
public:
    // The chooser's controls are made on `frame`; `listedType` is the template type it lists.
    // `surface` is where the hover is looked for (the frame itself, or its top panel).
    TemplateChooser(TKivoW_AttributeFrame& frame, QWidget& surface, int listedType = 0);
    ~TemplateChooser() override;
    // For a chooser without a preview (the slide show's): the pointer starts no timer.
    void NoHover();

    // The row of the label "lb_template", the list and the "..." item, for the frame's layout.
    QWidget* Row() const { return row_; }
    TemplateCombo* cb_template() const { return combo_; }
    QAction* TBXItem1() const { return more_; }
    QTimer* t_templatepreview() const { return timer_; }

    // The popup (the program's one when not set).
    void SetPopup(TFrmTemplatePreview* popup);
    TFrmTemplatePreview* Popup() const;
    // The node a choice is imported into (the frame's album; none: a choice changes nothing).
    std::function<TKivo_BoxList*()> Node;
    // Imports a chosen template (its file, its folder) where the frame's node is not a grid
    // (the video album); when set, it is called instead of importing into Node.
    std::function<void(const std::string& file, const std::string& folder)> Import;

    // Takes a copy of the engine's template list and lists the templates of the listed type;
    // selects "Default", else the first entry.
    void SetTemplates(const TKivo_AlbarixTemplateList& templates);
    const TKivo_AlbarixTemplateList& Templates() const { return *FTemplates; }
    // Selects the template of that folder, else "Default", else nothing (the frame's refresh).
    void Load(const std::string& templatePath);
    // The user chose the entry at `index` (ignored while the frame refreshes).
    void Choose(int index);
    // The timer's step, with the cursor at that screen position.
    void HoverTick(const QPoint& cursor);
    // Starts the hover timer (the mouse moved over the frame's surface).
    void MouseMoved();

    int CurrentTemplatedisplayed() const { return FCurrentTemplatedisplayed; }
    bool DropedDown() const { return FDropedDown; }
    // The maker's template page (a setting: empty when the maker's site is not set).
    static std::string TemplatePageAddress();
    // Whether the frame is loading its controls: choices are then not the user's.
    std::function<bool()> Refreshing;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseUp();
    void PlacePopup();
    // Shows template i's picture in the popup, sized to its aspect; false when it has none.
    bool ShowPicture(int i);
    bool HasPicture(int i) const;
    void OpenTemplatePage();
    // Whether the pointer over `widget` starts the timer.
    bool Watched(const QObject* widget) const;

    TKivoW_AttributeFrame& frame_;
    QWidget& surface_;
    int listedType_;
    QWidget* row_;
    TemplateCombo* combo_;
    QAction* more_;
    QTimer* timer_;
    std::vector<QWidget*> watched_; // the surface, the row and the row's controls
    QPointer<TFrmTemplatePreview> popup_; // the popup may go before the frame
    std::unique_ptr<TKivo_AlbarixTemplateList> FTemplates; // owned copy of the engine's list
    int FCurrentTemplatedisplayed = -1;
    bool FDropedDown = false;
    int highlighted_ = -1; // the entry under the highlight while the list is open
};

} // namespace uikit
