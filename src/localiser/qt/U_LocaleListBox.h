// The language list box: one line per translation file of a localiser, with its flag and its
// display string; the line of the selected language is marked, and clicking a line selects
// that language in the localiser at once (the localiser applies it and remembers it). The
// language page of the options dialog hosts one, bound to the main window's localiser.
//
// Main thread only.
#pragma once

#include <QListWidget>

#include <functional>

#include "U_Localiser.h"

class QPainter;
class QStyleOptionViewItem;

// Draws one line instead of the list box (index, rectangle, whether the line is selected).
using TDrawItemEvent
    = std::function<void(QPainter& painter, int index, const QRect& rect, bool selected)>;

class TLocaleListBox : public QListWidget, public localisation::LanguageChoice {
public:
    static constexpr int kItemHeight = 32;

    explicit TLocaleListBox(QWidget* parent = nullptr);
    // Unbinds the localiser first.
    ~TLocaleListBox() override;

    TLocaliser* localiser() const { return localiser_; }
    // Unregisters from the old localiser (which empties the list) and registers with the new
    // one (which fills it and marks its selected file).
    void set_localiser(TLocaliser* value);
    int flag_margin() const { return flagMargin_; }
    // Limited to 0 .. (item height - 12) div 2.
    void set_flag_margin(int value);
    int text_margin() const { return textMargin_; }
    void set_text_margin(int value) { textMargin_ = value; }
    int ItemHeight() const { return kItemHeight; }

    // A line for the file unless one holds it already.
    void AddLocale(TLocale_file* file);
    void RemoveLocale(TLocale_file* file);
    // The file a line holds (none for no such line), and the line that holds a file (-1).
    TLocale_file* FileAt(int row) const;
    int RowOf(const TLocale_file* file) const;

    // The user clicked (or moved to) a line: OnClick, then the localiser selects its file.
    void Click();
    void select_from_list();
    // Draws line `index` into `rect` of `painter`, as the list box shows it.
    void DrawItem(QPainter& painter, int index, const QRect& rect, bool selected) const;

    std::function<void(TLocaleListBox& sender)> OnClick;
    TDrawItemEvent OnDrawItem;

    // LanguageChoice.
    void locale_notif(
        TLocaliser& sender, Tlocalenotification notification, TLocale_file* file) override;
    bool Destroying() const override { return destroying_; }
    void LocaliserDestroyed(TLocaliser& localiser) override;

private:
    // Marks the line of `file` (none: no line) without counting as the user's choice.
    void ShowSelected(const TLocale_file* file);

    TLocaliser* localiser_ = nullptr; // not owned; cleared when it goes
    int flagMargin_ = 2;
    int textMargin_ = 6;
    bool inSelect_ = false; // set while a click is being handled
    bool showing_ = false; // set while the localiser's choice is being shown
    bool destroying_ = false;
};
