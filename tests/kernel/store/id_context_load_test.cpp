// The id context as the process starts: nothing has set it yet.
#include <store/id_context.h>

#include <kernel/status.h>

#include <gtest/gtest.h>

TEST(IdContextAtLoad, IsKeyNoneWithoutTableOrFeature) {
    int32_t mode = 7, feat_id = 7;
    fid_tab* table = reinterpret_cast<fid_tab*>(&mode);
    EXPECT_EQ(get_fid_mode(&mode, &table, &feat_id), K_OK);
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(feat_id, -1);
    EXPECT_EQ(id_context_has_table(), 0);
}
