/*
 * Lets a component layer read and change live Qt widgets through named properties such as Caption,
 * Hint, Items, Lines and Font. ShowToComponentLayer wraps a window in a root component and puts
 * its named descendants flat below it. The properties hold getter and setter closures, so a read
 * fetches the widget's current value and a write goes straight to the widget; QPointer guards let
 * a component outlive its widget. A ComponentKeeper ties the root component to the window,
 * whichever of them goes first. The set of shown roots is shared without a lock and needs the main
 * thread.
 */
#include "QtComponents.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>

#include <cmath>
#include <functional>
#include <optional>
#include <set>

#include "Component.h"

namespace uikit {
namespace {

using components::PropInfo;
using components::TypeKind;

std::string Std(const QString& text)
{
    return text.toStdString();
}

QString QStr(const std::string& text)
{
    return QString::fromStdString(text);
}

// The tab widget and index of a tab page, or none.
std::pair<QTabWidget*, int> TabOf(const QWidget* page)
{
    // QTabWidget keeps its pages in an internal QStackedWidget, so the tab widget is the page's
    // grandparent. A page of a stand-alone QStackedWidget yields none.
    QWidget* stack = page->parentWidget();
    if (qobject_cast<QStackedWidget*>(stack) == nullptr)
        return { nullptr, -1 };
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    if (tabs == nullptr)
        return { nullptr, -1 };
    return { tabs, tabs->indexOf(page) };
}

// The lines of a list-like widget, and how to write them back.
struct LinesAccess {
    std::function<QStringList()> read;
    std::function<void(const QStringList&)> write;
};

std::optional<LinesAccess> ItemsOf(QObject* object)
{
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        QPointer<QComboBox> p(combo);
        return LinesAccess { [p] {
                                QStringList lines;
                                for (int i = 0; p && i < p->count(); ++i)
                                    lines << p->itemText(i);
                                return lines;
                            },
            [p](const QStringList& lines) {
                if (!p)
                    return;
                // Same count: the entries are renamed in place, so the selection stays.
                if (lines.size() == p->count()) {
                    for (int i = 0; i < lines.size(); ++i)
                        p->setItemText(i, lines[i]);
                    return;
                }
                // A different count forces a rebuild, which loses the current entry; its index is
                // put back if it still exists. With index 3, five new lines keep 3, while three
                // new lines give -1, no selection.
                const int index = p->currentIndex();
                p->clear();
                p->addItems(lines);
                p->setCurrentIndex(index < lines.size() ? index : -1);
            } };
    }
    if (auto* list = qobject_cast<QListWidget*>(object)) {
        QPointer<QListWidget> p(list);
        return LinesAccess { [p] {
                                QStringList lines;
                                for (int i = 0; p && i < p->count(); ++i)
                                    lines << p->item(i)->text();
                                return lines;
                            },
            [p](const QStringList& lines) {
                if (!p)
                    return;
                // Renaming in place keeps the selection; with a different count the list is
                // cleared and the selection goes with it.
                if (lines.size() == p->count()) {
                    for (int i = 0; i < lines.size(); ++i)
                        p->item(i)->setText(lines[i]);
                    return;
                }
                p->clear();
                p->addItems(lines);
            } };
    }
    return std::nullopt;
}

// Splits an editor's text at line feeds and joins the lines again on writing. An empty editor
// reads as one empty line, because splitting an empty string gives one empty part. Rich text is
// handled as plain text, so a write replaces its formatting.
std::optional<LinesAccess> LinesOf(QObject* object)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) {
        QPointer<QPlainTextEdit> p(plain);
        return LinesAccess { [p] { return p ? p->toPlainText().split('\n') : QStringList(); },
            [p](const QStringList& lines) {
                if (p)
                    p->setPlainText(lines.join('\n'));
            } };
    }
    if (auto* rich = qobject_cast<QTextEdit*>(object)) {
        QPointer<QTextEdit> p(rich);
        return LinesAccess { [p] { return p ? p->toPlainText().split('\n') : QStringList(); },
            [p](const QStringList& lines) {
                if (p)
                    p->setPlainText(lines.join('\n'));
            } };
    }
    return std::nullopt;
}

// The caption of an object, and how to set it; none when it has no caption.
std::optional<std::pair<std::function<QString()>, std::function<void(const QString&)>>> CaptionOf(
    QObject* object, bool isRoot)
{
    using Pair = std::pair<std::function<QString()>, std::function<void(const QString&)>>;
    // The order of the tests matters. QAction comes first because it is no widget. A menu has to
    // be matched before the isWindow test below, since a QMenu is a popup window and would
    // otherwise offer its window title in place of its menu title.
    if (auto* action = qobject_cast<QAction*>(object)) {
        QPointer<QAction> p(action);
        return Pair { [p] { return p ? p->text() : QString(); },
            [p](const QString& t) {
                if (p)
                    p->setText(t);
            } };
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr)
        return std::nullopt;
    QPointer<QWidget> w(widget);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QPointer<QAbstractButton> p(button);
        return Pair { [p] { return p ? p->text() : QString(); },
            [p](const QString& t) {
                if (p)
                    p->setText(t);
            } };
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QPointer<QLabel> p(label);
        return Pair { [p] { return p ? p->text() : QString(); },
            [p](const QString& t) {
                if (p)
                    p->setText(t);
            } };
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        QPointer<QGroupBox> p(group);
        return Pair { [p] { return p ? p->title() : QString(); },
            [p](const QString& t) {
                if (p)
                    p->setTitle(t);
            } };
    }
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        QPointer<QMenu> p(menu);
        return Pair { [p] { return p ? p->title() : QString(); },
            [p](const QString& t) {
                if (p)
                    p->setTitle(t);
            } };
    }
    if (TabOf(widget).first != nullptr) {
        // The tab is looked up again on each call, so the right caption is reached even after tabs
        // were moved or inserted.
        return Pair { [w] {
                         if (!w)
                             return QString();
                         auto [tabs, index] = TabOf(w);
                         return tabs != nullptr ? tabs->tabText(index) : QString();
                     },
            [w](const QString& t) {
                if (!w)
                    return;
                auto [tabs, index] = TabOf(w);
                if (tabs != nullptr)
                    tabs->setTabText(index, t);
            } };
    }
    // A dock panel's and a toolbar's title is listed when the window's toolbar area is
    // right-clicked.
    if (isRoot || widget->isWindow() || qobject_cast<QDockWidget*>(widget) != nullptr
        || qobject_cast<QToolBar*>(widget) != nullptr) {
        return Pair { [w] { return w ? w->windowTitle() : QString(); },
            [w](const QString& t) {
                if (w)
                    w->setWindowTitle(t);
            } };
    }
    return std::nullopt;
}

// The height the component layer gives a font: negative pixels at 96 pixels per inch.
int HeightOf(const QFont& font)
{
    // A font set in points reports a pixelSize of -1 and is converted below. For 9 points, 9 x 96
    // / 72 = 12, so the height is -12.
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    return -int(std::nearbyint(font.pointSizeF() * components::Font::kPixelsPerInch / 72.0));
}

// A component standing for a widget; Base is components::Frame for an editor frame, whose
// controls the translation files know by the frame's class.
template <class Base> class QtWidgetComponent : public Base {
public:
    QtWidgetComponent(QObject& object, std::string className, bool isRoot)
        : Base(Std(object.objectName()), std::move(className))
        , object_(&object)
    {
        AddTexts(isRoot);
        AddLists();
        if (auto* widget = qobject_cast<QWidget*>(&object))
            AddFont(widget);
    }

    // Told when the root goes with its window.
    std::function<void()> OnDestroy;
    // OnDestroy is set for roots alone, by ComponentKeeper; it makes the keeper forget this
    // component when the owner deletes it first.
    ~QtWidgetComponent() override
    {
        if (OnDestroy)
            OnDestroy();
    }

private:
    using Base::AddBoolean;
    using Base::AddEnumeration;
    using Base::AddObject;
    using Base::AddProperty;

    PropInfo& AddText(
        std::string name, std::function<QString()> get, std::function<void(const QString&)> set)
    {
        PropInfo p;
        p.name = std::move(name);
        p.kind = TypeKind::UString;
        p.getStr = [get] { return Std(get()); };
        p.setStr = [set](const std::string& v) { set(QStr(v)); };
        return AddProperty(std::move(p));
    }

    void AddTexts(bool isRoot)
    {
        if (auto caption = CaptionOf(object_, isRoot))
            AddText("Caption", caption->first, caption->second);
        QPointer<QObject> o = object_;
        auto hintGet = [o] {
            if (auto* w = qobject_cast<QWidget*>(o))
                return w->toolTip();
            if (auto* a = qobject_cast<QAction*>(o)) {
                // An action without a tool tip of its own shows its text as one: no hint.
                QString plain = a->text();
                // "&Open..." becomes "Open", the form Qt derives for a default tool tip. An
                // explicit tip equal to that text also reads as no hint.
                plain.remove(QLatin1String("...")).remove(QLatin1Char('&'));
                return a->toolTip() == plain ? QString() : a->toolTip();
            }
            return QString();
        };
        auto hintSet = [o](const QString& t) {
            if (auto* w = qobject_cast<QWidget*>(o))
                w->setToolTip(t);
            else if (auto* a = qobject_cast<QAction*>(o))
                a->setToolTip(t);
        };
        AddText("Hint", hintGet, hintSet);
        AddBoolean("ShowHint", &showHint_);
    }

    void AddLines(const char* name, LinesAccess access, components::StringList& list)
    {
        // When the layer changes the list, the whole of it is written to the widget. While
        // pulling_ is set the list is being filled from the widget, and writing back would put a
        // partial copy there.
        list.OnChange = [this, &list, write = access.write] {
            if (pulling_)
                return;
            QStringList lines;
            for (std::size_t i = 0; i < list.Count(); ++i)
                lines << QStr(list[i]);
            write(lines);
        };
        // Each access refills the list from the widget, so the caller sees its current lines. The
        // list is a member of this component, so the returned pointer is valid only while the
        // component lives.
        AddObject(name, [this, &list, read = access.read]() -> components::Persistent* {
            pulling_ = true;
            list.Clear();
            for (const QString& line : read())
                list.Add(Std(line));
            pulling_ = false;
            return &list;
        });
    }

    void AddLists()
    {
        if (auto items = ItemsOf(object_))
            AddLines("Items", *items, items_);
        if (auto lines = LinesOf(object_))
            AddLines("Lines", *lines, lines_);
    }

    void AddFont(QWidget* widget)
    {
        QPointer<QWidget> w(widget);
        font_.OnChange = [this, w] {
            if (pulling_ || !w)
                return;
            // Starting from the widget's present font keeps attributes the layer doesn't carry,
            // such as letter spacing. A height of -12 sets 12 pixels, and 0 leaves the size alone.
            QFont f = w->font();
            f.setFamily(QStr(font_.name));
            if (font_.height < 0)
                f.setPixelSize(-font_.height);
            else if (font_.height > 0)
                f.setPointSize(font_.height);
            f.setBold((font_.style & components::Font::fsBold) != 0);
            f.setItalic((font_.style & components::Font::fsItalic) != 0);
            f.setUnderline((font_.style & components::Font::fsUnderline) != 0);
            f.setStrikeOut((font_.style & components::Font::fsStrikeOut) != 0);
            w->setFont(f);
        };
        AddObject("Font", [this, w]() -> components::Persistent* {
            if (!w)
                return nullptr;
            pulling_ = true;
            const QFont f = w->font();
            font_.name = Std(f.family());
            font_.height = HeightOf(f);
            font_.style = (f.bold() ? components::Font::fsBold : 0)
                | (f.italic() ? components::Font::fsItalic : 0)
                | (f.underline() ? components::Font::fsUnderline : 0)
                | (f.strikeOut() ? components::Font::fsStrikeOut : 0);
            pulling_ = false;
            return &font_;
        });
        // Qt sets WA_SetFont once a widget has a font of its own, so its absence means the font is
        // inherited. Writing True assigns a default QFont, which clears the attribute and lets the
        // parent's font through; writing False changes nothing.
        AddEnumeration(
            "ParentFont", { "False", "True" },
            [w]() -> std::int64_t { return w && !w->testAttribute(Qt::WA_SetFont) ? 1 : 0; },
            [w](std::int64_t v) {
                if (w && v != 0)
                    w->setFont(QFont());
            });
    }

    QPointer<QObject> object_;
    bool showHint_ = true;
    bool pulling_ = false; // set while the lists and the font are read from the widget
    components::StringList items_;
    components::StringList lines_;
    components::Font font_;
};

std::string ClassNameOf(const QObject& object)
{
    // QPushButton becomes TPushButton, while a class name beginning with T is kept. A subclass
    // declared without Q_OBJECT reports the name of its base class.
    std::string name = object.metaObject()->className();
    if (!name.empty() && name[0] == 'Q')
        name[0] = 'T';
    return name;
}

std::set<const QWidget*>& ShownRoots()
{
    static std::set<const QWidget*> roots; // main thread only
    return roots;
}

bool StandsOnItsOwn(const QObject* object)
{
    auto* widget = qobject_cast<const QWidget*>(object);
    // An attribute frame is left out by its class, whether it was shown yet or not. Any other
    // nested widget is left out only if it was shown before the walk over its parent, so inner
    // windows have to be shown first.
    return widget != nullptr
        && (ShownRoots().count(widget) != 0 || object->inherits("TKivoW_AttributeFrame"));
}

// Every named widget and action below `parent`, into `root`, in creation order; frames that
// stand on their own are left out with everything they hold.
void AddNamedChildren(const QObject& parent, components::Component& root)
{
    // The same root is passed down the recursion, so nested controls become its direct components,
    // a parent ahead of its children.
    for (QObject* child : parent.children()) {
        if (StandsOnItsOwn(child))
            continue;
        // Qt names internal helper widgets with the prefix qt_. Such objects and unnamed ones get
        // no component, but the walk still goes down through them, so a named button inside an
        // unnamed panel is found.
        const QString name = child->objectName();
        const bool named = !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
        if (named && (child->isWidgetType() || qobject_cast<QAction*>(child) != nullptr))
            root.Insert(std::make_unique<QtWidgetComponent<components::Component>>(
                *child, ClassNameOf(*child), false));
        // A file dialog's own controls are the toolkit's, translated by the toolkit.
        if (qobject_cast<QFileDialog*>(child) == nullptr)
            AddNamedChildren(*child, root);
    }
}

// Lives as a child of the window: when the window goes, so does its component.
class ComponentKeeper : public QObject {
public:
    ComponentKeeper(
        QWidget& window, components::Component* component, std::function<void()>& onDestroy)
        : QObject(&window)
        , window_(&window)
        , component_(component)
        , onDestroy_(&onDestroy)
    {
        // From here on, a walk over an enclosing window skips this one.
        ShownRoots().insert(window_);
        // If the owner deletes the component first, this clears the pointer, and the destructor
        // below won't remove it a second time.
        onDestroy = [this] { component_ = nullptr; };
    }
    ~ComponentKeeper() override
    {
        // A stale entry would make a new widget at the same address pass for a shown root.
        ShownRoots().erase(window_);
        if (component_ == nullptr)
            return;
        *onDestroy_ = nullptr;
        // The callback was cleared above because this keeper is already being destroyed and the
        // component must not call into it. Remove takes the component out of its owner, and reset
        // deletes it.
        if (components::Component* owner = component_->Owner())
            owner->Remove(component_).reset();
    }

private:
    const QWidget* window_;
    components::Component* component_; // owned by the component tree; null once it is gone
    std::function<void()>* onDestroy_; // the component's, valid while it lives
};

template <class Base>
components::Component* ShowRoot(
    QWidget& window, const std::string& className, components::Component& owner)
{
    auto root = std::make_unique<QtWidgetComponent<Base>>(window, className, true);
    AddNamedChildren(window, *root);
    QtWidgetComponent<Base>* raw = owner.Insert(std::move(root));
    // The window owns the keeper as its QObject child, so no delete is needed here.
    new ComponentKeeper(window, raw, raw->OnDestroy);
    return raw;
}

} // namespace

QString WindowName(std::string_view className)
{
    // Strips one leading T, so TFrmOptions gives FrmOptions; other names and an empty one come
    // back unchanged.
    if (!className.empty() && className[0] == 'T')
        className.remove_prefix(1);
    return QString::fromUtf8(className.data(), qsizetype(className.size()));
}

components::Component* ShowToComponentLayer(
    QWidget& window, const std::string& className, components::Component& owner)
{
    // The name has to be set before ShowRoot, whose component copies it on construction. A name
    // already given is kept.
    if (window.objectName().isEmpty())
        window.setObjectName(WindowName(className));
    // An editor frame is a frame: its controls are known by its class wherever it is hosted.
    if (window.inherits("TKivoW_AttributeFrame"))
        return ShowRoot<components::Frame>(window, className, owner);
    return ShowRoot<components::Component>(window, className, owner);
}

// Wraps one widget or action without its children, an owner or a keeper. The caller holds the
// component, whose texts read empty once the object is deleted.
std::unique_ptr<components::Component> WidgetComponent(QObject& object)
{
    return std::make_unique<QtWidgetComponent<components::Component>>(
        object, ClassNameOf(object), false);
}

QString ItemCaption(const QAction* item)
{
    if (item == nullptr)
        return {};
    QString text = item->text();
    // Removes each ampersand not followed by another: "&File" gives "File", and "Cut && Paste"
    // loses the second of the pair and gives "Cut & Paste".
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

QString LiteralCaption(const QObject& control, QString text)
{
    // Ampersands are doubled only where Qt would read them as mnemonic markers: "R&D" becomes
    // "R&&D" on a button but stays as it is on a label without a buddy.
    bool mnemonic = qobject_cast<const QAbstractButton*>(&control) != nullptr
        || qobject_cast<const QGroupBox*>(&control) != nullptr
        || qobject_cast<const QAction*>(&control) != nullptr
        || qobject_cast<const QMenu*>(&control) != nullptr;
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        mnemonic = label->buddy() != nullptr;
    else if (const auto* widget = qobject_cast<const QWidget*>(&control))
        mnemonic = mnemonic || TabOf(widget).first != nullptr;
    if (mnemonic)
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

QObject* FindNamedChild(const QObject& container, std::string_view name)
{
    const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size()));
    // Unnamed children have an empty name and would match an empty search.
    if (wanted.isEmpty())
        return nullptr;
    // The search covers all levels below the container; if several names differ only in case, the
    // first one in this list wins.
    const QList<QObject*> all = container.findChildren<QObject*>();
    for (QObject* child : all)
        if (child->objectName().compare(wanted, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

} // namespace uikit
