// Compatibility fixes whose host application decides: the host binds its creation predicates
// before the fix table is first built, and those answers then rule every new feature. The table
// is built once per process, so this mode has its own executable.
#include "fix_tables.h"

#include <kernel/status.h>
#include <store/fix_bits.h>

#include <qb/registry.h>

#include <gtest/gtest.h>

#include <vector>

using fix_test::bits_table;

namespace {

std::vector<int32_t> asked; // the fix numbers the host predicates were called with

int host_says_no(int32_t fix) {
    asked.push_back(fix);
    return 0;
}

int host_says_yes(int32_t fix) {
    asked.push_back(fix);
    return 1;
}

int host_says_two(int32_t fix) {
    asked.push_back(fix);
    return 2; // any nonzero answer lets the fix be set
}

} // namespace

TEST(FixHost, HostPredicatesBoundBeforeTheTableRuleNewFeatures) {
    ASSERT_NE(tal_bind("get_show_axes_for_extr_arcs", reinterpret_cast<tal_func>(host_says_no)), 0);
    ASSERT_NE(tal_bind("is_smt_runmode", reinterpret_cast<tal_func>(host_says_yes)), 0);
    ASSERT_NE(tal_bind("sket_skip_altedge_for_oe", reinterpret_cast<tal_func>(host_says_two)), 0);
    ASSERT_NE(tal_bind("rnd_set_use_old_stop_def", reinterpret_cast<tal_func>(host_says_no)), 0);

    int32_t count = 0;
    load_fix_table(nullptr, &count);
    EXPECT_EQ(count, 4629);

    // A binding made once the table exists is not seen.
    ASSERT_NE(tal_bind("get_wedm_utils", reinterpret_cast<tal_func>(host_says_no)), 0);

    bits_table bits;
    asked.clear();
    ASSERT_EQ(set_all_version_fixes(&bits.table), K_OK);
    struct host_case {
        int32_t fix;
        int expected;
    };
    const host_case cases[] = {
        {107, 0},  // host answers 0
        {231, 1},  // host answers 1
        {4087, 1}, // host answers 2
        {3863, 0}, // host answers 0
        {645, 1},  // bound too late: a plain fix
        {754, 1},  // never bound: a plain fix
    };
    for (const host_case& c : cases)
        EXPECT_EQ(fidtab_fix_bit_test(&bits.table, c.fix), c.expected) << c.fix;
    // Each host predicate is asked about its own fix, once, in ascending order.
    EXPECT_EQ(asked, (std::vector<int32_t>{107, 231, 3863, 4087}));
    EXPECT_EQ(bits.set_bits(), 4629 - 32 - 2);

    // An older release does not reach the host's fixes, which have no release of their own.
    bits_table older;
    {
        fix_test::release_level in_force(20);
        set_all_version_fixes(&older.table);
    }
    EXPECT_EQ(fidtab_fix_bit_test(&older.table, 231), 1);
    EXPECT_EQ(fidtab_fix_bit_test(&older.table, 107), 0);
    EXPECT_EQ(fidtab_fix_bit_test(&older.table, 2), 1);  // release 19
    EXPECT_EQ(fidtab_fix_bit_test(&older.table, 11), 0); // release 21

    // The host's rule decides creation only; set_fix_for_version goes by the release.
    bits_table by_version;
    EXPECT_EQ(set_fix_for_version(&by_version.table, 107, 0), K_OK);
    EXPECT_EQ(fidtab_fix_bit_test(&by_version.table, 107), 1);
}
