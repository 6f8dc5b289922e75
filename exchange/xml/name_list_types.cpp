// Object and model types to the session's name lists.
#include <xml/pobj.h>

namespace {

struct type_list_row {
    int32_t type;
    int32_t list;
};

// Several type codes share a list: the newer codes of assemblies and parts (10016, 10017, 10030)
// are kept with the older ones, and 7, 11 and 16 are one kind of object under three codes.
constexpr type_list_row kTypeLists[] = {
    {1, 4},    {10016, 4}, {2, 2},    {10017, 2}, {10030, 2}, {4, 5},    {7, 8},
    {11, 8},   {16, 8},    {19, 6},   {20, 7},    {27, 16},   {33, 9},   {37, 10},
    {105, 11}, {116, 13},  {121, 14}, {122, 15},  {303, 17},  {634, 18},
};

constexpr int32_t kNoList = -1;

} // namespace

int32_t name_list_index_of_type(int32_t type) {
    for (const type_list_row& row : kTypeLists)
        if (row.type == type)
            return row.list;
    return kNoList;
}

int32_t name_list_of_model_type(int32_t model_type) {
    return name_list_index_of_type(model_type);
}
