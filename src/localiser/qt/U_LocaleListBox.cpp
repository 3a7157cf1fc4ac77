/*
 * Shows a localiser's translation files as lines and hands the user's choice back to it.
 * Registering with a localiser brings notifications that add, remove and mark lines; a row change
 * made by the user runs the other way, through Click and select_from_list, into the localiser's
 * file list. Two flags keep these directions apart: showing_ mutes the row signal while code
 * changes the lines, and inSelect_ stops one selection from starting another. Lines hold plain
 * pointers to files the localiser owns, so a line must go before its file does.
 */
#include "U_LocaleListBox.h"

#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Each line keeps its file here; lines are found by file, never by text.
constexpr int kFileRole = Qt::UserRole + 1;

// Sets a flag for the lifetime of the object, and puts back the value it had.
class FlagScope {
public:
    explicit FlagScope(bool& flag)
        : flag_(flag)
        , old_(flag)
    {
        flag_ = true;
    }
    // Restoring the old value instead of false lets scopes nest: AddLocale called from
    // locale_notif leaves showing_ set for its caller.
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

// Lines of the list box's fixed height, drawn by the list box.
class LineDelegate : public QStyledItemDelegate {
public:
    explicit LineDelegate(TLocaleListBox& box)
        : QStyledItemDelegate(&box)
        , box_(box)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        // DrawItem changes pen, font and layout direction; without the save these would leak into
        // the next line drawn.
        painter->save();
        box_.DrawItem(
            *painter, index.row(), option.rect, option.state.testFlag(QStyle::State_Selected));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), box_.ItemHeight());
    }

private:
    TLocaleListBox& box_;
};

} // namespace

TLocaleListBox::TLocaleListBox(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new LineDelegate(*this));
    // The user's moves between lines (mouse or keys); the localiser's own changes are shown
    // without counting as a choice.
    connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        if (!showing_)
            Click();
    });
}

TLocaleListBox::~TLocaleListBox()
{
    // Set before unregistering, so that Destroying() already answers true when the localiser asks.
    destroying_ = true;
    set_localiser(nullptr);
}

void TLocaleListBox::set_localiser(TLocaliser* value)
{
    if (value == localiser_)
        return;
    // The old localiser is left first, so its lines are gone before the new one adds its own.
    if (localiser_ != nullptr)
        localiser_->UnregisterLanguageChoice(this);
    localiser_ = value;
    if (localiser_ != nullptr)
        localiser_->RegisterLanguageChoice(this);
}

void TLocaleListBox::set_flag_margin(int value)
{
    // With a height of 32 the limit is (32 - 12) / 2 = 10, which leaves the flag at least 12
    // pixels; 15 becomes 10 and -3 becomes 0. The inner max keeps the upper bound from falling
    // below the lower one, as std::clamp requires.
    flagMargin_ = std::clamp(value, 0, std::max(0, (ItemHeight() - 12) / 2));
}

TLocale_file* TLocaleListBox::FileAt(int row) const
{
    const QListWidgetItem* line = item(row);
    if (line == nullptr)
        return nullptr;
    return reinterpret_cast<TLocale_file*>(line->data(kFileRole).value<quintptr>());
}

int TLocaleListBox::RowOf(const TLocale_file* file) const
{
    if (file == nullptr)
        return -1;
    for (int row = 0; row < count(); ++row)
        if (FileAt(row) == file)
            return row;
    return -1;
}

void TLocaleListBox::AddLocale(TLocale_file* file)
{
    if (file == nullptr || RowOf(file) >= 0)
        return;
    FlagScope showing(showing_);
    auto* line = new QListWidgetItem(QString::fromStdString(file->Display_string()));
    line->setData(kFileRole, QVariant::fromValue(reinterpret_cast<quintptr>(file)));
    addItem(line);
}

void TLocaleListBox::RemoveLocale(TLocale_file* file)
{
    const int row = RowOf(file);
    if (row < 0)
        return;
    // Removing the current line makes another one current, which must not count as a choice.
    FlagScope showing(showing_);
    // takeItem gives up ownership of the line, so it is deleted here.
    delete takeItem(row);
}

void TLocaleListBox::ShowSelected(const TLocale_file* file)
{
    FlagScope showing(showing_);
    const int row = RowOf(file);
    if (row >= 0) {
        setCurrentRow(row);
    } else {
        clearSelection();
        // The row signal fires only on a change, so a line left current could not be chosen by
        // clicking it.
        setCurrentItem(nullptr);
    }
}

void TLocaleListBox::locale_notif(
    TLocaliser& sender, Tlocalenotification notification, TLocale_file* file)
{
    // Needed for clear() below, which has no scope of its own.
    FlagScope showing(showing_);
    switch (notification) {
    case lnAddLocale:
        AddLocale(file);
        break;
    case lnRemoveLocale:
        if (file != nullptr)
            RemoveLocale(file);
        else
            clear();
        break;
    case lnLocaleChange:
        ShowSelected(file);
        break;
    }
}

void TLocaleListBox::LocaliserDestroyed(TLocaliser& localiser)
{
    if (&localiser == localiser_)
        localiser_ = nullptr;
}

void TLocaleListBox::Click()
{
    // The handler runs before the selection and still sees the old language; it may also rebind
    // the list box, since localiser_ is read afterwards.
    if (OnClick)
        OnClick(*this);
    select_from_list();
}

void TLocaleListBox::select_from_list()
{
    if (inSelect_)
        return;
    FlagScope selecting(inSelect_);
    const int row = currentRow();
    if (localiser_ == nullptr || row < 0)
        return;
    TLocale_files& files = localiser_->locale_files();
    if (row < int(files.Count()))
        files.set_selected(FileAt(row));
    // A refused change puts the mark back on the language in force.
    if (localiser_ != nullptr && FileAt(currentRow()) != localiser_->selected())
        ShowSelected(localiser_->selected());
}

void TLocaleListBox::DrawItem(QPainter& painter, int index, const QRect& rect, bool selected) const
{
    if (OnDrawItem) {
        OnDrawItem(painter, index, rect, selected);
        return;
    }
    const QPalette& colours = palette();
    painter.fillRect(rect, selected ? colours.highlight() : colours.base());
    if (index < 0 || index >= count())
        return;
    int flags = Qt::TextSingleLine | Qt::AlignVCenter;
    QRect r = rect;
    if (layoutDirection() == Qt::RightToLeft) {
        flags |= Qt::AlignRight;
        painter.setLayoutDirection(Qt::RightToLeft);
        r.setRight(r.right() - 2);
    } else {
        flags |= Qt::AlignLeft;
        r.setLeft(r.left() + 2);
    }
    TLocale_file* file = FileAt(index);
    if (const TFlagPicture* flag = file != nullptr ? file->Image() : nullptr) {
        const QImage picture = QImage::fromData(
            reinterpret_cast<const uchar*>(flag->bytes.data()), int(flag->bytes.size()));
        if (!picture.isNull()) {
            // A 3:2 box as high as the line less the margins.
            const int h = r.height() - 2 * flagMargin_;
            const int w = h + h / 2;
            painter.drawImage(QRect(r.left() + flagMargin_, r.top() + flagMargin_, w, h), picture);
            r.setLeft(r.left() + w + flagMargin_);
        }
    }
    r.adjust(textMargin_, 0, -textMargin_, 0);
    painter.setPen(selected ? colours.highlightedText().color() : colours.text().color());
    painter.setFont(font());
    painter.drawText(r, flags, item(index)->text());
}
