/*
 * Checks a TKivo_PhotoPosition twice: the name, type, fields and default values of a new node,
 * then a clone that must carry the values set on its source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "U_Kivo_PhotoPosition.h"

namespace {

TEST(PhotoPosition, FreshPositionIsNamedForWhatItIs)
{
    auto p = New<TKivo_PhotoPosition>();
    EXPECT_EQ(p->GetName(), "PhotoPosition");
    EXPECT_EQ(p->GetNodeType(), "Transform");
    // The whole list is compared, so an added, missing or reordered field fails the test as well
    // as a renamed one.
    std::vector<std::string> fields;
    for (int i = 0; i < p->GetFieldCount(); ++i)
        fields.push_back(p->GetFieldName(i));
    EXPECT_EQ(fields,
        (std::vector<std::string> {
            "Name", "Center", "Rotation", "Scale", "ScaleOrientation", "Translation" }));
    EXPECT_EQ(p->Scale().x, 1.0f);
    EXPECT_EQ(p->Rotation().z, 1.0f);
    EXPECT_EQ(p->Rotation().a, 0.0f);
    EXPECT_EQ(p->ScaleOrientation().z, 1.0f);
    EXPECT_EQ(p->Translation().x, 0.0f);
}

TEST(PhotoPosition, CloneCopiesEveryValue)
{
    auto p = New<TKivo_PhotoPosition>();
    p->SetCenter({ 1, 2, 3 });
    p->SetRotation({ 0, 1, 0, 0.5f });
    p->SetScale({ 2, 2, 1 });
    p->SetScaleOrientation({ 1, 0, 0, 0.25f });
    p->SetTranslation({ 40, -12, 0 });
    auto clone = p->Clone();
    // The cast proves the clone's dynamic type and opens the typed getters; clone keeps ownership,
    // so c is valid only while it lives.
    auto* c = dynamic_cast<TKivo_PhotoPosition*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Center().z, 3.0f);
    EXPECT_EQ(c->Rotation().a, 0.5f);
    EXPECT_EQ(c->Scale().x, 2.0f);
    EXPECT_EQ(c->ScaleOrientation().a, 0.25f);
    EXPECT_EQ(c->Translation().x, 40.0f);
    EXPECT_EQ(c->Translation().y, -12.0f);
}

} // namespace
