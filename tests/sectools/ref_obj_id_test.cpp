// The id of a referenced record is its first word; a null reference is refused.
#include <sectools/ref_obj_id.h>

#include <kernel/status.h>

#include <gtest/gtest.h>

TEST(GetRefObjId, FirstWordOfTheRecord) {
    const int32_t record[3] = {4711, 9, 12};
    int32_t id = -1;
    EXPECT_EQ(get_ref_obj_id(record, &id), K_OK);
    EXPECT_EQ(id, 4711);
    EXPECT_EQ(get_ref_obj_id(record, nullptr), K_OK);
    id = -5;
    EXPECT_EQ(get_ref_obj_id(nullptr, &id), K_INVALID_INPUT);
    EXPECT_EQ(id, -5);
}
