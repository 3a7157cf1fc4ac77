// The option tree: its nodes, their defaults and child protocols, and copying it.
#include <gtest/gtest.h>

#include <functional>

#include "U_AlbarixData.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_KivoZarn_LangOption.h"
#include "U_KivoZarn_Options.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_Album.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"

namespace {

// The value of a field through the node's field table, as saving and loading reach it.
template <class V> V FieldValue(const TKivo_Node& node, const std::string& name)
{
    // The cast yields null both when the lookup gives null and when the field holds another value
    // type, so one check covers both. V must match the stored type exactly: reading "Connections",
    // a std::int32_t field, as bool throws instead of converting.
    auto* field = dynamic_cast<TFieldOf<V>*>(node.GetField(name));
    if (field == nullptr)
        throw std::runtime_error("no field " + name + " of that kind");
    return field->getMethod();
}

// Keeps the order of the field table, so comparing two results checks the order of the fields as
// well as their names.
std::vector<std::string> FieldNames(const TKivo_Node& node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node.GetFieldCount(); ++i)
        names.push_back(node.GetFieldName(i));
    return names;
}

// A node that says when it is freed.
class Tracked : public TKivo_Node {
public:
    // Only a reference to the flag is kept and the destructor writes through it, so the flag must
    // outlive the node.
    explicit Tracked(bool& freed)
        : freed_(freed)
    {
    }
    // Overrides a virtual destructor, so the flag is also set when the node is deleted through a
    // TKivo_Node pointer, which is how lists and unique_ptrs hold it here.
    ~Tracked() override { freed_ = true; }

private:
    bool& freed_;
};

} // namespace

TEST(AlbarixData, FreshTreeHoldsTheSixOptionNodesInOrderWithTheirFields)
{
    TAlbarixData data;
    ASSERT_NE(data.Data(), nullptr);
    EXPECT_EQ(data.Data()->GetName(), "AlbarixData");
    EXPECT_EQ(data.Data()->GetNodeType(), "TKivo_Project");
    // An ASSERT, because Clip(0) on the next line relies on there being a clip.
    ASSERT_EQ(data.Data()->Count(), 1);
    EXPECT_EQ(data.Data()->Clip(0), data.Options());
    EXPECT_EQ(data.Options()->GetName(), "Options");
    EXPECT_EQ(data.Options()->GetNodeType(), "Zarn_Options");
    EXPECT_EQ(data.Options()->NodeInfo()->objectName, "Options");
    EXPECT_EQ(data.Interpolation(), SCALER_TESK_LANCZOS);

    struct Row {
        // Compared by address with the child at the row's index, which proves that the accessor
        // and the tree share one node rather than two equal ones.
        TKivo_Node* reference;
        const char* className;
        const char* name;
        const char* nodeType;
        // Kept apart from nodeType because the two can differ: the server list has type
        // "FTPServers" but info name "AudioFTPServers".
        const char* infoName;
        std::vector<std::string> fields;
    };
    // The order of the rows is the expected order of the children, so a new option node needs its
    // row at the matching position and a higher count below.
    const Row rows[] = {
        { data.FTPServers(), "TKivoZarn_FTPServers", "FTP servers", "FTPServers", "AudioFTPServers",
            { "Name" } },
        { data.PublishOption(), "TKivoZarn_PublishOption", "Publish option", "PublishOption",
            "PublishOption", { "Name", "Connections", "SendEmail" } },
        { data.ImportOption(), "TKivoZarn_ImportOption", "Import option", "ImportOption",
            "ImportOption", { "Name", "SubtitleFromFileName" } },
        { data.ImagePanel(), "TKivoZarn_ImagePanel", "Image panel", "ImagePanel", "AudioImagePanel",
            { "Name", "DefaultBorderWidth", "DefaultBorderColor", "FocusedBorderWidth",
                "FocusedBorderColor", "SelectedBorderWidth", "SelectedBorderColor" } },
        { data.WindowsEditorOption(), "TKivoZarn_WindowsEditorOption", "Main window",
            "WindowsEditorOption", "WindowsEditorOption",
            { "Name", "ExportWindow", "InfologWindow", "ParametersWindow", "ProjectWindow",
                "BigIcons", "VeryBigIcons", "InfologWindowHeight", "InfologWindowWidth",
                "InfologWindowX", "InfologWindowY" } },
        { data.LangOption(), "TKivoZarn_LangOption", "Language", "LangOption", "LangOption",
            { "Name" } },
    };
    // Stops the test on a wrong count, since the loop below indexes both the children and the rows
    // up to 6.
    ASSERT_EQ(data.Options()->GetChildCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(data.Options()->GetChild(i), row.reference);
        // STREQ compares the text; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(row.reference->ClassName(), row.className);
        EXPECT_EQ(row.reference->GetName(), row.name);
        EXPECT_EQ(row.reference->GetNodeType(), row.nodeType);
        EXPECT_EQ(row.reference->NodeInfo()->objectName, row.infoName);
        EXPECT_EQ(row.reference->GetDisplayName(), "");
        EXPECT_NE(row.reference->NodeInfo()->icon32x32, nullptr);
        EXPECT_EQ(FieldNames(*row.reference), row.fields);
    }
}

TEST(AlbarixData, OptionDefaults)
{
    TAlbarixData data;
    // Held as plain const nodes, so the defaults are read by name through the field table and not
    // through the getters of the classes.
    const TKivo_Node& panel = *data.ImagePanel();
    const TKivo_Node& window = *data.WindowsEditorOption();
    const TKivo_Node& publish = *data.PublishOption();
    const TKivo_Node& import = *data.ImportOption();
    struct Flag {
        const TKivo_Node* node;
        const char* field;
        bool value;
    };
    for (const Flag& f : { Flag { &window, "ExportWindow", true },
             Flag { &window, "InfologWindow", true }, Flag { &window, "ParametersWindow", true },
             Flag { &window, "ProjectWindow", true }, Flag { &window, "BigIcons", false },
             Flag { &window, "VeryBigIcons", false }, Flag { &publish, "SendEmail", true },
             Flag { &import, "SubtitleFromFileName", false } }) {
        SCOPED_TRACE(f.field);
        EXPECT_EQ(FieldValue<bool>(*f.node, f.field), f.value);
    }
    // All four window placement fields start at -1, so a fresh node is told apart from one holding
    // a position such as 0.
    for (const char* f :
        { "InfologWindowHeight", "InfologWindowWidth", "InfologWindowX", "InfologWindowY" })
        EXPECT_EQ(FieldValue<std::int32_t>(window, f), -1) << f;
    // The template argument has to follow the field's own type: std::int32_t for the connection
    // count, double for the border widths below.
    EXPECT_EQ(FieldValue<std::int32_t>(publish, "Connections"), 4);
    EXPECT_EQ(FieldValue<double>(panel, "DefaultBorderWidth"), 1.0);
    EXPECT_EQ(FieldValue<double>(panel, "FocusedBorderWidth"), 3.0);
    EXPECT_EQ(FieldValue<double>(panel, "SelectedBorderWidth"), 3.0);
    // Button face for the normal border, active caption for the focused and selected ones, as
    // the fixed scheme resolves them, opaque, with no system colour value carried along.
    struct Colour {
        const char* field;
        std::uint8_t r, g, b;
    };
    for (const Colour& c : { Colour { "DefaultBorderColor", 0xF0, 0xF0, 0xF0 },
             Colour { "FocusedBorderColor", 0x99, 0xB4, 0xD1 },
             Colour { "SelectedBorderColor", 0x99, 0xB4, 0xD1 } }) {
        SCOPED_TRACE(c.field);
        const TColor4b v = FieldValue<TColor4b>(panel, c.field);
        EXPECT_EQ(v.r, c.r);
        EXPECT_EQ(v.g, c.g);
        EXPECT_EQ(v.b, c.b);
        EXPECT_EQ(v.a, 255);
        EXPECT_EQ(v.Color, 0u);
    }
}

TEST(AlbarixData, ChildProtocolsOfTheOptionNodes)
{
    // These nodes stand alone, outside a TAlbarixData, and start without children; the child
    // counts of 1 and 0 in the loop depend on that.
    auto servers = New<TKivoZarn_FTPServers>();
    auto panel = New<TKivoZarn_ImagePanel>();
    auto window = New<TKivoZarn_WindowsEditorOption>();
    auto import = New<TKivoZarn_ImportOption>();
    auto publish = New<TKivoZarn_PublishOption>();
    auto lang = New<TKivoZarn_LangOption>();
    auto options = New<TKivoZarn_Options>();
    struct Row {
        TKivo_Node* node;
        // Accept and Add are independent answers. The server list refuses a language option in
        // Accept yet Add takes it, while the import option accepts it and Add refuses. Code that
        // wants the rule applied must ask Accept itself before calling Add.
        bool accepts; // an option node offered as a child
        bool takes; // Add takes it
    };
    for (const Row& row : { Row { servers.get(), false, true }, Row { panel.get(), true, true },
             Row { window.get(), true, true }, Row { import.get(), true, false },
             Row { publish.get(), true, false }, Row { lang.get(), false, false },
             Row { options.get(), true, true } }) {
        SCOPED_TRACE(row.node->ClassName());
        // A new child for each row, because a successful Add takes ownership and leaves this
        // pointer empty.
        std::unique_ptr<TKivo_Node> child = New<TKivoZarn_LangOption>();
        EXPECT_EQ(row.node->Accept(child.get()), row.accepts);
        EXPECT_FALSE(row.node->Accept(nullptr));
        EXPECT_EQ(row.node->Add(child), row.takes);
        EXPECT_EQ(child == nullptr, row.takes); // a refused node stays with the caller
        EXPECT_EQ(row.node->GetChildCount(), row.takes ? 1 : 0);
    }

    // The option clip hands its children straight to its group's list and removes nothing.
    TKivo_Node* inClip = options->GetChild(0);
    // The child is the language option that the last row of the loop added. Remove reports false
    // and leaves it in place, so Extract is the way to take a child out of the clip.
    EXPECT_FALSE(options->Remove(inClip));
    EXPECT_EQ(options->GetChildCount(), 1);
    // The returned owner is a temporary that frees the node at the end of this statement, so
    // inClip must not be used afterwards.
    EXPECT_NE(options->Extract(inClip), nullptr);
    EXPECT_EQ(options->GetChildCount(), 0);

    // The saved-target list takes publish targets.
    std::unique_ptr<TKivo_Node> target = New<TKivo_Server>();
    EXPECT_TRUE(servers->Accept(target.get()));

    // The saved-target list frees what it removes and hands back what is extracted.
    bool removedFreed = false, extractedFreed = false;
    std::unique_ptr<TKivo_Node> a = New<Tracked>(removedFreed);
    std::unique_ptr<TKivo_Node> b = New<Tracked>(extractedFreed);
    // Raw addresses are taken first, because a and b no longer own the nodes once the list has
    // taken them.
    TKivo_Node* pa = a.get();
    TKivo_Node* pb = b.get();
    ASSERT_TRUE(servers->Add(a));
    // Inserting at 0 puts b before a, so the list now reads b, a.
    ASSERT_TRUE(servers->Insert(0, b));
    EXPECT_EQ(servers->GetChild(0), pb);
    EXPECT_TRUE(servers->Remove(pa));
    EXPECT_TRUE(removedFreed);
    // The node stays alive in back, which is why its flag is still false; it is freed when back
    // goes out of scope.
    std::unique_ptr<TKivo_Node> back = servers->Extract(pb);
    EXPECT_EQ(back.get(), pb);
    EXPECT_FALSE(extractedFreed);
}

TEST(AlbarixData, ClonesKeepEveryValue)
{
    TAlbarixData data;
    // The values set here differ from the defaults (7.5 against 3.0, 8 connections against 4, 321
    // against -1), so a Clone that merely built a fresh node would be caught.
    data.ImagePanel()->SetFocusedBorderWidth(7.5);
    data.ImagePanel()->SetDefaultBorderColor(MakeColor4b(1, 2, 3, 4));
    data.WindowsEditorOption()->SetVeryBigIcons(true);
    data.WindowsEditorOption()->SetInfologWindowY(321);
    data.ImportOption()->SetSubtitleFromFileName(true);
    data.PublishOption()->SetConnections(8);
    data.PublishOption()->SetSendEmail(false);
    data.LangOption()->SetDisplayName("Sprache");
    for (int i = 0; i < data.Options()->GetChildCount(); ++i) {
        const TKivo_Node& node = *data.Options()->GetChild(i);
        SCOPED_TRACE(node.GetName());
        const std::unique_ptr<TKivo_Node> copy = node.Clone();
        EXPECT_STREQ(copy->ClassName(), node.ClassName());
        EXPECT_EQ(copy->GetName(), node.GetName());
        EXPECT_EQ(copy->GetDisplayName(), node.GetDisplayName());
        ASSERT_EQ(FieldNames(*copy), FieldNames(node));
        // Compared through the node file form of every field.
        EXPECT_EQ(KivoXmlToText(*copy->GenXML(nullptr)), KivoXmlToText(*node.GenXML(nullptr)));
    }
}

TEST(AlbarixData, AssignCopiesTheTreeAndFindsEachOptionByClass)
{
    TAlbarixData source;
    source.SetInterpolation(SCALER_SWS_SPLINE);
    source.PublishOption()->SetConnections(2);
    source.ImagePanel()->SetSelectedBorderWidth(9);
    // The clip's children in reverse order, as a hand-sorted store might give them.
    for (int i = source.Options()->GetChildCount() - 1; i > 0; --i) {
        // Reverses the list by moving the first child to index i, with i falling from 5 to 1.
        // ABCDEF becomes BCDEFA, then CDEFBA, DEFCBA, EFDCBA and finally FEDCBA. The index counts
        // places after the extraction, so 5 means the end of the five that remain.
        std::unique_ptr<TKivo_Node> n = source.Options()->Extract(source.Options()->GetChild(0));
        ASSERT_TRUE(source.Options()->Insert(i, n));
    }
    ASSERT_EQ(source.Options()->GetChild(0), source.LangOption());

    TAlbarixData copy;
    copy.Assign(source);
    // The source was set to SCALER_SWS_SPLINE, so this shows that Assign copies the tree but
    // leaves the receiver's interpolation as it was.
    EXPECT_EQ(copy.Interpolation(), SCALER_TESK_LANCZOS);
    // After Assign the accessor must refer to the clip of the copied tree.
    EXPECT_EQ(copy.Options(), copy.Data()->Clip(0));
    const std::pair<TKivo_Node*, const char*> refs[] = {
        { copy.FTPServers(), TKivoZarn_FTPServers::kClassName },
        { copy.PublishOption(), TKivoZarn_PublishOption::kClassName },
        { copy.ImportOption(), TKivoZarn_ImportOption::kClassName },
        { copy.ImagePanel(), TKivoZarn_ImagePanel::kClassName },
        { copy.WindowsEditorOption(), TKivoZarn_WindowsEditorOption::kClassName },
        { copy.LangOption(), TKivoZarn_LangOption::kClassName },
    };
    for (const auto& [node, className] : refs) {
        ASSERT_NE(node, nullptr) << className;
        EXPECT_STREQ(node->ClassName(), className);
        // Proves that the reference points into the copy's own tree and not into the source's.
        // With the order reversed, a lookup by position would have given the language option as
        // the server list.
        EXPECT_TRUE(copy.Options()->isChild(node)) << className;
    }
    // The reversed order is carried over as it stands; Assign does not sort the options back.
    EXPECT_EQ(copy.Options()->GetChild(0), copy.LangOption());
    EXPECT_EQ(copy.PublishOption()->GetConnections(), 2);
    EXPECT_EQ(copy.ImagePanel()->GetSelectedBorderWidth(), 9);
    // The source is untouched by later changes of the copy.
    copy.PublishOption()->SetConnections(6);
    EXPECT_EQ(source.PublishOption()->GetConnections(), 2);
}

TEST(AlbarixData, AssignFromATreeLackingAnOptionMakesItAfresh)
{
    TAlbarixData source;
    // Leaves five options in the source's clip, while gone keeps the extracted node alive outside
    // the tree.
    std::unique_ptr<TKivo_Node> gone = source.Options()->Extract(source.LangOption());
    ASSERT_NE(gone, nullptr);
    TAlbarixData copy;
    copy.Assign(source);
    ASSERT_NE(copy.LangOption(), nullptr);
    EXPECT_TRUE(copy.Options()->isChild(copy.LangOption()));
    EXPECT_EQ(copy.LangOption()->GetName(), "Language");
    // Five copied options plus the new one, which must be attached to the clip and not just
    // referenced.
    EXPECT_EQ(copy.Options()->GetChildCount(), 6);
}

TEST(AlbarixData, ApplicationOptionDataLivesFromStartUpToTheEnd)
{
    // Nothing here creates the data; the function hands out a shared one. The other tests build
    // their own TAlbarixData, so the six options expected below are not disturbed by their
    // changes.
    ASSERT_NE(AlbarixData(), nullptr);
    EXPECT_EQ(AlbarixData()->Options()->GetChildCount(), 6);
}
