// The increment's time stamp when the persistent-object layer binds its record: the increment
// stores it in that record's form. Binding is process-wide, so this runs in an executable of
// its own.
#include <store/incr_schema.h>
#include <store/part_schema.h>

#include <regen/part_backup.h>
#include <xml/pobj.h>

#include <qb/registry.h>
#include <qb/ugc_dd.h>

#include <gtest/gtest.h>

#include <cstddef>

namespace {

TEST(IncrSchemaHost, TimeStampTakesTheRecordBoundUnderItsName) {
    setup_model_schema();
    ASSERT_TRUE(tal_bind("ddf_uobj_id", reinterpret_cast<tal_func>(&ddf_uobj_id)));
    ugc_dd_entry* incr = incr_dd_find_record("forward_incr");
    ASSERT_EQ(incr_adjust(incr, nullptr), nullptr);
    const ugc_dd_entry* stamp = ugc_find_dd_entry(incr, "time_stamp");
    ASSERT_NE(stamp, nullptr);
    const ugc_dd_entry* bound = ddf_uobj_id();
    EXPECT_EQ(stamp->kind, bound->kind);
    EXPECT_EQ(stamp->members, bound->members);
    ASSERT_EQ(stamp->member_count, 3);
    EXPECT_STREQ(stamp->members[0].name, "time_sec");
    // The field keeps its own name and place.
    EXPECT_STREQ(stamp->name, "time_stamp");
    EXPECT_EQ(stamp->mem_offset, static_cast<int32_t>(offsetof(topo_increment, time_stamp)));
}

} // namespace
