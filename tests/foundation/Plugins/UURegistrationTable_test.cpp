// A catalogue's registration table: empty until a family hands it rows, rows seen in the
// order they were handed over, a table handed over twice kept once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Plugins/UURegistrationTable.h"

namespace {

struct Row {
    const char* name;
    int value;
};

std::vector<std::string> names(const UURegistrationTable<Row>& table)
{
    std::vector<std::string> out;
    for (const Row& row : table.rows())
        out.push_back(row.name);
    return out;
}

} // namespace

TEST(UURegistrationTable, RowsInHandOverOrderAndRepeatsIgnored)
{
    static const Row first[] = {{"a", 1}, {"b", 2}};
    static const Row second[] = {{"c", 3}};
    UURegistrationTable<Row> table;
    EXPECT_TRUE(table.rows().empty()) << "nothing handed over: nothing found";

    struct Step {
        std::span<const Row> rows;
        bool added;
        std::vector<std::string> seen;
    };
    const Step steps[] = {
        {first, true, {"a", "b"}},
        {second, true, {"a", "b", "c"}},
        {first, false, {"a", "b", "c"}}, // the same table again adds nothing
        {second, false, {"a", "b", "c"}},
        {std::span<const Row>(first, 1), true, {"a", "b", "c", "a"}}, // other rows of the same array
    };
    for (const Step& step : steps) {
        EXPECT_EQ(table.add(step.rows), step.added);
        EXPECT_EQ(names(table), step.seen);
    }
}
