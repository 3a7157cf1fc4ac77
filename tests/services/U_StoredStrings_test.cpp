/*
 * Pins down the rules for stored strings and their two tables, one for texts in code and one for
 * component properties. Entries are added to a Tables fixture, whose owner supplies the current
 * revision and records notices, changes and watched components. The tests go from single entries
 * (status, format signature, key splitting, protection key) to table work such as lookup, deletion
 * and restoring. The last test binds entries to live components and follows a translation into
 * their properties and back.
 */
#include "U_StoredStrings.h"

#include <gtest/gtest.h>

#include "LocalisationFixtures.h"
#include "StrUtils.h"
#include "U_TranslatableProps.h"

using namespace fixtures;
using localisation::TableAction;

namespace {

// Adds an entry under the given key and returns it as the component kind. The cast is unchecked,
// so it relies on this table creating Tin_comp_string entries.
Tin_comp_string& Comp(Tin_comps_strings& t, std::string_view key)
{
    return static_cast<Tin_comp_string&>(t.direct_add(key));
}

TEST(StoredStrings, StatusRules)
{
    struct Case {
        const char* original;
        const char* locale;
        int revision, localeRev;
        bool obsolete, isProtected, withKey;
        TStored_string_status status;
    };
    // Obsolete outranks a missing key, as the row with both flags shows. A translation revision of
    // 0 means a new string even when both revisions are 0; otherwise a lower one (4 against 5)
    // needs an update and a higher one (7 against 5) needs a check. An empty translation counts as
    // usable, but not when the original has format specifiers, since the signatures then differ.
    const Case cases[] = {
        { "Open", "Ouvrir", 3, 3, false, false, false, STS_UP_TO_DATE },
        { "Open", "Ouvrir", 3, 3, true, false, false, STS_OBSOLETE },
        { "Open", "Ouvrir", 3, 0, false, false, false, STS_NEW_STRING },
        { "Open", "", 0, 0, false, false, false, STS_NEW_STRING },
        { "Open", "Ouvrir", 5, 4, false, false, false, STS_NEED_UPDATE },
        { "Open", "Ouvrir", 5, 7, false, false, false, STS_CHECK_UPDATE },
        { "Open", "Ouvrir", 3, 3, false, true, false, STS_NEED_KEY },
        { "Open", "Ouvrir", 3, 3, false, true, true, STS_UP_TO_DATE },
        { "Open", "", 3, 3, false, false, false, STS_UP_TO_DATE }, // an empty translation is used
        { "%d photos", "%d photos", 1, 1, false, false, false, STS_UP_TO_DATE },
        { "%d of %s", "%s sur %d", 1, 1, false, false, false, STS_INVALID },
        { "%d of %s", "", 1, 1, false, false, false, STS_INVALID },
        { "%d%%", "%5d pour cent", 1, 1, false, false, false, STS_UP_TO_DATE },
        { "Open", "Ouvrir", 3, 3, true, true, false, STS_OBSOLETE },
        { "Open", "Ouvrir", -1, 3, false, false, false, STS_CHECK_UPDATE },
    };
    for (const Case& c : cases) {
        Tables t;
        Tin_code_string& e = Code(t.inCode, c.original);
        e.set_locale(c.locale);
        e.revision = c.revision;
        e.set_locale_rev(c.localeRev);
        e.obsolete = c.obsolete;
        e.set_ValidationRequired(c.isProtected);
        // The key is built last because it depends on the translation and its revision, which must
        // be set by then.
        if (c.withKey)
            e.set_key(e.BuildKey());
        EXPECT_EQ(e.status(), c.status)
            << c.original << " / " << c.locale << " " << c.revision << "/" << c.localeRev;
        // Without force, success coincides with the up-to-date status; with force, the call
        // succeeds whatever the status.
        EXPECT_EQ(e.update_locale(false), c.status == STS_UP_TO_DATE);
        EXPECT_EQ(e.OkToApply(), c.status == STS_UP_TO_DATE);
        EXPECT_TRUE(e.update_locale(true));
    }
}

TEST(StoredStrings, FormatSignatures)
{
    struct Case {
        const char* text;
        const char* signature;
    };
    // A signature is the upper-case conversion letters in order, with width and precision dropped:
    // "%0.3n%" gives "N", and its lone final percent sign adds nothing. A double percent is
    // literal text, so "%%%x" is a percent sign followed by one specifier and gives "X". Any other
    // character after the percent sign, such as a space, "*" or ":", ends the specifier without a
    // letter.
    const Case cases[] = {
        { "", "" },
        { "no specifiers", "" },
        { "%d of %s", "DS" },
        { "%s of %d", "SD" },
        { "%d%%", "D" },
        { "%5d percent", "D" },
        { "%-5s", "" }, // "-" ends the specifier
        { "%.2f", "F" },
        { "%*d", "" },
        { "100% done", "" },
        { "%% x", "" },
        { "%%%x", "X" },
        { "%1:s", "" },
        { "%é", "" },
        { "%0.3n%", "N" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(localisation::FormatSignature(c.text), c.signature) << c.text;
    // 300 specifiers must be cut to a signature of 255 letters.
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "%d";
    EXPECT_EQ(localisation::FormatSignature(many), std::string(255, 'D'));
}

TEST(StoredStrings, ComponentKeySplit)
{
    struct Case {
        const char* key;
        const char* name;
        const char* prop;
        int index;
        const char* back; // the key read back
    };
    // The last piece becomes the index only if it consists of digits, so "-1" and "x1" remain
    // property names. "Form1.cb_mode.Items.2" splits into name "Form1.cb_mode", property "Items"
    // and index 2. Without a dot the whole key is the name, and it reads back with a dot added. An
    // entry without a component name reads back as an empty key.
    const Case cases[] = {
        { "Form1.lb_x.Caption", "Form1.lb_x", "Caption", -1, "Form1.lb_x.Caption" },
        { "Form1.cb_mode.Items.2", "Form1.cb_mode", "Items", 2, "Form1.cb_mode.Items.2" },
        { "FrmMain", "FrmMain", "", -1, "FrmMain." },
        { "FrmMain.Caption", "FrmMain", "Caption", -1, "FrmMain.Caption" },
        { "KivoWA_Album.@.3", "KivoWA_Album", "@", 3, "KivoWA_Album.@.3" },
        { "a.b.-1", "a.b", "-1", -1, "a.b.-1" },
        { "a.b.x1", "a.b", "x1", -1, "a.b.x1" },
        { "Items.4", "", "Items", 4, "" },
        { ".Caption", "", "Caption", -1, "" },
    };
    for (const Case& c : cases) {
        Tables t;
        Tin_comp_string& e = Comp(t.inComps, c.key);
        EXPECT_EQ(e.name(), c.name) << c.key;
        EXPECT_EQ(e.prop_name(), c.prop) << c.key;
        EXPECT_EQ(e.prop_index(), c.index) << c.key;
        EXPECT_EQ(e.StringForSorting(), c.back) << c.key;
        // Lookup uses the key as read back, so "FrmMain" is found as "FrmMain.". Entries with an
        // empty key are left out, as there is nothing to look up.
        if (*c.back != '\0') {
            EXPECT_EQ(t.inComps.Find(c.back), &e) << c.key;
        }
    }
    // Renaming re-indexes: the old key no longer finds the entry.
    Tables t;
    Tin_comp_string& e = Comp(t.inComps, "F.lb.Caption");
    e.set_prop_name("Hint");
    EXPECT_EQ(t.inComps.Find("F.lb.Caption"), nullptr);
    EXPECT_EQ(t.inComps.Find("F.lb.Hint"), &e);
    e.set_prop_index(0);
    EXPECT_EQ(t.inComps.Find("F.lb.Hint.0"), &e);
    // The text is not part of a component entry's key, so changing it must leave the entry where
    // it was. For in-code entries the text is the key.
    e.set_original("text");
    EXPECT_EQ(t.inComps.Find("F.lb.Hint.0"), &e);
    EXPECT_EQ(t.inComps.Items(0).prop_index(), 0);
}

// Entries with equal keys coexist and the newest one hides the others. Deleting or renaming an
// entry must unhook that entry alone, or an older one of the same key would be lost to lookup.
TEST(StoredStrings, DuplicateKeysFindTheNewestAndDeleteOnlyTheirOwnLink)
{
    Tables t;
    Tin_code_string& first = Code(t.inCode, "Save");
    Tin_code_string& second = Code(t.inCode, "Save");
    EXPECT_EQ(t.inCode.Find("Save"), &second);
    int index = -1;
    EXPECT_TRUE(t.inCode.Find("Save", index));
    EXPECT_EQ(index, 1);
    t.inCode.Delete(1);
    EXPECT_EQ(t.inCode.Find("Save"), &first);
    // The table now holds the first entry at 0 and a new one at 1. Deleting position 0 moves the
    // new one down, so its Index must become 0. The references taken above no longer name entries
    // of the table, hence the comparison with Items(0).
    Code(t.inCode, "Save");
    t.inCode.Delete(0);
    EXPECT_EQ(t.inCode.Find("Save"), &t.inCode.Items(0));
    EXPECT_EQ(t.inCode.Items(0).Index(), 0);
    EXPECT_EQ(t.inCode.Find("save"), nullptr); // case counts
    EXPECT_EQ(t.inCode.Find(""), nullptr);

    // Changing the text of one of them leaves the other findable.
    Tables u;
    Tin_code_string& a = Code(u.inCode, "Same");
    Tin_code_string& b = Code(u.inCode, "Same");
    b.set_original("Other");
    EXPECT_EQ(u.inCode.Find("Same"), &a);
    EXPECT_EQ(u.inCode.Find("Other"), &b);
    bool found = true;
    EXPECT_EQ(&u.inCode.Find_or_add("Other", found), &b);
    EXPECT_TRUE(found);
    TStored_string& added = u.inCode.Find_or_add("New", found);
    EXPECT_FALSE(found);
    EXPECT_EQ(added.Index(), 2);
    EXPECT_EQ(u.inCode.Find_original("Same"), &a);
}

TEST(StoredStrings, KeyHashRotatesAndMixesUtf16Units)
{
    // The rule written out over UTF-16 code units, as the oracle.
    auto oracle = [](std::string_view utf8) {
        // For "AB" the hash is 0x41 after the first unit; rotated left by two it is 0x104, and
        // mixing in 0x42 gives 0x146. The two bits pushed out at the top return at the bottom.
        std::uint32_t h = 0;
        for (char16_t u : platform::Utf8ToUtf16(utf8))
            h = ((h << 2) | (h >> 30)) ^ u;
        return h;
    };
    TStored_StringHash hash;
    // The emoji takes two UTF-16 units, and "\xff" is invalid UTF-8, so the hash must treat both
    // just as the converter does.
    for (const char* key : { "", "A", "Do you want to save your project", "Français 😀 ✓",
             "FrmMain.cb_editmode.Strings.1", "a\xffz" })
        EXPECT_EQ(hash.KeyHash(key), oracle(key)) << key;
    Tables t;
    for (int i = 0; i < 2000; ++i)
        Code(t.inCode, "text " + std::to_string(i));
    for (int i = 0; i < 2000; i += 97)
        EXPECT_EQ(t.inCode.Find("text " + std::to_string(i)), &t.inCode.Items(std::size_t(i)));
}

TEST(StoredStrings, ProtectionKeys)
{
    Tables t;
    Tin_code_string& e = Code(t.inCode, "Buy now");
    e.set_locale("Acheter");
    e.set_locale_rev(3);
    // A key is compared only when protection is on, so even text that is not hexadecimal passes
    // here.
    e.set_key("not hex");
    EXPECT_TRUE(e.KeyValid()); // unprotected: any key
    e.set_ValidationRequired(true);
    EXPECT_FALSE(e.KeyValid());
    const std::string key = e.BuildKey();
    ASSERT_EQ(key.size(), 8u);
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    e.set_key(key);
    EXPECT_TRUE(e.KeyValid());
    e.set_key(platform::LowerCase(key));
    EXPECT_TRUE(e.KeyValid());
    e.set_key("");
    EXPECT_FALSE(e.KeyValid());
    // The good key is put back first, so the next failure can come only from the changed
    // translation. Below, the translation is put back in turn, leaving the revision as the only
    // difference.
    e.set_key(key);
    e.set_locale("Acheter!"); // another translation
    EXPECT_FALSE(e.KeyValid());
    e.set_locale("Acheter");
    e.set_locale_rev(4); // another revision
    EXPECT_FALSE(e.KeyValid());
}

TEST(StoredStrings, TableOperationsTellTheOwner)
{
    Tables t;
    // A new entry takes the owner's current revision, so this has to be set before the first one
    // is added.
    t.owner.revision = 12;
    Tin_code_string& a = Code(t.inCode, "A");
    EXPECT_EQ(a.revision, 12);
    Code(t.inCode, "B").obsolete = true;
    Code(t.inCode, "C").obsolete = true;
    Code(t.inCode, "D");
    // Drops whatever the additions recorded, so that the list compared below holds the deletions
    // alone.
    t.owner.notices.clear();
    EXPECT_EQ(t.inCode.remove_obsolete(), 2);
    EXPECT_EQ(t.owner.notices,
        (std::vector<std::pair<std::string, TableAction>> {
            { "B", TableAction::Deleting }, { "C", TableAction::Deleting } }));
    // B and C are gone, so D slides from position 3 to 1 and its stored index must follow.
    ASSERT_EQ(t.inCode.Count(), 2u);
    EXPECT_EQ(t.inCode.Items(1).original(), "D");
    EXPECT_EQ(t.inCode.Items(1).Index(), 1);
    EXPECT_EQ(t.inCode.Find("C"), nullptr);

    // Of the three assignments only the first counts as a change: the second repeats the same
    // value, and comment is a plain field that tells the owner nothing.
    const int before = t.owner.modified;
    a.set_locale("a");
    a.set_locale("a");
    a.comment = "note";
    EXPECT_EQ(t.owner.modified, before + 1);

    // The same text reports no change. A different text reports one and stamps the entry with the
    // owner's revision at that time, which marks older translations as outdated.
    EXPECT_FALSE(a.update_original("A"));
    t.owner.revision = 20;
    EXPECT_TRUE(a.update_original("A2"));
    EXPECT_EQ(a.revision, 20);

    t.inCode.Set_obsolete(true);
    EXPECT_TRUE(t.inCode.Items(1).obsolete);
}

TEST(StoredStrings, RestoreAndClearDropTranslations)
{
    Tables t;
    for (const char* text : { "Yes", "No", "%d photos" }) {
        Tin_code_string& e = Code(t.inCode, text);
        // "%s photos" has signature S while the original has D, so this translation stays unusable
        // although its revision matches.
        e.set_locale(text[0] == '%' ? "%s photos" : "fr");
        e.set_locale_rev(e.revision);
        e.set_key("00000000");
    }
    EXPECT_EQ(t.inCode.update_locale(false), 2); // the third has other format specifiers
    EXPECT_EQ(t.inCode.nb_valid_locales(), 2);
    // Restoring drops the translation and its revision but keeps the key; clear_localisation below
    // removes the key as well. With a translation revision of 0 each entry counts as new again, so
    // none may be applied.
    t.inCode.restore_original();
    for (std::size_t i = 0; i < t.inCode.Count(); ++i) {
        EXPECT_FALSE(t.inCode.Items(i).OkToApply());
        EXPECT_EQ(t.inCode.Items(i).locale(), "");
        EXPECT_EQ(t.inCode.Items(i).locale_rev(), 0);
        EXPECT_EQ(t.inCode.Items(i).key(), "00000000");
    }
    t.inCode.clear_localisation();
    EXPECT_EQ(t.inCode.Items(0).key(), "");
}

TEST(StoredStrings, AssignCopiesOnlyToInCodeEntries)
{
    Tables t;
    Tin_code_string& src = Code(t.inCode, "Src");
    src.set_tag("Ts");
    src.comment = "c";
    src.revision = 4;
    src.set_locale("l");
    src.set_locale_rev(4);
    src.obsolete = true;
    src.set_ValidationRequired(true);
    src.set_key("K");
    Tin_code_string& dst = Code(t.inCode, "Dst");
    // Copying also changes the target's text, so it must be indexed again under "Src", where it
    // then hides the source. A component entry as target stays untouched, as the end of the test
    // shows.
    src.AssignTo(dst);
    EXPECT_EQ(dst.original(), "Src");
    EXPECT_EQ(dst.tag(), "Ts");
    EXPECT_EQ(dst.comment, "c");
    EXPECT_EQ(dst.revision, 4);
    EXPECT_EQ(dst.locale(), "l");
    EXPECT_TRUE(dst.obsolete);
    EXPECT_TRUE(dst.ValidationRequired());
    EXPECT_EQ(dst.key(), "K");
    EXPECT_EQ(t.inCode.Find("Src"), &dst); // the newest entry of that text
    Tin_comp_string& comp = Comp(t.inComps, "F.x.Caption");
    src.AssignTo(comp);
    EXPECT_EQ(comp.original(), "");
}

TEST(StoredStrings, ApplyTextWritesIntoTheBoundProperty)
{
    Tables t;
    components::Application app;
    auto* form = app.Add<Form>("FrmMain");
    auto* label = form->Add<Label>("lb_x");
    auto* memo = form->Add<Memo>("me");
    memo->lines.SetText("a\nb");
    auto* combo = form->Add<components::ComboBox>("cb_mode");
    combo->items.SetText("Picture list\nTimeline");
    auto* list = form->Add<ListView>("vst");
    list->columns.Add(std::make_unique<Column>("Name", 100));
    auto* texts = form->Add<TextSource>("ts");

    Tin_comp_string& caption = Comp(t.inComps, "FrmMain.lb_x.Caption");
    EXPECT_FALSE(caption.apply_text("x")); // not bound
    // Binding also reports the component to the owner, which is how it learns which components to
    // watch. The entry does not find the component from its key: without this call apply_text
    // fails.
    caption.set_source(label);
    EXPECT_EQ(t.owner.watched, std::vector<components::Component*> { label });
    EXPECT_TRUE(caption.apply_text("Bonjour"));
    EXPECT_EQ(label->caption, "Bonjour");

    Tin_comp_string& missing = Comp(t.inComps, "FrmMain.lb_x.Shadow");
    // The component is bound but has no property of this name, so applying fails.
    missing.set_source(label);
    EXPECT_FALSE(missing.apply_text("x"));

    Tin_comp_string& line = Comp(t.inComps, "FrmMain.me.Lines.1");
    line.set_source(memo);
    EXPECT_TRUE(line.apply_text("B"));
    EXPECT_EQ(memo->lines.Text(), "a\nB");
    // With an index, one existing line is replaced, and an index past the end is refused. With -1
    // the whole list is replaced, so its length may change.
    line.set_prop_index(5);
    EXPECT_FALSE(line.apply_text("x"));
    line.set_prop_index(-1);
    EXPECT_TRUE(line.apply_text("x\ny\nz"));
    EXPECT_EQ(memo->lines.Count(), 3u);

    // A drop-down list follows its selected line; another combo box follows its text.
    Tin_comp_string& item = Comp(t.inComps, "FrmMain.cb_mode.Items.0");
    item.set_source(combo);
    combo->style = components::ComboBox::csDropDownList;
    combo->itemIndex = 0;
    EXPECT_TRUE(item.apply_text("Liste"));
    EXPECT_EQ(combo->text, "Liste");
    EXPECT_EQ(combo->itemIndex, 0);
    combo->itemIndex = 1;
    combo->text = "";
    EXPECT_TRUE(item.apply_text("Liste 2"));
    EXPECT_EQ(combo->text, "");
    EXPECT_EQ(combo->items[0], "Liste 2");
    combo->style = components::ComboBox::csDropDown;
    combo->text = "Liste 2";
    EXPECT_TRUE(item.apply_text("Liste 3"));
    EXPECT_EQ(combo->text, "Liste 3");
    EXPECT_EQ(combo->itemIndex, 0);

    // A font: every piece of the text; one property by "Name=Value", by the English text's
    // name, or by position.
    Tin_comp_string& font = Comp(t.inComps, "FrmMain.Font");
    font.set_source(form);
    // The unknown last piece does not make the call fail here, unlike for a collection item
    // further down. A size of 10 points at 96 dots per inch is 13.3 pixels, stored as the negative
    // height -13.
    EXPECT_TRUE(font.apply_text("Name=Arial|Size=10|Style=fsItalic|Shadow=1"));
    EXPECT_EQ(form->font.name, "Arial");
    EXPECT_EQ(form->font.height, -13);
    EXPECT_EQ(form->font.style, components::Font::fsItalic);
    EXPECT_EQ(font.BuildClassProp(&form->font),
        "Charset=1|Color=-16777208|Height=-13|Name=Arial|Orientation=0|Pitch=fpDefault|Size=10|"
        "Style=fsItalic");
    // Positions follow the alphabetical list above, counted from 0: Charset, Color, Height, Name.
    // Index 3 is therefore the font name.
    font.set_prop_index(3);
    EXPECT_EQ(font.BuildClassProp(&form->font), "Arial");
    EXPECT_TRUE(font.apply_text("Verdana"));
    EXPECT_EQ(form->font.name, "Verdana");
    EXPECT_FALSE(font.apply_text("Shadow=1"));
    // The English text names the property, and that outranks the position: index 0 would be
    // Charset, yet the value goes to Name.
    font.set_original("Name=Tahoma");
    font.set_prop_index(0);
    EXPECT_TRUE(font.apply_text("Courier"));
    EXPECT_EQ(form->font.name, "Courier");
    font.set_original("");
    // The list has eight properties, 0 to 7, so 8 is the first position out of range. The English
    // text was emptied so that the position decides.
    font.set_prop_index(8);
    EXPECT_FALSE(font.apply_text("x"));
    EXPECT_EQ(font.BuildClassProp(&form->font), "");

    Tin_comp_string& column = Comp(t.inComps, "FrmMain.vst.Columns.0");
    column.set_source(list);
    EXPECT_TRUE(column.apply_text("Width=90|Caption=Nom"));
    auto& col = static_cast<Column&>(list->columns.Item(0));
    EXPECT_EQ(col.caption, "Nom");
    EXPECT_EQ(col.width, 90);
    EXPECT_FALSE(column.apply_text("Caption=x|Shadow=1")); // the last piece decides
    // The list has one column, so index 1 selects nothing.
    column.set_prop_index(1);
    EXPECT_FALSE(column.apply_text("Caption=x"));

    Tin_comp_string& own = Comp(t.inComps, "FrmMain.ts.@.1");
    // With "@" as the property, the index picks one of the texts that the component itself offers.
    own.set_source(texts);
    EXPECT_TRUE(own.apply_text("Deux"));
    EXPECT_EQ(texts->texts[1], "Deux");
    own.set_prop_index(2);
    EXPECT_FALSE(own.apply_text("Trois"));

    // update_locale writes the translation only when it may be used.
    caption.set_original("Hello");
    caption.set_locale("Salut");
    caption.revision = 2;
    caption.set_locale_rev(1);
    // The translation is at revision 1 and the original at 2, so it is not used. The call returns
    // false but still writes the original, replacing the earlier "Bonjour".
    EXPECT_FALSE(caption.update_locale(false));
    EXPECT_EQ(label->caption, "Hello");
    caption.set_locale_rev(2);
    EXPECT_TRUE(caption.update_locale(false));
    EXPECT_EQ(label->caption, "Salut");
    t.inComps.restore_original();
    EXPECT_EQ(label->caption, "Hello");

    // Component names ignore letter case but must match in full; "FrmMain.lb" is only a prefix.
    EXPECT_TRUE(t.inComps.find_component("frmmain.LB_X"));
    EXPECT_FALSE(t.inComps.find_component("FrmMain.lb"));
    // Two entries are bound to the label, the caption and the one with the missing property, and
    // both lose their reference. After that there is no component to write to, so restoring
    // reports failure.
    EXPECT_EQ(t.inComps.Remove_component_ref(label), 2);
    EXPECT_EQ(caption.source(), nullptr);
    EXPECT_FALSE(caption.restore_original());
}

} // namespace
