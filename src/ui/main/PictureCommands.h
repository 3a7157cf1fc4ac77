// The main window's commands that fill an album with pictures and videos and edit the
// selection: adding runs (chosen files, a folder, a drop, a hand-over list, videos), the
// clipboard, delete, rotation, sorting, undo and redo. Every change of a project goes through
// the engine's undoable operations; a run of many changes that the user sees as one is one
// undo step. The window chooses the files and hands them over; the views stay in step through
// `binding::NodeViews`. Main thread only.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "FileResult.h"
#include "U_Kivo_BoxList.h"

class QWidget;
class T_Morb3_StructView;
class TKivoScrollPanel;
class TKivo_AlbarixEngine;
class TKivo_Node;
class TKivo_PhotoBoxList;

namespace binding {
class NodeViews;
}

namespace pictures {

// What an adding run shows while it works (the "Add photos" window in the program).
class IAddProgress {
public:
    virtual ~IAddProgress() = default;
    // Shown with the bar at 0; a maximum below 0 keeps the bar's maximum.
    virtual void Begin(int maximum) = 0;
    virtual int Maximum() const = 0;
    // The bar's position, and how many of how many files are done (for the time left).
    virtual void Progress(int position, int done, int total) = 0;
    // True once the user asked to stop: the run ends after the file at work.
    virtual bool Cancelled() const = 0;
    virtual void End() = 0;
};

// Delete, Cut and the clipboard commands act on the views' selection when the thumbnail panel
// or the structure tree has the focus, on a text field's text when one has it.
enum class TFocusTarget { Views, TextEdit, Other };

class PictureCommands {
public:
    PictureCommands(TKivo_AlbarixEngine& engine, binding::NodeViews& views,
        T_Morb3_StructView& tree, TKivoScrollPanel& panel);
    ~PictureCommands();
    PictureCommands(const PictureCommands&) = delete;
    PictureCommands& operator=(const PictureCommands&) = delete;

    // Not owned; nil shows nothing and never cancels.
    void SetProgress(IAddProgress* progress) { FProgress = progress; }

    // ---- adding runs: each answers false when it did not run (no current album, nothing
    // to add, or queued behind the run at work) ----

    // Every file becomes a picture with its metadata (date, rating, size); one undo step.
    bool AddPictures(const std::vector<std::string>& files);
    // Every file directly inside the folder that a loader takes becomes a picture; one undo
    // step per picture.
    bool AddFolder(const std::string& folder);
    // The files become pictures at `index` of the current album (at the end below 0) in the
    // order given; one undo step.
    bool DropFiles(const std::vector<std::string>& files, int index);
    // The hand-over list: every non-blank path becomes a picture of the current album in
    // list order, without metadata; one undo step.
    bool ImportPaths(const std::vector<std::string>& paths);
    // The files become videos of the current media channel; one undo step.
    bool AddVideos(const std::vector<std::string>& files);
    // The file becomes the current video album's video (not an undo step).
    bool SetVideoFile(const std::string& file);

    // True while a run works (it pumps events after each file).
    bool Running() const { return FRunning; }
    // Runs `run` now, or after the run at work has ended.
    void RunWhenFree(std::function<void()> run);

    // ---- selection ----
    void CopySelection();
    // Pastes the copy buffer into the bound node (one undo step); pasted pictures load their
    // thumbnails and show as added ones do.
    void PasteSelection();
    // Nothing when the selection holds the current publish target or that target is current.
    void DeleteSelection();
    // Selects every picture of the current album.
    void SelectAll();
    // Turns every selected picture by `degrees` (-90 clockwise), unwrapped; one undo step.
    void Rotate(int degrees);
    // Sorts the current album (one undo step).
    void Sort(TKivo_SORT_MODE mode);
    void Undo();
    void Redo();
    // The first selected node when it is a picture; nil otherwise.
    TKivo_PhotoBoxList* SelectedPicture() const;

    // The current album's box-list template from a file; false without a current album.
    bool LoadTemplate(const std::string& file);
    // The current album's box-list template into a file, replacing it whole or not at all; a
    // failure names the file and the cause (also: no current album).
    platform::FileResult SaveTemplate(const std::string& file);

    // "%d photos in album" with the current album's picture count; empty without an album.
    std::string PictureCountText() const;
    void ShowPictureCount();

    // ---- the window's parts (each may stay empty) ----
    std::function<void(bool)> EnableWindow;
    std::function<void()> ProcessMessages; // pending events; QCoreApplication's when empty
    std::function<void(const std::string&)> SetStatusText;
    std::function<void()> RefreshParameterPanel;
    std::function<void()> RefreshViewModePanel;
    std::function<void(const std::string&)> SetPictureFolder; // FMyPic
    std::function<bool()> SubtitleFromFileName; // the import option; the option data's when empty

private:
    class Run;
    struct Naming {
        bool comments = false; // Comments := the base name
        bool baseName = false; // Name := the base name (videos)
    };

    // A new node of `type` in `album` (inserted at `index`, added below 0), named after
    // `path`; `fill` sets the command's own fields before the views are told (when `update`).
    TKivo_PhotoBoxList* MakeNode(TKivo_Node* album, const char* type, const std::string& path,
        int index, Naming naming, bool update,
        const std::function<void(TKivo_PhotoBoxList&)>& fill = nullptr);
    void PrerenderAndResize();
    void Pump();
    bool UseSubtitles() const;
    void DrainQueued();

    TKivo_AlbarixEngine& FAlbarix;
    binding::NodeViews& FViews;
    T_Morb3_StructView& FTree;
    TKivoScrollPanel& FPanel;
    IAddProgress* FProgress = nullptr;
    bool FRunning = false;
    std::deque<std::function<void()>> FQueued;
};

// The open dialog's filter of "Add pictures" ("Description|pattern;pattern|..." pairs): the
// formats the loaders take, with "All images" first, then the camera formats; the "All
// images" entry also lists those.
std::string AddPicturesFilter();

// Where the focus widget belongs: inside the panel or the tree, a text field, or elsewhere.
TFocusTarget FocusTargetOf(const QWidget* focus, const QWidget* panel, const QWidget* tree);
// Copy, cut or paste on a text field's own text; false for a widget that holds no text.
enum class TTextEdit { Copy, Cut, Paste };
bool EditText(QWidget* focus, TTextEdit operation);

} // namespace pictures
