/*
 * Checks how the translation tables are written to and read from INI files, from the coding of a
 * single value up to whole catalogues. Texts are stored as quoted literals with control characters
 * as numbers, while names use a plain form that is coded only when it has to be. The table tests
 * fill a catalogue, save it or load hand-written sections, and compare the entries; one set of
 * sections may be read as translations for known texts or as the originals themselves. The last
 * test covers the dates.
 */
#include "U_LocaleFileFormat.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "IniFile.h"
#include "LocalisationFixtures.h"
#include "StrUtils.h"
#include "U_StoredStrings.h"

using namespace fixtures;
using platform::IniFile;

namespace {

TEST(QuotedLiteral, EncodingTable)
{
    struct Case {
        const char* text;
        const char* literal;
    };
    // Ordinary characters stand in quotes, a quote is doubled, and a control character is written
    // as "#" and its number outside the quotes. The literal begins and ends with a quote even next
    // to a number: "\tX" opens with an empty pair, and "Done\r\n" closes with a single quote. In
    // "a\r'" the four quotes at the end are an opening one, the doubled quote and a closing one.
    const Case cases[] = {
        { "", "''" },
        { "Hello", "'Hello'" },
        { "It's", "'It''s'" },
        { "Line one\r\nLine two", "'Line one'#13#10'Line two'" },
        { "Done\r\n", "'Done'#13#10'" },
        { "\tX", "''#9'X'" },
        { "a\r'", "'a'#13''''" },
        { "'", "''''" },
        { "#1 + 2", "'#1 + 2'" },
        { "Été ✓", "'Été ✓'" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToLiteral(std::string_view(c.text)), c.literal) << c.text;
        EXPECT_EQ(LiteralToText(std::string_view(c.literal)), c.text) << c.literal;
    }
    // The length is given because the text contains a zero character, which would end a plain C
    // string after "a".
    EXPECT_EQ(TextToLiteral(std::string_view("a\0b", 3)), "'a'#0'b'");
}

TEST(QuotedLiteral, DecodingTable)
{
    struct Case {
        const char* value;
        std::u16string text;
    };
    // Reading is lenient: what cannot be continued ends the value, and the part read so far is
    // kept. "#65601" gives 65601 - 65536 = 65, the letter A. "#123456" takes 12345, which is
    // hexadecimal 3039, and stops at the "6". Two numbers may form a surrogate pair, as in the
    // last case.
    const Case cases[] = {
        { "#65#$42", u"AB" },
        { "''", u"" },
        { "", u"" },
        { "abc", u"abc" }, // no literal: the value itself
        { "Hello world", u"Hello world" },
        { "+", u"+" },
        { "'a' + 'b'", u"ab" },
        { "  'x'  ", u"x" },
        { "'a'#$4a#$4A", u"aJJ" },
        { "#$1F600", u"\u1F60" }, // at most 4 hexadecimal digits; the "0" ends the value
        { "#65601", u"A" }, // modulo 65536
        { "#123456", u"\u3039" }, // at most 5 decimal digits
        { "#$", std::u16string(1, u'\0') },
        { "'abc", u"abc" }, // no closing quote
        { "'a'x'b'", u"a" }, // an ordinary character outside the quotes ends the value
        { "'a\x01z'", u"a" }, // a raw control character ends it too
        { "'a#b'", u"a#b" },
        { "'''", u"'" },
        { "'' + 'x'", u"x" },
        { "#$D83D#$DE00", u"\U0001F600" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiteralToText(platform::Utf8ToUtf16(c.value)), c.text) << c.value;
}

TEST(QuotedLiteral, RoundTripsRandomUtf16Texts)
{
    // A fixed seed makes a failing text come up again on the next run.
    std::mt19937 rng(20261217);
    // These are the characters with a meaning in the literal, the borders of the control range and
    // unpaired surrogates. The digits matter after a control character: a carriage return followed
    // by "9" must become #13'9', since #139 would be another character.
    const char16_t specials[]
        = { u'\'', u'#', u'$', u'+', u' ', u'0', u'9', u'a', u'F', u'\r', u'\n', u'\t', u'\0', 0x1F,
              0x20, 0x7F, 0xE9, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFF, 0xFEFF };
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        const int length = std::uniform_int_distribution<int>(0, 40)(rng);
        for (int i = 0; i < length; ++i) {
            if (rng() % 2)
                text.push_back(specials[rng() % std::size(specials)]);
            else
                text.push_back(static_cast<char16_t>(rng() % 0x10000));
        }
        const std::u16string literal = TextToLiteral(text);
        ASSERT_EQ(LiteralToText(literal), text) << platform::Utf16ToUtf8(literal);
        // With no raw control character in it, a literal stays on one line of the INI file.
        for (char16_t c : literal)
            ASSERT_GE(c, 0x20) << platform::Utf16ToUtf8(literal);
        ASSERT_EQ(literal.front(), u'\'');
        ASSERT_EQ(literal.back(), u'\'');
        // The UTF-8 form agrees wherever the text is valid Unicode.
        const std::string utf8 = platform::Utf16ToUtf8(text);
        // An unpaired surrogate turns into U+FFFD in UTF-8 and does not come back, so such texts
        // are left out of this comparison.
        if (platform::Utf8ToUtf16(utf8) == text) {
            ASSERT_EQ(LiteralToText(TextToLiteral(utf8)), utf8);
        }
    }
}

TEST(PlainValues, OrdinaryValuesStayAndOthersRoundTripOnOneLine)
{
    for (const char* same : { "FrmMain.lb_x.Caption", "Zarn_", "a#b", "#1 fan", "'quoted'", "it's",
             "", "Software\\Corvantis\\Albarix", "1A2B3C4D" })
        EXPECT_EQ(localisation::EncodePlainValue(same), same) << same;
    // Left as it is, "#5" would read back as the character number 5. Its first character is
    // therefore written as a number, 35 for "#", and the rest in quotes. "#1 fan" needs none of
    // this, because it is not a literal as a whole.
    EXPECT_EQ(localisation::EncodePlainValue("#5"), "#35'5'");
    EXPECT_EQ(localisation::EncodePlainValue("a\r\nb"), "'a'#13#10'b'");

    std::mt19937 rng(7);
    // Joined at random, these pieces often look like a literal themselves, for example "#1". Such
    // a text has to come back as it was and not as the character it seems to name.
    const std::string pieces[] = { "'", "#", "$", "1", "a", "\r", "\n", " ", "é", "[", "]", "=" };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = std::uniform_int_distribution<int>(0, 12)(rng);
        for (int i = 0; i < length; ++i)
            text += pieces[rng() % std::size(pieces)];
        const std::string encoded = localisation::EncodePlainValue(text);
        ASSERT_EQ(encoded.find_first_of("\r\n"), std::string::npos) << text;
        ASSERT_EQ(localisation::DecodePlainValue(encoded), text) << encoded;
    }
}

TEST(PlainValues, ALineBreakCannotInjectAKeyOrSection)
{
    // Written raw, this name would end its line and open a section of its own, which a reader
    // would take for a second entry.
    const std::string hostile = "FrmMain.lb\r\n[0001_INCOMP]\r\ncontrol=evil\r\nlocale='x'";
    Tables t;
    t.inComps.direct_add("FrmMain.lb.Caption").set_original("Hi");
    // Only the name in front is replaced. The property part ".Caption" remains, so the control
    // value read back below is this text followed by ".Caption".
    static_cast<Tin_comp_string&>(t.inComps.Items(0)).set_name(hostile);
    IniFile ini;
    t.inComps.Save(ini, true);
    IniFile back;
    back.LoadFromBytes(ini.ToBytes());
    // One section for the one entry shows that the line breaks stayed inside the value.
    EXPECT_EQ(back.SectionNames(), (std::vector<std::string> { "Global", "0000_INCOMP" }));
    EXPECT_EQ(localisation::ReadPlain(back, "0000_INCOMP", "control"), hostile + ".Caption");
    Tables u;
    u.inComps.Load_original(back);
    ASSERT_EQ(u.inComps.Count(), 1u);
    EXPECT_EQ(u.inComps.Items(0).name(), hostile);
}

TEST(TranslationFile, SectionNames)
{
    EXPECT_EQ(localisation::EntrySectionName(0, "_INCODE"), "0000_INCODE");
    // The position is written in upper-case hexadecimal with at least four digits: 10 gives 000A,
    // and 65536 needs five.
    EXPECT_EQ(localisation::EntrySectionName(10, "_INCOMP"), "000A_INCOMP");
    EXPECT_EQ(localisation::EntrySectionName(65535, "_INCODE"), "FFFF_INCODE");
    EXPECT_EQ(localisation::EntrySectionName(65536, "_INCODE"), "10000_INCODE");
}

// A catalogue with one entry of each shape.
void FillCatalogue(Tables& t)
{
    Tin_code_string& a = Code(t.inCode, "Do you want to save your project");
    a.revision = 1;
    a.set_tag("Ts");
    a.set_locale("Voulez-vous enregistrer votre projet");
    a.set_locale_rev(1);
    Tin_code_string& b = Code(t.inCode, "Line one\r\nIt's two");
    b.revision = 30;
    b.comment = "two lines";
    b.obsolete = true;
    b.set_ValidationRequired(true);
    b.set_locale("Ligne");
    b.set_locale_rev(30);
    b.set_key(b.BuildKey());
    // The number at the end of the control is kept as an index of its own, which the round trip
    // test reads back as 0.
    auto& c = static_cast<Tin_comp_string&>(t.inComps.direct_add("FrmMain.cb_editmode.Strings.0"));
    c.set_original("Picture list");
    c.revision = 2;
}

TEST(TranslationFile, SavesTheTranslationLayout)
{
    Tables t;
    FillCatalogue(t);
    // The key is computed by BuildKey, so the expected text takes it from the entry and does not
    // repeat a fixed value.
    const std::string key = t.inCode.Items(1).key();
    IniFile ini;
    t.inCode.Save(ini, true);
    // Both tables go into one file. The second save adds its count to the Global section that the
    // first one made, and puts its entries after the others.
    t.inComps.Save(ini, true);
    // Here tag, comment and obsolete appear only where they are set, while locale and locale_rev
    // are written even when empty or zero. The control is a plain value; the texts are literals.
    EXPECT_EQ(ini.ToText(),
        "[Global]\r\nTin_code_string_count=2\r\nTin_comp_string_count=1\r\n\r\n"
        "[0000_INCODE]\r\noriginal='Do you want to save your project'\r\nrevision=1\r\ntag='Ts'\r\n"
        "locale='Voulez-vous enregistrer votre projet'\r\nlocale_rev=1\r\n\r\n"
        "[0001_INCODE]\r\noriginal='Line one'#13#10'It''s two'\r\nrevision=30\r\n"
        "comment='two lines'\r\nobsolete=1\r\nlocale='Ligne'\r\nlocale_rev=30\r\nkey="
            + key
            + "\r\n\r\n"
              "[0000_INCOMP]\r\ncontrol=FrmMain.cb_editmode.Strings.0\r\noriginal='Picture "
              "list'\r\n"
              "revision=2\r\nlocale=''\r\nlocale_rev=0\r\n");

    IniFile bare;
    // With false as the second argument the translation itself is left out: locale, locale_rev and
    // key.
    t.inCode.Save(bare, false);
    for (const char* gone : { "locale", "locale_rev", "key" })
        EXPECT_FALSE(bare.ValueExists("0001_INCODE", gone)) << gone;
}

TEST(TranslationFile, SavesTheOriginalStringsLayout)
{
    Tables t;
    FillCatalogue(t);
    IniFile ini;
    t.inCode.Save_original(ini);
    t.inComps.Save_original(ini);
    // In this layout each field has its line, even when empty or 0, and the translation has none.
    // The mark for required validation is written here as "protected", which the translation
    // layout does not contain.
    EXPECT_EQ(ini.ToText(),
        "[Global]\r\nTin_code_string_count=2\r\nTin_comp_string_count=1\r\n\r\n"
        "[0000_INCODE]\r\noriginal='Do you want to save your project'\r\ntag='Ts'\r\ncomment=''\r\n"
        "revision=1\r\nobsolete=0\r\nprotected=0\r\n\r\n"
        "[0001_INCODE]\r\noriginal='Line one'#13#10'It''s two'\r\ntag=''\r\n"
        "comment='two lines'\r\nrevision=30\r\nobsolete=1\r\nprotected=1\r\n\r\n"
        "[0000_INCOMP]\r\ncontrol=FrmMain.cb_editmode.Strings.0\r\noriginal='Picture list'\r\n"
        "comment=''\r\nrevision=2\r\nobsolete=0\r\nprotected=0\r\n");
}

TEST(TranslationFile, LoadsTranslationsOfKnownTextsOnly)
{
    Tables t;
    Tin_code_string& open = Code(t.inCode, "Open");
    open.revision = 4;
    open.set_tag("Ts");
    Tin_code_string& save = Code(t.inCode, "Save");
    // These old values are there to show that a load first clears the translations of the table:
    // no section below mentions "Save", and yet they must be gone.
    save.set_locale("stale");
    save.set_locale_rev(9);
    save.set_key("X");
    Tin_code_string& buy = Code(t.inCode, "Buy");
    buy.set_ValidationRequired(true);
    IniFile ini;
    // Four sections for three known texts: one matches, one is unknown to the table, and two name
    // the same text.
    ini.LoadFromText("[Global]\nTin_code_string_count=4\n"
                     "[0000_INCODE]\noriginal='Open'\nrevision=99\ntag='X'\ncomment='c'\n"
                     "locale='Ouvrir'\nlocale_rev=4\nkey=ABC\n"
                     "[0001_INCODE]\noriginal='Gone'\nlocale='Parti'\nlocale_rev=1\n"
                     "[0002_INCODE]\noriginal='Buy'\nlocale='Acheter'\nlocale_rev=2\nkey=1234ABCD\n"
                     "[0003_INCODE]\noriginal='Buy'\nlocale='Acheter!'\n");
    t.inCode.Load(ini, false);
    ASSERT_EQ(t.inCode.Count(), 3u);
    EXPECT_EQ(open.locale(), "Ouvrir");
    EXPECT_EQ(open.locale_rev(), 4);
    EXPECT_EQ(open.key(), ""); // unprotected: the key is not read
    EXPECT_EQ(open.revision, 4); // the table's own values stand
    EXPECT_EQ(open.tag(), "Ts");
    EXPECT_EQ(open.comment, "");
    EXPECT_EQ(save.locale(), ""); // reset before the load
    EXPECT_EQ(save.locale_rev(), 0);
    EXPECT_EQ(save.key(), "");
    EXPECT_EQ(buy.locale(), "Acheter!"); // a later section of the same text wins
    // The second section for "Buy" has no locale_rev or key. They fall back to 0 and empty, and do
    // not keep the 2 and the key of the section before.
    EXPECT_EQ(buy.locale_rev(), 0);
    EXPECT_EQ(buy.key(), "");

    // Editing mode adds the unknown text, obsolete, with the section's own values.
    t.inCode.Load(ini, true);
    // Only "Gone" is added. The other sections find their entries again, so loading twice makes no
    // duplicates.
    ASSERT_EQ(t.inCode.Count(), 4u);
    auto& gone = t.inCode.Items(3);
    EXPECT_EQ(gone.original(), "Gone");
    EXPECT_TRUE(gone.obsolete);
    EXPECT_EQ(gone.locale(), "Parti");
    EXPECT_EQ(gone.locale_rev(), 1);
    // The section has no revision line, so the new entry gets 0.
    EXPECT_EQ(gone.revision, 0);
    EXPECT_EQ(open.revision, 4);
}

TEST(TranslationFile, CountsLimitTheSectionsRead)
{
    const std::string sections = "[0000_INCODE]\noriginal='A'\nlocale='a'\nlocale_rev=1\n"
                                 "[0001_INCODE]\noriginal='B'\nlocale='b'\nlocale_rev=1\n"
                                 "[0002_INCODE]\noriginal='C'\nlocale='c'\nlocale_rev=1\n"
                                 "[3_INCODE]\noriginal='D'\nlocale='d'\nlocale_rev=1\n"
                                 "[0004_incode]\noriginal='E'\nlocale='e'\nlocale_rev=1\n";
    struct Case {
        const char* global;
        const char* translated;
    };
    // A count of 2 reads positions 0 and 1 and ignores the rest. A missing, negative or unreadable
    // count reads nothing, even though the sections are there.
    const Case cases[] = {
        { "[Global]\nTin_code_string_count=2\n", "ab" },
        { "", "" },
        { "[Global]\nTin_code_string_count=-3\n", "" },
        { "[Global]\nTin_code_string_count=abc\n", "" },
        // "3_INCODE" is not the name of position 3; names match without regard to case.
        { "[Global]\nTin_code_string_count=5\n", "abce" },
        { "[Global]\nTin_code_string_count=2147483647\n", "abce" },
    };
    for (const Case& c : cases) {
        Tables t;
        for (const char* text : { "A", "B", "C", "D", "E" })
            Code(t.inCode, text);
        IniFile ini;
        ini.LoadFromText(c.global + sections);
        // With a count of 2147483647 a loop that did costly work for each position would run for a
        // very long time. The limit is generous, so that it fails for such a loop and not for a
        // slow machine.
        const auto start = std::chrono::steady_clock::now();
        t.inCode.Load(ini, false);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        std::string translated;
        for (std::size_t i = 0; i < t.inCode.Count(); ++i)
            translated += t.inCode.Items(i).locale();
        EXPECT_EQ(translated, c.translated) << c.global;

        Tables u;
        // Reading originals obeys the same count and section names, but starts from an empty
        // table, so the number of entries equals the number of sections accepted.
        u.inCode.Load_original(ini);
        EXPECT_EQ(u.inCode.Count(), std::string(c.translated).size()) << c.global;
    }
}

TEST(TranslationFile, LoadsComponentTranslations)
{
    Tables t;
    Tin_code_string& ok = Code(t.inCode, "OK");
    ok.revision = 10;
    auto& caption = static_cast<Tin_comp_string&>(t.inComps.direct_add("FrmMain.Caption"));
    caption.set_original("Albarix");
    IniFile ini;
    ini.LoadFromText(
        "[Global]\nTin_comp_string_count=3\n"
        "[0000_INCOMP]\ncontrol=FrmMain.Caption\noriginal='ignored'\nlocale='Albarix FR'\n"
        "locale_rev=2\n"
        "[0001_INCOMP]\ncontrol=F_Old.bt_ok.Caption\noriginal='OK'\nrevision=5\n"
        "locale='D''accord'\nlocale_rev=3\n"
        "[0002_INCOMP]\ncontrol=F_Old.lb.Caption\noriginal='Old'\ncomment='x'\n"
        "revision=5\nprotected=1\nlocale='Vieux'\nlocale_rev=5\nkey=00000001\n");
    t.inComps.Load(ini, false);
    EXPECT_EQ(caption.locale(), "Albarix FR");
    EXPECT_EQ(caption.locale_rev(), 2);
    EXPECT_EQ(caption.original(), "Albarix");
    // Outside editing mode a section with an unknown control changes nothing: no entry is added,
    // and the in-code text "OK" gets no translation.
    EXPECT_EQ(t.inComps.Count(), 1u);
    EXPECT_EQ(ok.locale(), "");

    t.inComps.Load(ini, true);
    // A text the code knows takes the translation, its revision judged against its own.
    EXPECT_EQ(ok.locale(), "D'accord");
    EXPECT_EQ(ok.locale_rev(), 9); // the section's translation is older than its text
    // The section with "OK" went to the in-code table and made no entry here, so only the old
    // label is new.
    ASSERT_EQ(t.inComps.Count(), 2u);
    Tin_comp_string& old = t.inComps.Items(1);
    EXPECT_EQ(old.StringForSorting(), "F_Old.lb.Caption");
    EXPECT_EQ(old.original(), "Old");
    EXPECT_EQ(old.comment, "x");
    EXPECT_EQ(old.revision, 5);
    EXPECT_TRUE(old.ValidationRequired());
    EXPECT_TRUE(old.obsolete);
    EXPECT_EQ(old.locale(), "Vieux");
    EXPECT_EQ(old.key(), "00000001");

    struct Case {
        int sectionRevision, sectionLocaleRev, expected;
    };
    // The section's two revisions are compared, and the result is set against the 10 of the
    // in-code text: older gives 9, equal gives 10 and newer gives 11. Only the order matters and
    // not the distance, so 8 against 5 also gives 11.
    for (const Case& c : { Case { 5, 3, 9 }, Case { 5, 5, 10 }, Case { 5, 8, 11 } }) {
        IniFile one;
        one.WriteInteger("Global", "Tin_comp_string_count", 1);
        one.WriteString("0000_INCOMP", "control", "X.y.Caption");
        // The value carries its own quotes because originals are read as literals.
        one.WriteString("0000_INCOMP", "original", "'OK'");
        one.WriteInteger("0000_INCOMP", "revision", c.sectionRevision);
        one.WriteInteger("0000_INCOMP", "locale_rev", c.sectionLocaleRev);
        t.inComps.Load(one, true);
        EXPECT_EQ(ok.locale_rev(), c.expected) << c.sectionLocaleRev;
    }
}

TEST(TranslationFile, OriginalStringsRoundTripThroughAFile)
{
    Tables t;
    FillCatalogue(t);
    Code(t.inCode, "Do you want to save your project").set_tag("dup");
    // The line feed in the control checks that the plain form also survives a real file, and the
    // text after it checks characters outside ASCII.
    static_cast<Tin_comp_string&>(t.inComps.direct_add("Form1.lb\nx.Caption")).set_original("€ ✓");
    IniFile ini;
    t.inCode.Save_original(ini);
    t.inComps.Save_original(ini);
    char tmpl[] = "/tmp/albarix-lang-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/Zarn_original.ini";
    ASSERT_TRUE(ini.SaveToFile(path));

    IniFile read;
    ASSERT_TRUE(read.LoadFromFile(path));
    Tables u;
    // This entry must not survive, since Load_original replaces the content of the table and does
    // not add to it.
    Code(u.inCode, "will be emptied");
    u.inCode.Load_original(read);
    u.inComps.Load_original(read);
    ASSERT_EQ(u.inCode.Count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Tin_code_string& a = t.inCode.Items(i);
        const Tin_code_string& b = u.inCode.Items(i);
        EXPECT_EQ(b.original(), a.original());
        EXPECT_EQ(b.tag(), a.tag());
        EXPECT_EQ(b.comment, a.comment);
        EXPECT_EQ(b.revision, a.revision);
        EXPECT_EQ(b.obsolete, a.obsolete);
        EXPECT_EQ(b.ValidationRequired(), a.ValidationRequired());
        // The originals layout has no translations, so the first entry's French text does not come
        // along.
        EXPECT_EQ(b.locale(), "");
    }
    // Two entries with one text: both kept, the later one found.
    EXPECT_EQ(u.inCode.Find("Do you want to save your project"), &u.inCode.Items(2));
    ASSERT_EQ(u.inComps.Count(), 2u);
    EXPECT_EQ(u.inComps.Items(0).prop_index(), 0);
    EXPECT_EQ(u.inComps.Items(1).name(), "Form1.lb\nx");
    EXPECT_EQ(u.inComps.Items(1).original(), "€ ✓");
    // Loading gives an entry no component; that link is made when a form is walked.
    EXPECT_EQ(u.inComps.Items(1).source(), nullptr);
    std::filesystem::remove_all(tmpl);
}

TEST(Dates, EnUsFormAndLenientReading)
{
    platform::TDateTime t;
    ASSERT_TRUE(platform::TryEncodeDateTime({ 2026, 3, 7, 14, 5, 9, 0 }, t));
    // Month, day and hour have no leading zero, while minutes and seconds always take two digits.
    EXPECT_EQ(localisation::EnUsDateTimeText(t), "3/7/2026 2:05:09 PM");
    // The twelve-hour clock has no hour 0: half past midnight is written as 12:30 AM, and noon
    // below as 12 PM.
    ASSERT_TRUE(platform::TryEncodeDateTime({ 2026, 12, 17, 0, 30, 0, 0 }, t));
    EXPECT_EQ(localisation::EnUsDateTimeText(t), "12/17/2026 12:30:00 AM");
    ASSERT_TRUE(platform::TryEncodeDateTime({ 2026, 12, 17, 12, 0, 0, 0 }, t));
    EXPECT_EQ(localisation::EnUsDateTimeText(t), "12/17/2026 12:00:00 PM");

    struct Case {
        const char* text;
        bool ok;
        platform::DateTimeParts parts;
    };
    // Slash, hyphen and dot all separate a date, and a four-digit number in front means that the
    // year comes first. Two-digit years are completed, 26 to 2026 and 99 to 1999. A missing time
    // means midnight. An hour above 12 is accepted alone but refused together with PM, and a day
    // that does not exist is refused and not moved to the next month.
    const Case cases[] = {
        { "3/7/2026 2:05:09 PM", true, { 2026, 3, 7, 14, 5, 9, 0 } },
        { "03/07/2026 14:05:09", true, { 2026, 3, 7, 14, 5, 9, 0 } },
        { "3-7-26 2:05 pm", true, { 2026, 3, 7, 14, 5, 0, 0 } },
        { "3.7.99", true, { 1999, 3, 7, 0, 0, 0, 0 } },
        { "2026-03-07 14:05:09", true, { 2026, 3, 7, 14, 5, 9, 0 } },
        { "12/17/2026 12:30:00 AM", true, { 2026, 12, 17, 0, 30, 0, 0 } },
        { " 3/7/2026 ", true, { 2026, 3, 7, 0, 0, 0, 0 } },
        { "13/1/2026", false, {} },
        { "2/30/2026", false, {} },
        { "3/7/2026 13:00 PM", false, {} },
        { "3/7/2026 25:00", false, {} },
        { "Saturday, March 7, 2026", false, {} },
        { "abc", false, {} },
        { "", false, {} },
        { "3/7", false, {} },
        { "3/7/2026 1:2:3:4:5", false, {} },
    };
    for (const Case& c : cases) {
        platform::TDateTime value = -1;
        ASSERT_EQ(localisation::TryParseEnUsDateTime(c.text, value), c.ok) << c.text;
        if (c.ok) {
            platform::TDateTime expected;
            ASSERT_TRUE(platform::TryEncodeDateTime(c.parts, expected));
            EXPECT_DOUBLE_EQ(value, expected) << c.text;
        }
    }
    // What is written reads back.
    const platform::TDateTime now = platform::Now();
    platform::TDateTime back;
    ASSERT_TRUE(localisation::TryParseEnUsDateTime(localisation::EnUsDateTimeText(now), back));
    // The text holds whole seconds only, so the value may lose a fraction. A date value counts
    // days, which makes 1/86400 one second.
    EXPECT_NEAR(back, now, 1.0 / 86400);
}

} // namespace
