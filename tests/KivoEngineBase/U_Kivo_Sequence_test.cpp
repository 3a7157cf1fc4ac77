// Sequences: durations, neighbours and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KivoTimingFixtures.h"
#include "U_Kivo_Sequence.h"

namespace {

using KivoSequence = KivoBaseTypesTest;

TEST_F(KivoSequence, NewSequenceLastsFourSeconds)
{
    auto sequence = New<TKivo_Sequence>();
    EXPECT_DOUBLE_EQ(sequence->Duration(), 4.0);
    EXPECT_EQ(sequence->GetNodeType(), "TKivo_Sequence");
    EXPECT_EQ(sequence->Back, nullptr);
    EXPECT_EQ(sequence->Next, nullptr);
    // The sequence adds one field to what it inherits, and Duration sits at index 1.
    ASSERT_EQ(sequence->FieldCount(), 2);
    EXPECT_EQ(sequence->GetFieldName(1), "Duration");
}

TEST_F(KivoSequence, DurationIsNeverNegative)
{
    // NaN fails every ordered comparison, so a plain "less than zero" test would let it through;
    // it has to end up as 0. The 1e-9 row shows that a tiny positive duration is kept and not
    // rounded away.
    const struct {
        double set, stored;
    } cases[] = {
        { 2.5, 2.5 },
        { -2.0, 0.0 },
        { 0.0, 0.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0 },
        { 1e-9, 1e-9 },
    };
    for (const auto& c : cases) {
        auto sequence = New<TKivo_Sequence>();
        sequence->SetDuration(c.set);
        EXPECT_EQ(sequence->Duration(), c.stored) << c.set;
        // The file path goes through the same setter.
        auto* field = dynamic_cast<TFieldd*>(sequence->GetField("Duration"));
        ASSERT_NE(field, nullptr);
        field->setMethod(c.set);
        EXPECT_EQ(field->getMethod(), c.stored);
    }
}

TEST_F(KivoSequence, CloneIsASequenceWithoutNeighbours)
{
    auto sequence = New<TKivo_Sequence>();
    auto next = New<TKivo_Sequence>();
    // Next takes a plain pointer, and the local variable keeps ownership of the neighbour.
    sequence->Next = next.get();
    sequence->SetName("Intro");
    sequence->SetDuration(7.5);
    auto copy = sequence->Clone();
    auto* clone = dynamic_cast<TKivo_Sequence*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Name(), "Intro");
    EXPECT_DOUBLE_EQ(clone->Duration(), 7.5);
    // The link is not copied with the name and duration, so the clone does not point into the
    // original's chain.
    EXPECT_EQ(clone->Next, nullptr);
}

} // namespace
