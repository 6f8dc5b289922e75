// The kernel library's one-time initialisation: the entity type table exists after the first
// call, and a second call does nothing.
#include <hooks/kernel_library.h>
#include <sectools/ent_type.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InitGeomtoolsLib, BuildsTheEntityTypeTableOnce) {
    // The first run answers whether "partkey_put" ended up bound: it is.
    EXPECT_NE(init_geomtools_lib(), 0);
    testing::internal::CaptureStderr();
    const ent_type_info* line = get_ent_info_by_type(SEC_ENT_LINE);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->size, static_cast<int32_t>(sizeof(sec_line)));
    EXPECT_EQ(get_ent_info_by_type(SEC_ENT_SKETCHED_TEXT)->type, SEC_ENT_SKETCHED_TEXT);

    // A second run would register every type again and report each one twice defined.
    EXPECT_EQ(init_geomtools_lib(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(get_ent_info_by_type(SEC_ENT_LINE), line);
}

} // namespace
