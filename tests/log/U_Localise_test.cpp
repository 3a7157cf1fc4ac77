/*
 * Checks what Localise returns as localisers come and go: without one a text passes unchanged, and
 * the first one registered stays in charge until it is destroyed. The helper class registers in
 * its constructor and unregisters in its destructor, so the lifetime of the objects alone drives
 * each case.
 */
#include "U_Localise.h"

#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace {

using Table = std::map<std::string, std::string>;

// A localiser with a fixed table that registers itself as the localiser component does.
class TableLocaliser : public ILocaliser {
public:
    explicit TableLocaliser(std::map<std::string, std::string> table)
        : table_(std::move(table))
    {
        RegisterApplicationLocaliser(this);
    }
    ~TableLocaliser() override { UnregisterApplicationLocaliser(this); }
    std::string localise(const std::string& original) override
    {
        const auto it = table_.find(original);
        return it == table_.end() ? original : it->second;
    }

private:
    std::map<std::string, std::string> table_;
};

TEST(Localise, TextsPassUnchangedWithoutALocaliser)
{
    for (const char* text : { "", "Publish", "%d pictures", "\xC3\xA9t\xC3\xA9" })
        EXPECT_EQ(Localise(text), text);
}

TEST(Localise, FirstLocaliserCreatedWins)
{
    auto first = std::make_unique<TableLocaliser>(Table { { "Publish", "Publier" } });
    EXPECT_EQ(Localise("Publish"), "Publier");
    EXPECT_EQ(Localise("publish"), "publish"); // letter case counts
    {
        TableLocaliser second(Table { { "Publish", "Veroeffentlichen" } });
        EXPECT_EQ(Localise("Publish"), "Publier");
    }
    EXPECT_EQ(Localise("Publish"), "Publier"); // destroying the second left the first
    // The second was turned away while the first lived, and is gone by now. Only destroying the
    // first frees the place, which the third can then take.
    first.reset();
    EXPECT_EQ(Localise("Publish"), "Publish");
    TableLocaliser third(Table { { "Publish", "Pubblica" } });
    EXPECT_EQ(Localise("Publish"), "Pubblica");
}

} // namespace
