// Releasing a model leaves the session's name lists with what other models hold there: only the
// model's own item goes.
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_model.h>

#include <kernel/status.h>
#include <units/unit_db.h>

#include <gtest/gtest.h>

namespace {

constexpr int32_t kPartType = 2;
constexpr int32_t kPartList = 2;

TEST(FreeModelNames, AModelLeavesOnlyItsOwnItem) {
    ASSERT_EQ(um_initiate_std(0), K_OK);
    bind_name_list_funcs();
    sld_part* listed = alloc_part_model();
    listed->type = kPartType;
    const int32_t id = add_new_object_to_namelist(u"KEPT_BRACKET", listed, 0, kPartType);
    ASSERT_GE(id, 0);
    listed->id = id;
    ASSERT_EQ(get_name_list_item_model(kPartList, id), listed);

    // A model that was never listed but carries the same id (a copy, or a part read under a
    // number of its own) must not take the other model's item with it.
    sld_part* stranger = alloc_part_model();
    stranger->type = kPartType;
    stranger->id = id;
    free_g_model(stranger);
    EXPECT_EQ(get_name_list_item_model(kPartList, id), listed);

    free_g_model(listed);
    EXPECT_EQ(get_name_list_item_model(kPartList, id), nullptr);
}

} // namespace
