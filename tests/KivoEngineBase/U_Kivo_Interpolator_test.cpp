// Key-frame interpolators: keys and their values through every key-frame step, durations,
// copies and the file form.
#include <gtest/gtest.h>

#include "KivoTimingFixtures.h"
#include "U_Kivo_Interpolator.h"

namespace {

using KivoInterpolator = KivoBaseTypesTest;

// A node without keys reports -1, which keeps it apart from a node whose single key sits at time 0
// and so lasts 0.
TEST_F(KivoInterpolator, NewInterpolatorHasNoKeysAndLastsMinusOne)
{
    auto node = New<TKivo_Interpolator>();
    EXPECT_EQ(node->Name(), "Interpolator");
    EXPECT_EQ(node->NodeInfo()->objectName, "Interpolator");
    EXPECT_TRUE(node->Key().empty());
    EXPECT_DOUBLE_EQ(node->Duration(), -1.0);
    // The appended key gets time 0, which is later than the starting -1, so the duration rises to
    // 0.
    node->AddKeyFrame();
    EXPECT_EQ(node->Key(), (AOD { 0.0 }));
    EXPECT_DOUBLE_EQ(node->Duration(), 0.0);
}

// Both typed interpolators must show the same order, with one more field at index 0 ahead of these
// three.
TEST_F(KivoInterpolator, FieldsStandInFileOrder)
{
    auto v = New<TKivo_Interpolatorv3fv>();
    auto c = New<TKivo_Interpolatorc4bv>();
    for (const TKivo_Node* node : std::initializer_list<const TKivo_Node*> { v.get(), c.get() }) {
        // A wrong count ends the test here, before the names are asked for by index.
        ASSERT_EQ(node->FieldCount(), 4);
        EXPECT_EQ(node->GetFieldName(1), "Key");
        EXPECT_EQ(node->GetFieldName(2), "Fraction");
        EXPECT_EQ(node->GetFieldName(3), "Value");
    }
    EXPECT_EQ(v->Name(), "Interpolatorv3fv");
    EXPECT_EQ(c->Name(), "Interpolatorc4bv");
    EXPECT_EQ(c->NodeInfo()->objectName, "Interpolatorc4bv");
}

// One row of the step table: the keys before, one operation, and the keys expected after it. An
// append ignores the index.
struct KeyStep {
    const char* what;
    AOD before;
    char op; // 'a' add, 'd' delete, 'i' insert
    // For an insert this is the place the new key takes, so the key count itself is still valid
    // and means the end. For a delete the last valid index is one less.
    int index;
    AOD after;
};

TEST_F(KivoInterpolator, KeyFrameSteps)
{
    const KeyStep steps[] = {
        { "insert at the front", { 1.0, 2.0 }, 'i', 0, { 0.0, 1.0, 2.0 } },
        { "insert in the middle", { 1.0, 2.0 }, 'i', 1, { 1.0, 0.0, 2.0 } },
        { "insert at the end", { 1.0, 2.0 }, 'i', 2, { 1.0, 2.0, 0.0 } },
        { "delete in the middle", { 0.0, 1.0, 2.0 }, 'd', 1, { 0.0, 2.0 } },
        { "delete the last", { 0.0, 1.0, 2.0 }, 'd', 2, { 0.0, 1.0 } },
        { "delete the only", { 5.0 }, 'd', 0, {} },
        { "append", { 3.0 }, 'a', 0, { 3.0, 0.0 } },
        // Indexes outside the keys change nothing rather than reach past the array.
        { "delete from no keys", {}, 'd', 0, {} },
        { "delete past the end", { 1.0 }, 'd', 1, { 1.0 } },
        { "delete a negative index", { 1.0 }, 'd', -1, { 1.0 } },
        { "insert past the end", { 1.0 }, 'i', 2, { 1.0 } },
        { "insert at a negative index", { 1.0 }, 'i', -1, { 1.0 } },
    };
    for (const KeyStep& s : steps) {
        SCOPED_TRACE(s.what);
        auto node = New<TKivo_Interpolatorv3fv>();
        node->SetKey(s.before);
        // Value i tells key i's place before the step, so a value that leaves its key shows.
        AOV3F values;
        // Tags start at 1 because 0 is the value a newly made key gets. Keys { 1.0, 2.0 } carry
        // the tags 1 and 2.
        for (size_t i = 0; i < s.before.size(); ++i)
            values.push_back(MakeVector3f(static_cast<float>(i + 1), 0, 0));
        node->SetValue(values);
        switch (s.op) {
        case 'a':
            node->AddKeyFrame();
            break;
        case 'd':
            node->DeleteKeyFrame(s.index);
            break;
        default:
            node->InsertKeyFrame(s.index);
        }
        EXPECT_EQ(node->Key(), s.after);
        ASSERT_EQ(node->Value().size(), node->Key().size());
        // Insert in the middle: the tags become 1, 0, 2. Tag 2 at place 2 leads back to before[1],
        // which is 2.0 and must equal the key now at that place.
        for (size_t i = 0; i < s.after.size(); ++i) {
            // A new key has time 0 and the zero value; an old one keeps its value.
            const float tag = node->Value()[i].x;
            if (tag == 0)
                EXPECT_EQ(node->Key()[i], 0.0);
            else
                EXPECT_EQ(node->Key()[i], s.before[static_cast<size_t>(tag) - 1]);
        }
    }
}

TEST_F(KivoInterpolator, ColourValuesFollowTheirKeys)
{
    auto node = New<TKivo_Interpolatorc4bv>();
    node->SetKey({ 1.0, 2.0, 3.0 });
    node->SetValue({ MakeColor4b(1, 1, 1, 1), MakeColor4b(2, 2, 2, 2), MakeColor4b(3, 3, 3, 3) });
    // The keys go from 1, 2, 3 to 2, 3 after the delete, to 2, 0, 3 after the insert and to 2, 0,
    // 3, 0 after the append.
    node->DeleteKeyFrame(0);
    node->InsertKeyFrame(1);
    node->AddKeyFrame();
    EXPECT_EQ(node->Key(), (AOD { 2.0, 0.0, 3.0, 0.0 }));
    // One number stands for all four channels, so a new key's colour is zero in alpha too.
    const std::uint8_t expected[] = { 2, 0, 3, 0 };
    ASSERT_EQ(node->Value().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Color4bEqual(
            node->Value()[i], MakeColor4b(expected[i], expected[i], expected[i], expected[i])))
            << i;
}

TEST_F(KivoInterpolator, ValuesShorterThanKeysStayWithinTheirArray)
{
    // A file may carry fewer values than keys: the steps touch each array within its bounds.
    auto node = New<TKivo_Interpolatorv3fv>();
    node->SetKey({ 1.0, 2.0, 3.0 });
    node->SetValue({ MakeVector3f(1, 0, 0) });
    // Index 2 is a valid key but lies past the single value, so only the key goes.
    node->DeleteKeyFrame(2);
    EXPECT_EQ(node->Key(), (AOD { 1.0, 2.0 }));
    EXPECT_EQ(node->Value().size(), 1u);
    // Place 2 is the end of the two keys but beyond the end of the one value, so no value is added
    // and the arrays stay unequal in length.
    node->InsertKeyFrame(2);
    EXPECT_EQ(node->Key(), (AOD { 1.0, 2.0, 0.0 }));
    EXPECT_EQ(node->Value().size(), 1u);
}

TEST_F(KivoInterpolator, DurationIsTheLatestKeyWhateverItsPlace)
{
    auto node = New<TKivo_Interpolator>();
    // The latest time stands first and the last key is 1.0, so reading the final key instead of
    // searching for the largest would fail.
    node->SetKey({ 3.0, -5.0, 1.0 });
    EXPECT_DOUBLE_EQ(node->Duration(), 3.0);
    // A key earlier than -1 cannot lower the result.
    node->SetKey({ -4.0 });
    EXPECT_DOUBLE_EQ(node->Duration(), -1.0) << "the duration starts from -1";
}

TEST_F(KivoInterpolator, ClonesKeepTheirClassAndValues)
{
    auto v = New<TKivo_Interpolatorv3fv>();
    v->SetName("Path");
    v->SetKey({ 0.5 });
    v->SetValue({ MakeVector3f(1, 2, 3) });
    v->SetTime(0.75);
    auto copy = v->Clone();
    // The clone arrives as a base node pointer, and the cast succeeds only if the copy is of the
    // derived class, which holds the values.
    auto* cv = dynamic_cast<TKivo_Interpolatorv3fv*>(copy.get());
    ASSERT_NE(cv, nullptr);
    EXPECT_EQ(cv->Name(), "Path");
    EXPECT_EQ(cv->Key(), (AOD { 0.5 }));
    EXPECT_DOUBLE_EQ(cv->Time(), 0.75);
    ASSERT_EQ(cv->Value().size(), 1u);
    EXPECT_FLOAT_EQ(cv->Value()[0].z, 3.0f);

    auto c = New<TKivo_Interpolatorc4bv>();
    c->SetValue({ MakeColor4b(9, 8, 7, 6) });
    auto ccopy = c->Clone();
    auto* cc = dynamic_cast<TKivo_Interpolatorc4bv*>(ccopy.get());
    ASSERT_NE(cc, nullptr);
    ASSERT_EQ(cc->Value().size(), 1u);
    EXPECT_TRUE(Color4bEqual(cc->Value()[0], MakeColor4b(9, 8, 7, 6)));

    auto plain = New<TKivo_Interpolator>();
    plain->SetKey({ 2.0 });
    auto pcopy = plain->Clone();
    ASSERT_NE(dynamic_cast<TKivo_Interpolator*>(pcopy.get()), nullptr);
    // The duration follows from the keys, so 2.0 shows that the key list was copied as well.
    EXPECT_DOUBLE_EQ(pcopy->Duration(), 2.0);
}

TEST_F(KivoInterpolator, FieldsReachTheValuesThroughTheTable)
{
    // Undoable edits and the reader set values through the field table only.
    auto node = New<TKivo_Interpolatorc4bv>();
    // The lower-case name finds the field listed as "Key", so lookup by name ignores letter case.
    auto* keys = dynamic_cast<TFielddv*>(node->GetField("key"));
    // The field called "Fraction" is the one behind Time().
    auto* time = dynamic_cast<TFieldd*>(node->GetField("Fraction"));
    auto* values = dynamic_cast<TFieldc4bv*>(node->GetField("Value"));
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(time, nullptr);
    ASSERT_NE(values, nullptr);
    keys->setMethod({ 1.0, 4.0 });
    time->setMethod(0.5);
    values->setMethod({ MakeColor4b(1, 2, 3, 4), MakeColor4b(5, 6, 7, 8) });
    EXPECT_EQ(node->Key(), (AOD { 1.0, 4.0 }));
    EXPECT_DOUBLE_EQ(node->Time(), 0.5);
    EXPECT_EQ(values->getMethod().size(), 2u);
    // The duration already reflects keys written through the field, with no further call in
    // between.
    EXPECT_DOUBLE_EQ(node->Duration(), 4.0);
}

} // namespace
