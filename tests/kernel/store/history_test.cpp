// The history duplicate-key check switch.
#include <store/history.h>

#include <gtest/gtest.h>

namespace {

TEST(HistoryDuplicateCheck, AppliesExceptForImportAndTypelessHistoriesOrWhenSwitchedOff) {
    struct Case {
        int32_t type;
        int applies;
    };
    // 212 is the import feature's history type; -1 a record without a history type.
    const Case cases[] = {{0, 1}, {1, 1}, {203, 1}, {211, 1}, {212, 0}, {213, 1}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(hist_dup_check_applies(nullptr, c.type), c.applies) << c.type;

    set_hist_dup_check_off(1);
    for (const Case& c : cases)
        EXPECT_EQ(hist_dup_check_applies(nullptr, c.type), 0) << c.type;

    set_hist_dup_check_off(0);
    EXPECT_EQ(hist_dup_check_applies(nullptr, 203), 1);
}

} // namespace
