/*
 * Checks how components are named by path, how their properties are read and written as text, and
 * how saved-property rows select components and fetch their original values. The tests build small
 * component trees or a Sample object from the fixtures, then compare texts, keys and counts. A row
 * names a property and its kind; Accept decides whether it applies to a component, and the getters
 * then turn the property into a key, a text, a list or a collection. The last test covers the
 * ownership and removal notices of the component tree itself.
 */
#include "U_TranslatableProps.h"

#include <gtest/gtest.h>

#include "LocalisationFixtures.h"

using namespace fixtures;

namespace {

// The properties stand in alphabetical order, and an empty Style still keeps its "Style=" part.
constexpr const char* kDefaultFontText = "Charset=1|Color=-16777208|Height=-11|Name=Tahoma|"
                                         "Orientation=0|Pitch=fpDefault|Size=8|Style=";

TEST(ComponentPath, NamesByOwnersAndRunTimeFramesByClass)
{
    // Add leaves the new component with its owner, so the raw pointers below are valid only while
    // app lives.
    components::Application app;
    auto* main = app.Add<Form>("FrmMain");
    auto* open = main->Add<Label>("xi_open");
    // A frame placed on a form in the form's own definition.
    auto* placed = main->Add<components::Frame>("fr_Nav", "TKivoWA_Nav");
    auto* navLabel = placed->Add<Label>("lb_nav");
    // A frame created at run time inside a host window.
    auto* host = app.Add<Form>("WinControlForm_8");
    // The instance name equals the class name without its leading T, unlike fr_Nav above, whose
    // path keeps the instance name.
    auto* hosted = host->Add<components::Frame>(
        "KivoWAO_WindowsEditorOption", "TKivoWAO_WindowsEditorOption");
    auto* option = hosted->Add<Label>("cb_option");
    // A frame owned by the application itself, whatever its instance name.
    auto* album = app.Add<components::Frame>("KivoWA_Album1", "TKivoWA_Album");
    auto* title = album->Add<Label>("lb_title");
    // Unnamed owners leave no empty part.
    auto* panel = main->Add<Component>("", "TPanel");
    auto* inPanel = panel->Add<Label>("lb_in_panel");

    struct Case {
        const Component* component;
        const char* path;
    };
    // The hosted frame itself is still named through its window, but what it owns starts at the
    // frame's class name. The album's label likewise gets "KivoWA_Album" from the class and not
    // "KivoWA_Album1" from the instance, so its key doesn't change with the instance number.
    const Case cases[] = {
        { nullptr, "" },
        { main, "FrmMain" },
        { open, "FrmMain.xi_open" },
        { navLabel, "FrmMain.fr_Nav.lb_nav" },
        { hosted, "WinControlForm_8.KivoWAO_WindowsEditorOption" },
        { option, "KivoWAO_WindowsEditorOption.cb_option" },
        { title, "KivoWA_Album.lb_title" },
        { inPanel, "FrmMain.lb_in_panel" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComponentPath(c.component), c.path) << c.path;
}

TEST(PropertyText, ReadsEveryKind)
{
    Sample s;
    // One above the minimum, which is the -9223372036854775807 expected below.
    s.i64 = INT64_MIN + 1;
    // This is the code point of the euro sign, so the character must come back as encoded text and
    // not as a number.
    s.letter = 0x20AC;
    s.mode = Sample::mdThird;
    s.ratio = 1.25;
    s.style = 1 | 2;
    // Mixed line breaks and a final one go in; reading gives "a\nb", with single breaks and none
    // at the end.
    s.items.SetText("a\r\nb\n");
    struct Case {
        const char* name;
        const char* text;
    };
    // An event reads as its type name. Empty text is ambiguous: a record, a non-list object and a
    // missing property all give it, so it can't serve as a test for existence.
    const Case cases[] = {
        { "Int", "5" },
        { "Big", "-9223372036854775807" },
        { "Letter", "€" },
        { "Mode", "mdThird" },
        { "Ratio", "1.25" },
        { "Style", "fsBold,fsItalic" },
        { "OnClick", "TNotifyEvent" },
        { "Bounds", "" },
        { "Items", "a\nb" },
        { "Font", "" }, // an object that is not a list reads as empty
        { "Name", "sample" },
        { "missing", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPropText(&s, c.name), c.text) << c.name;
    EXPECT_EQ(GetPropText(nullptr, "Int"), "");
}

TEST(PropertyText, WritesEveryKindAndReportsRefusals)
{
    struct Case {
        const char* name;
        const char* text;
        bool result;
        const char* after; // the property read back
    };
    // The result and the stored value must be read together. Bad or out-of-range integers and bad
    // floats report true but change nothing, while unknown enumeration names report false. One
    // unknown set member refuses the whole text, so "fsBold,fsShadow" doesn't even set fsBold.
    // Names match in any case, a comma works as decimal separator, and sets read back in
    // declaration order whatever order was written.
    const Case cases[] = {
        { "Int", "-12", true, "-12" },
        { "Int", "abc", true, "5" }, // not an integer: the value stays, reported true
        { "Int", "99999999999", true, "5" },
        { "Big", "9223372036854775807", true, "9223372036854775807" },
        { "Letter", "Zebra", true, "Z" },
        { "Letter", "", false, "x" },
        { "Mode", "mdsecond", true, "mdSecond" },
        { "Mode", "mdFourth", false, "mdFirst" },
        { "Ratio", "2,5", true, "2.5" },
        { "Ratio", "x", true, "0.5" },
        { "Style", "fsBold,fsItalic", true, "fsBold,fsItalic" },
        { "Style", "[fsUnderline, fsBold]", true, "fsBold,fsUnderline" },
        { "Style", "", true, "" },
        { "Style", "fsBold,fsShadow", false, "" },
        { "Items", "one\ntwo", true, "one\ntwo" },
        { "Font", "Name=Arial", false, "" },
        { "OnClick", "x", false, "TNotifyEvent" },
        { "Bounds", "x", false, "" },
        { "ReadOnlyText", "x", false, "fixed" },
    };
    for (const Case& c : cases) {
        // A new Sample for each row means that a refused write shows the default value in the last
        // column.
        Sample s;
        const components::PropInfo* prop = s.FindProperty(c.name);
        ASSERT_NE(prop, nullptr) << c.name;
        EXPECT_EQ(PropValueFromText(s, *prop, c.text), c.result) << c.name << " " << c.text;
        EXPECT_EQ(GetPropText(&s, c.name), c.after) << c.name << " " << c.text;
    }
    // SetPropText tells only whether the property exists.
    Sample s;
    // The enumeration refuses this text, yet the result is true because the property was found.
    EXPECT_TRUE(SetPropText(&s, "Mode", "nonsense"));
    EXPECT_FALSE(SetPropText(&s, "Nonsense", "x"));
    EXPECT_FALSE(SetPropText(nullptr, "Mode", "x"));
}

TEST(PropertyText, DottedPaths)
{
    Sample s;
    // Both parts of a path match in any case. The first must be an object: Int exists but has no
    // properties to step into.
    EXPECT_TRUE(IsPublishedPropPath(&s, "Font.Name"));
    EXPECT_TRUE(IsPublishedPropPath(&s, "font.pitch"));
    EXPECT_FALSE(IsPublishedPropPath(&s, "Font.Shadow"));
    EXPECT_FALSE(IsPublishedPropPath(&s, "Int.Name"));
    EXPECT_EQ(GetPropPathText(&s, "Font.Name"), "Tahoma");
    EXPECT_TRUE(SetPropPathText(&s, "Font.Name", "Arial"));
    EXPECT_EQ(s.font.name, "Arial");
    // A string list can be reached through its Text, which replaces all its lines at once.
    EXPECT_TRUE(SetPropPathText(&s, "Items.TEXT", "p\nq"));
    EXPECT_EQ(GetPropPathText(&s, "Items.text"), "p\nq");
    EXPECT_FALSE(SetPropPathText(&s, "Nothing.Name", "x"));
    EXPECT_FALSE(SetPropPathText(&s, "Font.Shadow", "x"));
}

TEST(Font, TextListsEveryPropertyAndSizeFollowsHeight)
{
    Form form("FrmMain");
    Tsaved_props props;
    props.SetDefaultProps();
    // Font is the last of the ten default rows. The name is asserted first so that a change in
    // their order stops the test here.
    const Tsaved_prop& font = props.Items(9);
    ASSERT_EQ(font.name, "Font");
    EXPECT_EQ(font.Get_original_value(&form), kDefaultFontText);

    form.font.style = components::Font::fsBold | components::Font::fsStrikeOut;
    EXPECT_TRUE(SetPropPathText(&form, "Font.Size", "12"));
    // Setting Size rewrites Height: 12 * 96 / 72 = 16, stored as a negative number.
    EXPECT_EQ(form.font.height, -16);
    EXPECT_EQ(font.Get_original_value(&form),
        "Charset=1|Color=-16777208|Height=-16|Name=Tahoma|Orientation=0|Pitch=fpDefault|Size=12|"
        "Style=fsBold,fsStrikeOut");
    // Sub-properties named: only non-empty ones, in the list's order.
    Tsaved_prop sub;
    sub.name = "Font";
    sub.kind = PROP_CLASS;
    // The names form a sorted set that ignores case, so "name" and "Name" collapse into the first
    // one given. That spelling is also the one printed, giving "name=Tahoma" ahead of Size.
    sub.SubPropNames = { "Size", "name", "Name", "Style" };
    // With no style bits the Style text is empty, so it's left out here, although the full font
    // text would keep it.
    form.font.style = 0;
    EXPECT_EQ(sub.Get_original_value(&form), "name=Tahoma|Size=12");
}

TEST(SavedProps, DefaultRows)
{
    Tsaved_props props;
    // SetDefaultProps must replace what is there; if it appended, this row would raise the count
    // to 11.
    props.Add().name = "stale";
    props.SetDefaultProps();
    struct Row {
        const char* name;
        TPropKind kind;
        const char* check;
        int value;
    };
    // The last two columns are the gate: the named property must hold that value. Hints are taken
    // only where ShowHint is 1, and fonts only where ParentFont is 0.
    const Row rows[] = {
        { "Caption", PROP_TEXT, "", 0 },
        { "EmptyText", PROP_TEXT, "", 0 },
        { "Text", PROP_TEXT, "", 0 },
        { "HTMLText", PROP_STRINGS_ASSTRING, "", 0 },
        { "Hint", PROP_TEXT, "ShowHint", 1 },
        { "HTMLHint", PROP_TEXT, "ShowHint", 1 },
        { "Items", PROP_STRINGS, "", 0 },
        { "Strings", PROP_STRINGS, "", 0 },
        { "Lines", PROP_STRINGS, "", 0 },
        { "Font", PROP_FONT, "ParentFont", 0 },
    };
    ASSERT_EQ(props.Count(), std::size(rows));
    for (std::size_t i = 0; i < props.Count(); ++i) {
        const Tsaved_prop& p = props.Items(i);
        EXPECT_EQ(p.name, rows[i].name);
        EXPECT_EQ(p.kind, rows[i].kind);
        EXPECT_EQ(p.CheckName, rows[i].check);
        EXPECT_EQ(p.CheckValue, rows[i].value);
        // An empty list combined with components_excluded set rules out no component.
        EXPECT_TRUE(p.components.empty());
        EXPECT_TRUE(p.components_excluded);
    }
}

TEST(SavedProps, AcceptRules)
{
    components::Application app;
    auto* form = app.Add<Form>("frmPublish");
    auto* label = form->Add<Label>("lb_x");
    auto* hinted = form->Add<Label>("lb_hinted");
    hinted->showHint = true;
    auto* ownFont = form->Add<Label>("lb_font");
    ownFont->parentFont = false;
    auto* unnamed = form->Add<Label>("");
    auto* memo = form->Add<Memo>("me_notes");
    auto* list = form->Add<ListView>("vst_list");

    Tsaved_props props;
    props.SetDefaultProps();
    // An unknown name falls through to a new blank row, so a misspelt name here would not crash
    // but would test the wrong row.
    auto row = [&props](const char* name) -> Tsaved_prop& {
        for (std::size_t i = 0; i < props.Count(); ++i) {
            if (props.Items(i).name == name)
                return props.Items(i);
        }
        return props.Add();
    };
    EXPECT_TRUE(row("Caption").Accept(label));
    // Without a name the component has no key of its own to be saved under.
    EXPECT_FALSE(row("Caption").Accept(unnamed));
    EXPECT_FALSE(row("Caption").Accept(nullptr));
    EXPECT_FALSE(row("Caption").Accept(memo)); // no such property
    EXPECT_FALSE(row("Hint").Accept(label)); // ShowHint false
    EXPECT_TRUE(row("Hint").Accept(hinted));
    EXPECT_FALSE(row("Font").Accept(label)); // ParentFont true
    EXPECT_TRUE(row("Font").Accept(ownFont));
    EXPECT_TRUE(row("Font").Accept(form)); // no ParentFont property: the gate is passed
    EXPECT_TRUE(row("Lines").Accept(memo));
    EXPECT_FALSE(row("HTMLText").Accept(memo));

    // Excluded paths match in any case; the window's path excludes it, not its controls.
    props.excluded.insert("frmpublish");
    EXPECT_FALSE(row("Caption").Accept(form));
    EXPECT_TRUE(row("Caption").Accept(label));
    props.excluded.insert("FRMPUBLISH.LB_X");
    EXPECT_FALSE(row("Caption").Accept(label));
    // Cleared so that the next checks depend on the row's own list alone.
    props.excluded.clear();

    // A listed component is refused; with components_excluded false only listed ones count.
    Tsaved_prop& caption = row("Caption");
    // The listed path differs in case from the real "lb_x" and must still match. Flipping
    // components_excluded then swaps the two results: the label passes and the form is refused.
    caption.components.insert("frmPublish.LB_x");
    EXPECT_FALSE(caption.Accept(label));
    EXPECT_TRUE(caption.Accept(form));
    caption.components_excluded = false;
    EXPECT_TRUE(caption.Accept(label));
    EXPECT_FALSE(caption.Accept(form));

    // The property kind must be one the row admits.
    Tsaved_prop& wrongKind = props.Add();
    wrongKind.name = "Caption";
    wrongKind.kind = PROP_ORDINAL;
    EXPECT_FALSE(wrongKind.Accept(label));
    Tsaved_prop& tag = props.Add();
    tag.name = "Tag";
    tag.kind = PROP_ORDINAL;
    EXPECT_TRUE(tag.Accept(label));
    // A gate that is not ordinal refuses.
    tag.CheckName = "Caption";
    EXPECT_FALSE(tag.Accept(label));

    Tsaved_prop& columns = props.Add();
    columns.name = "Columns";
    columns.kind = PROP_COLLECTION;
    EXPECT_TRUE(columns.Accept(list));
    // Columns exists on the list, but a collection is not a font, so the changed kind alone
    // refuses it.
    columns.kind = PROP_FONT;
    EXPECT_FALSE(columns.Accept(list));
    Tsaved_prop& cls = props.Add();
    cls.name = "Font";
    cls.kind = PROP_CLASS;
    EXPECT_TRUE(cls.Accept(form));
    // One existing sub-property is enough: "Shadow" alone fails, and adding "Name" passes although
    // "Shadow" is still listed.
    cls.SubPropNames = { "Shadow" };
    EXPECT_FALSE(cls.Accept(form));
    cls.SubPropNames.insert("Name");
    EXPECT_TRUE(cls.Accept(form));
    Tsaved_prop& nothing = props.Add();
    nothing.name = "Nothing";
    nothing.kind = PROP_CLASS;
    EXPECT_FALSE(nothing.Accept(list));
}

TEST(SavedProps, KeysValuesListsAndCounts)
{
    components::Application app;
    auto* form = app.Add<Form>("FrmMain");
    auto* memo = form->Add<Memo>("me_notes");
    memo->lines.SetText("first\n\nthird");
    auto* list = form->Add<ListView>("vst_list");
    list->columns.Add(std::make_unique<Column>("Name", 120));
    list->columns.Add(std::make_unique<Column>("", 40));

    Tsaved_prop lines;
    lines.name = "Lines";
    lines.kind = PROP_STRINGS;
    // An index of -1 asks for the key of the whole property; zero or more would name one line, as
    // 2 does below.
    EXPECT_EQ(lines.Get_original_SearchName(memo, -1), "FrmMain.me_notes.Lines");
    EXPECT_EQ(lines.Get_original_SearchName(memo, 2), "FrmMain.me_notes.Lines.2");
    EXPECT_EQ(lines.Get_original_value(memo), "first\n\nthird");
    // The empty middle line counts too, so line numbers in keys match positions in the list.
    EXPECT_EQ(lines.Get_Original_count(memo), 3);
    // This is the component's own list and not a copy, so changes through the pointer would reach
    // the memo.
    EXPECT_EQ(lines.Get_original_list(memo), &memo->lines);

    Tsaved_prop font;
    font.name = "Font";
    font.kind = PROP_STRINGS;
    // A font isn't a list, so its text is split at the bars into eight entries. Index 3 is Name,
    // after Charset, Color and Height.
    components::StringList* cached = font.Get_original_list(form);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->Count(), 8u);
    EXPECT_EQ((*cached)[3], "Name=Tahoma");
    EXPECT_EQ(font.Get_Original_count(form), 8);
    // The row's kind decides, not the property: the same font gives no list once the kind is
    // PROP_FONT.
    font.kind = PROP_FONT;
    EXPECT_EQ(font.Get_original_list(form), nullptr);

    Tsaved_prop caption;
    caption.name = "Caption";
    // A property that isn't a list counts as one value when the component has it and as zero when
    // it doesn't.
    EXPECT_EQ(caption.Get_Original_count(form), 1);
    EXPECT_EQ(caption.Get_Original_count(memo), 0);
    EXPECT_EQ(caption.Get_original_value(memo), "");

    Tsaved_prop columns;
    columns.name = "Columns";
    columns.kind = PROP_COLLECTION;
    components::Collection* coll = columns.get_collection(list);
    ASSERT_EQ(coll, &list->columns);
    EXPECT_EQ(columns.Get_collection_Item_value(coll, 0), "Caption=Name|Width=120");
    // An empty caption is kept here, unlike the empty sub-properties left out of a font row.
    EXPECT_EQ(columns.Get_collection_Item_value(coll, 1), "Caption=|Width=40");
    // An index past the end, a negative one and a null collection all give empty text, so callers
    // need no range check of their own.
    EXPECT_EQ(columns.Get_collection_Item_value(coll, 2), "");
    EXPECT_EQ(columns.Get_collection_Item_value(coll, -1), "");
    EXPECT_EQ(columns.Get_collection_Item_value(nullptr, 0), "");
    columns.kind = PROP_TEXT;
    EXPECT_EQ(columns.get_collection(list), nullptr);
}

TEST(SavedProps, AssignCopiesTheRowButNotItsSubProperties)
{
    Tsaved_prop a;
    a.name = "Hint";
    a.kind = PROP_TEXT;
    // The set ignores case, so "A" duplicates "a" and only two names remain, sorted as a, B.
    a.components = { "B", "a", "A" };
    a.components_excluded = false;
    a.CheckName = "ShowHint";
    a.CheckValue = 1;
    a.SubPropNames = { "x" };
    Tsaved_prop b;
    a.AssignTo(b);
    EXPECT_EQ(b.name, "Hint");
    EXPECT_EQ(b.components, (components::SortedNames { "a", "B" }));
    EXPECT_FALSE(b.components_excluded);
    EXPECT_EQ(b.CheckName, "ShowHint");
    EXPECT_EQ(b.CheckValue, 1);
    // The sub-property names stay behind, so a class row copied this way has to be given them
    // again.
    EXPECT_TRUE(b.SubPropNames.empty());
}

TEST(Component, OwnershipAndDestructionNotices)
{
    // Records names in the order in which removals are announced. The component must still have
    // its name at that moment.
    struct Watcher : Component {
        Watcher()
            : Component("watcher")
        {
        }
        std::vector<std::string> removed;
        void Notification(Component* c, components::Operation op) override
        {
            if (op == components::Operation::opRemove)
                removed.push_back(c->Name());
        }
    };
    // Declared outside the block so that it outlives the tree and is there to hear the
    // destruction.
    Watcher watcher;
    {
        components::Application app;
        auto* form = app.Add<Form>("FrmMain");
        auto* a = form->Add<Label>("a");
        form->Add<Label>("b");
        a->FreeNotification(&watcher);
        // Registering twice must still bring a single notice, so "a" appears once in the result.
        a->FreeNotification(&watcher);
        form->FreeNotification(&watcher);
        EXPECT_EQ(form->ComponentCount(), 2u);
        EXPECT_EQ(form->Components(1)->Name(), "b");
        EXPECT_EQ(a->Owner(), form);
    }
    // The form is announced before the label it owns. Label "b" was not watched and is absent.
    EXPECT_EQ(watcher.removed, (std::vector<std::string> { "FrmMain", "a" }));

    // A watcher that goes first leaves nothing behind in the watched component.
    auto watched = std::make_unique<Label>("w");
    {
        // The watcher is destroyed at the end of this block and must remove itself from the label;
        // otherwise the reset below would call into a dead object.
        Watcher shortLived;
        watched->FreeNotification(&shortLived);
    }
    watched.reset(); // must not tell the destroyed watcher
}

} // namespace
