/*
 * Checks the walk that goes through a form's components and ties their texts to entries of the
 * component table. The helper struct holds the owner, table, property list and counters and joins
 * them in one context; a test builds a form, runs the walk and looks entries up by keys such as
 * "FrmX.lb_x.Caption". Table and counters keep their state between runs, so the tests can compare
 * a first walk with a second.
 */
#include "U_ComponentWalk.h"

#include <gtest/gtest.h>

#include "LocalisationFixtures.h"
#include "U_Localise.h"
#include "U_StoredStrings.h"
#include "U_TranslatableProps.h"

using namespace fixtures;

namespace {

// The context points into this object, so it must not be copied or moved once built. The owner
// comes before the table because the table is given its address.
struct Walk {
    Owner owner;
    Tin_comps_strings table { &owner };
    Tsaved_props props;
    localisation::WalkCounters counters;
    localisation::WalkContext context;
    Walk()
    {
        props.SetDefaultProps();
        context.table = &table;
        context.props = &props;
        context.counters = &counters;
    }
    // With "create" unknown keys get an entry, and with "update" the components' present texts
    // become the originals. With both false the walk only binds entries that exist and counts
    // those missing.
    int Run(components::Component* c, bool create, bool update)
    {
        return localisation::ParseComponents(context, c, create, update, nullptr);
    }
    Tin_comp_string* Entry(const std::string& key)
    {
        // A cast of null stays null, so a missing key can be compared with nullptr by the caller.
        return static_cast<Tin_comp_string*>(table.Find(key));
    }
};

class Client : public Label, public ILocaliserClient {
public:
    using Label::Label;
    void SetLocaliser(ILocaliser* l) override { got = l; }
    ILocaliser* got = nullptr;
};

TEST(ComponentWalk, AutoCreationSkipsPlaceholderAndEmptyValues)
{
    Walk w;
    Form form("FrmX");
    form.caption = "Main";
    form.Add<Label>("lb_x")->caption = "Hello";
    form.Add<Label>("lb_hash")->caption = "###";
    form.Add<Label>("lb_empty");
    Memo* memo = form.Add<Memo>("mm");
    memo->lines.Add("one");
    memo->lines.Add(""); // an empty line of a list is collected
    w.Run(&form, true, false);

    Tin_comp_string* hello = w.Entry("FrmX.lb_x.Caption");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->original(), ""); // the English text comes only with updating
    EXPECT_EQ(hello->revision, 7);
    EXPECT_EQ(hello->source(), form.Components(0));
    EXPECT_EQ(w.Entry("FrmX.lb_hash.Caption"), nullptr);
    EXPECT_EQ(w.Entry("FrmX.lb_empty.Caption"), nullptr);
    EXPECT_NE(w.Entry("FrmX.mm.Lines.1"), nullptr);
    // The form, three labels and the memo; a component is counted even if it yields no entry.
    EXPECT_EQ(w.counters.nb_Parsed, 5);
    // The table began empty and each entry added is counted once, so the two numbers must agree.
    EXPECT_EQ(w.counters.nb_AddedOrMissing, int(w.table.Count()));

    // Updating records the English texts with the present revision.
    w.owner.revision = 9;
    // The counters add up over runs, so they are cleared to see the update alone.
    w.counters.reset();
    w.Run(&form, false, true);
    EXPECT_EQ(hello->original(), "Hello");
    EXPECT_EQ(hello->revision, 9);
    EXPECT_EQ(w.Entry("FrmX.Caption")->original(), "Main");
    EXPECT_EQ(w.Entry("FrmX.mm.Lines.0")->original(), "one");
    // The form's caption and font, the label's caption and the first line; the empty line
    // stays empty, and the labels' own fonts are not collected while they use their parent's.
    EXPECT_EQ(w.counters.nb_updated, 4);
    // A second update finds nothing changed.
    w.counters.reset();
    w.Run(&form, false, true);
    EXPECT_EQ(w.counters.nb_updated, 0);
    EXPECT_EQ(w.counters.nb_AddedOrMissing, 0);
}

TEST(ComponentWalk, SecondWalkBindsAgainAndCountsMissingKeys)
{
    Walk w;
    Form form("FrmX");
    form.Add<Label>("lb_x")->caption = "Hello";
    w.table.Find_or_add("FrmX.lb_x.Caption");
    const int first = w.Run(&form, false, false);
    // The result is the number of entries bound: only the label's caption has one.
    EXPECT_EQ(first, 1);
    const int missing = w.counters.nb_AddedOrMissing;
    EXPECT_GT(missing, 0); // the form's font and the label's font match no entry
    EXPECT_EQ(w.Run(&form, false, false), first);
    // Two components in each of two walks.
    EXPECT_EQ(w.counters.nb_Parsed, 4);
    EXPECT_EQ(w.counters.nb_AddedOrMissing, 2 * missing);
    EXPECT_EQ(w.table.Count(), 1u);
}

TEST(ComponentWalk, ObsoleteLinesStayObsoleteOnlyWithMarker)
{
    Walk w;
    Form form("F");
    Memo* memo = form.Add<Memo>("mm");
    // The second argument is the only difference between the two lines: the one added with it
    // keeps its obsolete mark, while the other is cleared by the walk.
    memo->lines.Add("kept", 11);
    memo->lines.Add("revived");
    for (const char* key : { "F.mm.Lines.0", "F.mm.Lines.1" })
        w.table.Find_or_add(key).obsolete = true;
    w.Run(&form, false, false);
    EXPECT_TRUE(w.Entry("F.mm.Lines.0")->obsolete);
    EXPECT_FALSE(w.Entry("F.mm.Lines.1")->obsolete);
}

TEST(ComponentWalk, SkipsTheLocaliserAndHandsItToClients)
{
    struct Loc : public Label, public ILocaliser {
        Loc()
            : Label("Localiser1")
        {
        }
        std::string localise(const std::string& s) override { return s; }
    };
    Walk w;
    Form form("F");
    Loc* loc = form.Add<Loc>();
    loc->caption = "own";
    Client* client = form.Add<Client>("cl");
    // One object is given in two roles: as the component to leave out of the walk and as the
    // interface to pass to clients. The walk then counts just the form and the client.
    w.context.localiserComponent = loc;
    w.context.localiser = loc;
    w.Run(&form, true, false);
    EXPECT_EQ(client->got, loc);
    EXPECT_EQ(w.Entry("F.Localiser1.Caption"), nullptr);
    EXPECT_EQ(w.counters.nb_Parsed, 2);
}

} // namespace
