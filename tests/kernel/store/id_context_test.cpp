// The id context: installing, reading back and the consistency reports of set_fid_mode.
#include <store/id_context.h>

#include <kernel/status.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Every test leaves the context as the process found it.
class IdContext : public testing::Test {
protected:
    void TearDown() override { set_fid_mode(KEY_NONE, nullptr, K_NOT_USED); }
    fid_tab table_a{};
    fid_tab table_b{};
};

struct context_case {
    int32_t mode;
    bool with_table;
    int32_t feat_id;
    const char* report; // the line set_fid_mode must write, or null for none
};

} // namespace

TEST_F(IdContext, EveryModeIsInstalledAndReadBack) {
    const context_case cases[] = {
        {KEY_ASSIGN, true, 5, nullptr},
        {KEY_REASSIGN, true, 6, nullptr},
        {KEY_REUSE, true, 7, nullptr},
        {KEY_NO_FID, true, K_NOT_USED, nullptr},
        {KEY_NONE, false, K_NOT_USED, nullptr},
        // Broken rules are reported, and the context is installed all the same.
        {KEY_ASSIGN, false, 5, "id_mode != KEY_NONE but: idtab_ptr = NULL"},
        {KEY_REUSE, true, K_NOT_USED,
         "id_mode != KEY_NONE or KEY_NO_FID but: feat_id = K_NOT_USED"},
        {KEY_NO_FID, false, K_NOT_USED, "id_mode = KEY_NO_FID but: idtab_ptr = NULL"},
        {KEY_NO_FID, true, 3, "id_mode = KEY_NO_FID but: feat_id != K_NOT_USED"},
        {KEY_NONE, true, K_NOT_USED, "id_mode = KEY_NONE but: idtab_ptr != NULL"},
        {KEY_NONE, false, 4, "id_mode = KEY_NONE but: feat_id != K_NOT_USED"},
    };
    for (const context_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " feature " << c.feat_id);
        fid_tab* want = c.with_table ? &table_a : nullptr;
        testing::internal::CaptureStderr();
        set_fid_mode(c.mode, want, c.feat_id);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.report) {
            EXPECT_NE(err.find("set_fid_mode"), std::string::npos) << err;
            EXPECT_NE(err.find(c.report), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        int32_t mode = 99, feat_id = 99;
        fid_tab* table = &table_b;
        EXPECT_EQ(get_fid_mode(&mode, &table, &feat_id), K_OK);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(table, want);
        EXPECT_EQ(feat_id, c.feat_id);
        EXPECT_EQ(cur_id_mode(), c.mode);
        EXPECT_EQ(cur_id_table(), want);
        EXPECT_EQ(cur_id_feat_id(), c.feat_id);
        EXPECT_EQ(id_context_has_table(), c.with_table ? 1 : 0);
    }
}

TEST_F(IdContext, UnknownModeIsReportedAndLeavesTheContext) {
    set_fid_mode(KEY_REUSE, &table_a, 5);
    for (int32_t bad : {7, 3, -3, -100}) {
        SCOPED_TRACE(bad);
        // With a table and a feature id nothing but the mode is wrong: no rule line, no change.
        set_fid_mode(bad, &table_b, 9);
        int32_t mode = 0, feat_id = 0;
        fid_tab* table = nullptr;
        EXPECT_EQ(get_fid_mode(&mode, &table, &feat_id), K_OK);
        EXPECT_EQ(mode, KEY_REUSE);
        EXPECT_EQ(table, &table_a);
        EXPECT_EQ(feat_id, 5);
    }
    // The rule lines still come out for an unknown mode without a table.
    testing::internal::CaptureStderr();
    set_fid_mode(7, nullptr, K_NOT_USED);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("id_mode != KEY_NONE but: idtab_ptr = NULL"), std::string::npos) << err;
    EXPECT_EQ(cur_id_table(), &table_a);
}

TEST_F(IdContext, NullOutputsAreSkipped) {
    set_fid_mode(KEY_REASSIGN, &table_b, 12);
    EXPECT_EQ(get_fid_mode(nullptr, nullptr, nullptr), K_OK);
    fid_tab* table = nullptr;
    EXPECT_EQ(get_fid_mode(nullptr, &table, nullptr), K_OK);
    EXPECT_EQ(table, &table_b);
}

TEST_F(IdContext, SavedContextIsRestoredAroundNestedCreation) {
    // The pattern every feature follows: save, work in its own context, put the old one back.
    set_fid_mode(KEY_REUSE, &table_a, 3);
    int32_t saved_mode = 0, saved_feat = 0;
    fid_tab* saved_table = nullptr;
    ASSERT_EQ(get_fid_mode(&saved_mode, &saved_table, &saved_feat), K_OK);
    set_fid_mode(KEY_ASSIGN, &table_b, 8);
    EXPECT_EQ(cur_id_feat_id(), 8);
    set_fid_mode(saved_mode, saved_table, saved_feat);
    EXPECT_EQ(cur_id_mode(), KEY_REUSE);
    EXPECT_EQ(cur_id_table(), &table_a);
    EXPECT_EQ(cur_id_feat_id(), 3);
}
