// Object and model types to the session's name lists. The expected lists are the published map,
// written out here row by row.
#include <xml/pobj.h>

#include <gtest/gtest.h>

#include <set>

namespace {

struct type_row {
    int32_t type;
    int32_t list;
};

constexpr type_row kMap[] = {
    // Assemblies and parts, under their older and newer codes.
    {1, 4},
    {10016, 4},
    {2, 2},
    {10017, 2},
    {10030, 2},
    {4, 5},
    {7, 8},
    {11, 8},
    {16, 8},
    {19, 6},
    {20, 7},
    {27, 16},
    {33, 9},
    {37, 10},
    {105, 11},
    {116, 13},
    {121, 14},
    {122, 15},
    {303, 17},
    {634, 18},
    // No list: neighbours of listed codes, the third model kind, zero and negatives.
    {0, -1},
    {3, -1},
    {5, -1},
    {10015, -1},
    {10018, -1},
    {10029, -1},
    {10031, -1},
    {629, -1},
    {633, -1},
    {635, -1},
    {-1, -1},
    {INT32_MIN, -1},
    {INT32_MAX, -1},
};

TEST(NameListTypes, EveryTypeGoesToItsListOrToNone) {
    for (const type_row& row : kMap) {
        EXPECT_EQ(name_list_index_of_type(row.type), row.list) << "type " << row.type;
        EXPECT_EQ(name_list_of_model_type(row.type), row.list) << "type " << row.type;
    }
}

// Only the listed codes have a list: a stray row, or a range test in place of exact codes, would
// give some other code a list.
TEST(NameListTypes, NoOtherCodeHasAList) {
    std::set<int32_t> listed;
    for (const type_row& row : kMap)
        if (row.list != -1)
            listed.insert(row.type);
    std::set<int32_t> found;
    for (int32_t type = -1000; type <= 20000; ++type)
        if (name_list_index_of_type(type) != -1)
            found.insert(type);
    EXPECT_EQ(found, listed);
}

} // namespace
