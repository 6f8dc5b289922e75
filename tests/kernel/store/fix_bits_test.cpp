// Compatibility fix bits with no host application bound: the catalogue and its table, the bits a
// feature gets at each release level, the bit operations, and the answers for the feature being
// regenerated. The fix table is built once per process, so the host predicates have their own
// executable (fix_bits_host_test).
#include "fix_tables.h"
#include "store_parts.h"

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/fix_bits.h>
#include <store/fix_predicates.h>
#include <store/id_context.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>

#include <qb/registry.h>

#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using fix_test::bits_table;
using fix_test::context_scope;
using fix_test::release_level;

namespace {

constexpr int32_t retired[] = {216, 548, 679, 682, 683, 684, 685, 686, 687, 688, 689};
constexpr int32_t vetoed[] = {349,  391,  395,  396,  405,  408,  409,  414,  416,  453,  469,
                              489,  501,  545,  574,  648,  822,  925,  954,  1021, 1022, 1165,
                              1248, 1374, 1744, 1355, 2337, 2526, 3528, 3850, 3972, 142};

using qb_test::stderr_of;

} // namespace

// ---- The catalogue and the fix table

TEST(FixCatalogue, TableHoldsEveryNumberButTheRetiredOnes) {
    fix_entry* base = nullptr;
    int32_t count = 0;
    load_fix_table(&base, &count);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(count, 4629);
    EXPECT_EQ(max_fix_number(), 4639);

    std::set<int32_t> numbers;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
            EXPECT_LT(base[i - 1].fix, base[i].fix) << "at " << i;
        }
        numbers.insert(base[i].fix);
    }
    for (int32_t fix : retired) {
        EXPECT_EQ(numbers.count(fix), 0u) << fix;
        EXPECT_EQ(find_fix_entry(fix), nullptr) << fix;
    }
    // Every other number of 0 to 4639 is there: 4640 numbers less the 11 retired.
    EXPECT_EQ(*numbers.begin(), 0);
    EXPECT_EQ(*numbers.rbegin(), 4639);
    EXPECT_EQ(numbers.size(), 4640u - std::size(retired));
    for (int32_t outside : {-1, 4640, 5000})
        EXPECT_EQ(find_fix_entry(outside), nullptr) << outside;

    // Built once: later calls hand out the same table; either output may be left out.
    fix_entry* again = nullptr;
    load_fix_table(&again, nullptr);
    EXPECT_EQ(again, base);
    int32_t count_again = 0;
    load_fix_table(nullptr, &count_again);
    EXPECT_EQ(count_again, 4629);
}

TEST(FixCatalogue, DescriptionTableIsClosedAndCarriesTheKnownNotes) {
    const fix_descr* rows = fix_descr_table();
    int32_t n = 0;
    while (rows[n].fix != -1)
        ++n;
    EXPECT_EQ(n, 4629);
    EXPECT_EQ(rows[0].fix, 0);
    EXPECT_EQ(rows[n - 1].fix, 4639);

    struct note {
        int32_t fix;
        const char* text;
    };
    const note notes[] = {
        {0, "rmv scars before"},
        {1, "rmv scars after"},
        {9, "rmv all scars after"},
        {107, "create axes for all extrud. arcs"},
        {615, "Merge old and new corr params in bbl."},
        {626, "Merge old and new corr params in bbl."},
        {108, "Fix bent side surfaces history."},
        {2337, "Always set to 0. Must be set to 1 by hand for the feature which needs to reproduce "
               "regeneration."},
        {4590, "Duplicated flag to fix missed original creation flag."},
    };
    for (const note& expected : notes) {
        const fix_descr* row = nullptr;
        for (int32_t i = 0; i < n && row == nullptr; ++i)
            if (rows[i].fix == expected.fix)
                row = &rows[i];
        ASSERT_NE(row, nullptr) << expected.fix;
        ASSERT_NE(row->description, nullptr) << expected.fix;
        EXPECT_STREQ(row->description, expected.text);
    }
}

TEST(FixCatalogue, EntriesCarryTheirReleaseAndCreationRule) {
    struct entry_case {
        int32_t fix;
        int32_t release;
        bool vetoed;
    };
    const entry_case cases[] = {
        {0, 73, false},
        {2, 19, false},
        {75, 999999999, false},
        {430, 630, false},
        {677, 814, false},
        {1152, 1029, false},
        {142, -1, true},
        {349, -1, true},
        {2337, -1, true},
        {3972, -1, true},
        {4639, -1, false},
        {3000, -1, false},
        // A host-decided fix whose name nobody bound is a plain fix.
        {107, -1, false},
        {4087, -1, false},
    };
    for (const entry_case& c : cases) {
        SCOPED_TRACE(c.fix);
        const fix_entry* entry = find_fix_entry(c.fix);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->fix, c.fix);
        EXPECT_EQ(entry->release, c.release);
        EXPECT_EQ(entry->predicate != nullptr, c.vetoed);
        if (entry->predicate != nullptr) {
            EXPECT_EQ(entry->predicate(c.fix), 0);
        }
    }
    // 63 versioned fixes and, with no host bound, the 32 vetoed ones as the only rules.
    fix_entry* base = nullptr;
    int32_t count = 0;
    load_fix_table(&base, &count);
    int32_t versioned = 0, ruled = 0;
    for (int32_t i = 0; i < count; ++i) {
        versioned += base[i].release != -1;
        ruled += base[i].predicate != nullptr;
    }
    EXPECT_EQ(versioned, 63);
    EXPECT_EQ(ruled, 32);
}

// ---- The bits a new feature gets

// Features created while models of different releases are read keep the fixes of their release
// for good: fix n is on when its release is not newer than the level in force.
TEST(FixCreation, FeaturesCreatedUnderEachReleaseLevelAnswerTheirFixes) {
    // Columns: 2 (release 19), 0 (73), 9 (159), 901 (1011), 1030 (1025), 1152 (1029),
    // 75 (999999999), 349 (vetoed), 107 (host, unbound), 4000 (plain), 216 (retired).
    const int32_t fixes[] = {2, 0, 9, 901, 1030, 1152, 75, 349, 107, 4000, 216};
    struct level_case {
        int32_t level; // -1: no model being read, the current release in force
        int expected[std::size(fixes)];
    };
    const level_case levels[] = {
        {18, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}},        {19, {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}},
        {100, {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0}},       {1011, {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0}},
        {1025, {1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0}},      {1029, {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0}},
        {999999999, {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0}}, {-1, {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0}},
    };
    struct made_feature {
        bits_table bits;
        td_feature_record feature{};
    };
    made_feature made[std::size(levels)];
    for (size_t i = 0; i < std::size(levels); ++i) {
        made[i].feature.idtab_ptr = &made[i].bits.table;
        if (levels[i].level >= 0) {
            release_level in_force(levels[i].level);
            ASSERT_EQ(set_all_version_fixes(&made[i].bits.table), K_OK);
        } else {
            ASSERT_EQ(set_all_version_fixes(&made[i].bits.table), K_OK);
        }
    }
    // Asked later, with no model being read: the bits, not the level now, answer.
    for (size_t i = 0; i < std::size(levels); ++i)
        for (size_t j = 0; j < std::size(fixes); ++j)
            EXPECT_EQ(feat_fix_is_on(&made[i].feature, fixes[j]), levels[i].expected[j])
                << "level " << levels[i].level << " fix " << fixes[j];
}

TEST(FixCreation, CountsOfSetBitsFollowTheCatalogue) {
    // The current release: every fix but the 32 vetoed ones.
    bits_table now;
    set_all_version_fixes(&now.table);
    EXPECT_EQ(now.set_bits(), 4629 - 32);
    for (int32_t fix : vetoed)
        EXPECT_EQ(fidtab_fix_bit_test(&now.table, fix), 0) << fix;
    for (int32_t fix : retired)
        EXPECT_EQ(fidtab_fix_bit_test(&now.table, fix), 0) << fix;
    for (int32_t past = 4640; past < FIX_BIT_WORDS * 32; ++past)
        EXPECT_EQ(fidtab_fix_bit_test(&now.table, past), 0) << past;

    // Release 1000: the seven fixes of later releases stay clear as well.
    bits_table older;
    {
        release_level in_force(1000);
        set_all_version_fixes(&older.table);
    }
    EXPECT_EQ(older.set_bits(), 4629 - 32 - 7);
    for (int32_t fix : {75, 901, 932, 961, 1030, 1031, 1152})
        EXPECT_EQ(fidtab_fix_bit_test(&older.table, fix), 0) << fix;
}

TEST(FixCreation, SettingTheVersionFixesNeverClearsABit) {
    bits_table bits;
    fidtab_fix_bit_set(&bits.table, 349, 1);  // vetoed: set by hand
    fidtab_fix_bit_set(&bits.table, 216, 1);  // no fix, but the bit exists
    fidtab_fix_bit_set(&bits.table, 1152, 1); // newer than the level below
    {
        release_level in_force(500);
        set_all_version_fixes(&bits.table);
    }
    for (int32_t fix : {349, 216, 1152})
        EXPECT_EQ(fidtab_fix_bit_test(&bits.table, fix), 1) << fix;
}

TEST(FixCreation, SetFixForVersionObeysTheReleaseUnlessForced) {
    struct version_case {
        int32_t level; // -1: none read
        int32_t fix;
        int32_t marker;
        int status;
        int expected;
    };
    const version_case cases[] = {
        {500, 75, FIX_MARKER_ALWAYS, K_OK, 1}, // forced past its release
        {500, 75, 0, K_OK, 0},
        {-1, 75, 0, K_OK, 1},
        {1029, 1152, 7, K_OK, 1},
        {1028, 1152, 7, K_OK, 0},
        {10, 4000, 0, K_OK, 1}, // no release: always passes
        {10, 349, 0, K_OK, 1},  // vetoed at creation only
        {-1, 216, FIX_MARKER_ALWAYS, K_OK, 1},
        {-1, 216, 0, K_INVALID_INPUT, 0}, // no fix number: no release to check
        {-1, 4672, FIX_MARKER_ALWAYS, K_INVALID_INPUT, 0},
        {-1, -3, FIX_MARKER_ALWAYS, K_INVALID_INPUT, 0},
    };
    for (const version_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " fix " << c.fix);
        bits_table bits;
        int status = -1;
        std::string err = stderr_of([&] {
            if (c.level >= 0) {
                release_level in_force(c.level);
                status = set_fix_for_version(&bits.table, c.fix, c.marker);
            } else {
                status = set_fix_for_version(&bits.table, c.fix, c.marker);
            }
        });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(bits.set_bits(), c.expected);
        if (c.expected) {
            EXPECT_EQ(fidtab_fix_bit_test(&bits.table, c.fix), 1);
        }
        EXPECT_EQ(err.empty(), c.status == K_OK) << err;
    }
}

// ---- Bit operations

TEST(FixBits, BitNIsBitNMod32OfWordNDiv32) {
    bits_table bits;
    fidtab_fix_bit_set(&bits.table, 0, 1);
    fidtab_fix_bit_set(&bits.table, 31, 1);
    fidtab_fix_bit_set(&bits.table, 33, 1);
    fidtab_fix_bit_set(&bits.table, 4671, 1);
    EXPECT_EQ(bits.word(0), 0x80000001u);
    EXPECT_EQ(bits.word(1), 0x2u);
    EXPECT_EQ(bits.word(145), 0x80000000u);
    EXPECT_EQ(bits.set_bits(), 4);

    // Any value but 1 clears; a clear bit stays clear.
    fidtab_fix_bit_set(&bits.table, 31, 2);
    fidtab_fix_bit_set(&bits.table, 0, 0);
    fidtab_fix_bit_set(&bits.table, 5, 0);
    fidtab_fix_bit_set(&bits.table, 6, -1);
    EXPECT_EQ(bits.word(0), 0u);
    EXPECT_EQ(fidtab_fix_bit_test(&bits.table, 33), 1);
    EXPECT_EQ(fidtab_fix491_on(&bits.table), 0);
    fidtab_fix_bit_set(&bits.table, 491, 1);
    EXPECT_EQ(fidtab_fix491_on(&bits.table), 1);
    EXPECT_EQ(bits.word(491 / 32), 1u << (491 % 32));
}

TEST(FixBits, BadTablesAndNumbersAreReportedAndChangeNothing) {
    bits_table bits;
    bits_table none(0);
    set_all_version_fixes(&bits.table);
    const int32_t before = bits.set_bits();
    struct bad_case {
        fid_tab* table;
        int32_t fix;
    };
    const bad_case cases[] = {
        {nullptr, 5},        {&none.table, 5},         {&bits.table, -1},
        {&bits.table, 4672}, {&bits.table, INT32_MIN}, {&bits.table, INT32_MAX},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.fix);
        int answer = -1;
        std::string err = stderr_of([&] { answer = fidtab_fix_bit_test(c.table, c.fix); });
        EXPECT_EQ(answer, 0);
        EXPECT_NE(err.find("fidtab_fix_bit_test"), std::string::npos) << err;
        err = stderr_of([&] {
            fidtab_fix_bit_set(c.table, c.fix, 1);
            fidtab_fix_bit_set(c.table, c.fix, 0);
        });
        EXPECT_NE(err.find("fidtab_fix_bit_set"), std::string::npos) << err;
    }
    EXPECT_EQ(bits.set_bits(), before);
    EXPECT_EQ(none.table.cr_flags_xar, nullptr);

    std::string err = stderr_of([&] {
        EXPECT_EQ(set_all_version_fixes(nullptr), K_INVALID_INPUT);
        EXPECT_EQ(set_all_version_fixes(&none.table), K_INVALID_INPUT);
        EXPECT_EQ(copy_fix_bits(nullptr, &bits.table), K_INVALID_INPUT);
        EXPECT_EQ(copy_fix_bits(&bits.table, nullptr), K_INVALID_INPUT);
        EXPECT_EQ(fidtab_fix_bits_ensure(nullptr, nullptr), K_INVALID_INPUT);
        EXPECT_EQ(set_fix_for_version(nullptr, 3, FIX_MARKER_ALWAYS), K_INVALID_INPUT);
    });
    for (const char* routine : {"set_all_version_fixes", "copy_fix_bits", "fidtab_fix_bits_ensure",
                                "set_fix_for_version"})
        EXPECT_NE(err.find(routine), std::string::npos) << routine;
    EXPECT_EQ(none.table.cr_flags_xar, nullptr);

    // A missing feature, or one without an id table, has no fix on.
    td_feature_record bare{};
    EXPECT_EQ(feat_fix_is_on(nullptr, 3), 0);
    EXPECT_EQ(feat_fix_is_on(&bare, 3), 0);
    EXPECT_EQ(feat_fix1157_on(nullptr), 0);
    EXPECT_EQ(feat_fix3314_on(nullptr), 0);
}

TEST(FixBits, CopyTakesAsManyWordsAsBothHold) {
    bits_table source;
    for (int32_t fix : {1, 40, 351, 352, 4600})
        fidtab_fix_bit_set(&source.table, fix, 1);

    // Without an array the destination gets one as long as the source's.
    bits_table fresh(0);
    EXPECT_EQ(copy_fix_bits(&fresh.table, &source.table), K_OK);
    ASSERT_EQ(fresh.words(), FIX_BIT_WORDS);
    EXPECT_EQ(std::memcmp(fresh.table.cr_flags_xar, source.table.cr_flags_xar,
                          FIX_BIT_WORDS * sizeof(int32_t)),
              0);

    // A shorter destination takes only its own length: fixes 0 to 351 here.
    bits_table short_one(11);
    fidtab_fix_bit_set(&short_one.table, 2, 1); // overwritten by the copy
    EXPECT_EQ(copy_fix_bits(&short_one.table, &source.table), K_OK);
    EXPECT_EQ(short_one.words(), 11);
    EXPECT_EQ(short_one.word(0), 0x2u);
    EXPECT_EQ(short_one.word(1), 1u << 8);
    EXPECT_EQ(short_one.word(10), 0x80000000u);
    EXPECT_EQ(short_one.set_bits(), 3);

    // A source without bits copies nothing.
    bits_table empty_source(0);
    EXPECT_EQ(copy_fix_bits(&short_one.table, &empty_source.table), K_OK);
    EXPECT_EQ(short_one.set_bits(), 3);
    EXPECT_EQ(copy_fix_bits(&empty_source.table, &empty_source.table), K_OK);
    EXPECT_EQ(empty_source.table.cr_flags_xar, nullptr);
}

TEST(FixBits, EnsureGivesAnOldTableItsFullArray) {
    // A table read from an old file: no array, the first 352 fixes in the eleven legacy words.
    int32_t legacy[FIX_LEGACY_WORDS] = {};
    legacy[0] = 0x5;                                // fixes 0 and 2 (cr_flags)
    legacy[1] = 0x2;                                // fix 33 (more_cr_flags[0])
    legacy[10] = static_cast<int32_t>(0x80000000u); // fix 351
    bits_table old(0);
    EXPECT_EQ(fidtab_fix_bits_ensure(&old.table, legacy), K_OK);
    ASSERT_EQ(old.words(), 146);
    for (int32_t fix : {0, 2, 33, 351})
        EXPECT_EQ(fidtab_fix_bit_test(&old.table, fix), 1) << fix;
    EXPECT_EQ(old.set_bits(), 4);

    // A shorter array grows with clear words and keeps its bits; the legacy words are ignored.
    bits_table grown(20);
    fidtab_fix_bit_set(&grown.table, 600, 1);
    EXPECT_EQ(fidtab_fix_bits_ensure(&grown.table, legacy), K_OK);
    EXPECT_EQ(grown.words(), 146);
    EXPECT_EQ(grown.set_bits(), 1);
    EXPECT_EQ(fidtab_fix_bit_test(&grown.table, 600), 1);

    // A longer array is left as it is; so is a full one.
    bits_table longer(200);
    fidtab_fix_bit_set(&longer.table, 3, 1);
    EXPECT_EQ(fidtab_fix_bits_ensure(&longer.table, legacy), K_OK);
    EXPECT_EQ(longer.words(), 200);
    EXPECT_EQ(longer.set_bits(), 1);

    bits_table none(0);
    EXPECT_EQ(fidtab_fix_bits_ensure(&none.table, nullptr), K_OK);
    EXPECT_EQ(none.words(), 146);
    EXPECT_EQ(none.set_bits(), 0);
}

// ---- The feature being regenerated

TEST(FixContext, WithoutAValidContextEveryFixIsOn) {
    ASSERT_EQ(cur_id_table(), nullptr);
    for (int32_t fix : {0, 75, 216, 349, 4639, 4672, -1, 100000})
        EXPECT_EQ(cur_fix_is_on(fix), 1) << fix;
    EXPECT_EQ(geom_fix_is_on(nullptr, 349), 1);
    // An unknown mode never installs, so the empty context stays whatever table is offered.
    bits_table bits;
    stderr_of([&] { set_fid_mode(5, &bits.table, 4); });
    EXPECT_EQ(cur_fix_is_on(3), 1);
}

TEST(FixContext, EveryModeWithATableAnswersItsBits) {
    bits_table bits;
    fidtab_fix_bit_set(&bits.table, 1059, 1);
    struct mode_case {
        int32_t mode;
        int32_t feat_id;
    };
    // KEY_NONE with a table breaks the rules of set_fid_mode, but the table still answers.
    const mode_case cases[] = {{KEY_NO_FID, K_NOT_USED},
                               {KEY_NONE, K_NOT_USED},
                               {KEY_ASSIGN, 4},
                               {KEY_REASSIGN, 4},
                               {KEY_REUSE, 4}};
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.mode);
        stderr_of([&] { set_fid_mode(c.mode, &bits.table, c.feat_id); });
        EXPECT_EQ(cur_fix_is_on(1059), 1);
        EXPECT_EQ(cur_fix_is_on(1195), 0);
        EXPECT_EQ(cur_fix1059_on(), 1);
        EXPECT_EQ(cur_fix1195_on(), 0);
        EXPECT_EQ(geom_fix_is_on(nullptr, 1195), 0);
        // Numbers with no bit read as clear under a feature.
        stderr_of([&] {
            EXPECT_EQ(cur_fix_is_on(4672), 0);
            EXPECT_EQ(cur_fix_is_on(-1), 0);
        });
    }
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    EXPECT_EQ(cur_fix_is_on(1195), 1);
}

TEST(FixContext, PredicatesWithAndWithoutAValidContext) {
    struct predicate_case {
        const char* name;
        int (*predicate)(void);
        int32_t fix_on; // bit set in the table (-1: none)
        int with_bit;   // answer with a valid context and fix_on set
        int without;    // answer with a valid context and no bit set
        int no_context; // answer without a valid context
    };
    const predicate_case cases[] = {
        {"cur_fix612_on", cur_fix612_on, 612, 1, 0, 1},
        {"cur_fix4588_on", cur_fix4588_on, 4588, 1, 0, 1},
        {"cur_fix117_off", cur_fix117_off, 117, 0, 1, 0},
        {"cur_fix467_off", cur_fix467_off, 467, 0, 1, 0},
        {"cur_fix2357_level", cur_fix2357_level, 2357, 3, 0, 3},
        {"cur_fix1433_state", cur_fix1433_state, 1433, 1, 0, -1},
        {"cur_fix143_on_or_fix108_off (143)", cur_fix143_on_or_fix108_off, 143, 1, 1, 1},
        {"cur_fix143_on_or_fix108_off (108)", cur_fix143_on_or_fix108_off, 108, 0, 1, 1},
        {"cur_fix626_or_fix615_on (626)", cur_fix626_or_fix615_on, 626, 1, 0, 1},
        {"cur_fix626_or_fix615_on (615)", cur_fix626_or_fix615_on, 615, 1, 0, 1},
        {"set_cur_fix250", set_cur_fix250, -1, 0, 0, 0},
    };
    for (const predicate_case& c : cases) {
        SCOPED_TRACE(c.name);
        bits_table with;
        bits_table without;
        if (c.fix_on >= 0)
            fidtab_fix_bit_set(&with.table, c.fix_on, 1);
        {
            context_scope scope(KEY_REUSE, &with.table, 11);
            EXPECT_EQ(c.predicate(), c.with_bit);
        }
        {
            context_scope scope(KEY_ASSIGN, &without.table, 11);
            EXPECT_EQ(c.predicate(), c.without);
        }
        EXPECT_EQ(c.predicate(), c.no_context);
    }
}

TEST(FixContext, SetCurFix250MarksOnlyTheCurrentTable) {
    bits_table bits;
    EXPECT_EQ(set_cur_fix250(), 0); // no context: nothing to mark
    EXPECT_EQ(bits.set_bits(), 0);
    {
        context_scope scope(KEY_REASSIGN, &bits.table, 2);
        EXPECT_EQ(cur_fix_is_on(250), 0);
        EXPECT_EQ(set_cur_fix250(), 0);
        EXPECT_EQ(cur_fix_is_on(250), 1);
    }
    EXPECT_EQ(bits.set_bits(), 1);
    EXPECT_EQ(fidtab_fix_bit_test(&bits.table, 250), 1);
}

TEST(FixContext, FeaturePredicatesReadTheFeaturesOwnTable) {
    bits_table own;
    bits_table current;
    fidtab_fix_bit_set(&own.table, 1157, 1);
    fidtab_fix_bit_set(&current.table, 3314, 1);
    td_feature_record feature{};
    feature.idtab_ptr = &own.table;
    context_scope scope(KEY_REUSE, &current.table, 9);
    EXPECT_EQ(feat_fix1157_on(&feature), 1);
    EXPECT_EQ(feat_fix3314_on(&feature), 0);
    EXPECT_EQ(cur_fix_is_on(1157), 0);
}

namespace {

// A feature of kind 3 with its own id table (fix bits) and a type block of `type`, whose misc
// choices start clear.
struct typed_feature {
    bits_table bits;
    feat_param_choice choice{};
    feat_type block{};
    td_feature_record feature{};

    typed_feature(int32_t id, int32_t type) {
        block.type = type;
        block.param_choice_ptr = &choice;
        feature.id = id;
        feature.t_feature = FEAT_KIND_FEATURE;
        feature.feat_type_ptr = &block;
        feature.idtab_ptr = &bits.table;
    }
};

} // namespace

// Fix 1395 asks the feature being regenerated, found by its id in the current part, for its form:
// only a draft (927) takes the fix.
TEST(FixContext, Fix1395AnswersForADraftOfTheCurrentPart) {
    sld_part part = store_test::make_part(1e-4, {10.0, 10.0, 10.0});
    ASSERT_EQ(dbkey_init(&part, 8, DBKEY_KIND_HASHED), K_OK);
    typed_feature draft(3, 927);
    typed_feature other(4, 926);
    ASSERT_EQ(dbkey_put(&part, &draft.feature, 3), K_OK);
    ASSERT_EQ(dbkey_put(&part, &other.feature, 4), K_OK);
    bits_table on;
    bits_table off;
    fidtab_fix_bit_set(&on.table, 1395, 1);
    set_cur_part(&part);

    struct case_1395 {
        const char* what;
        int32_t mode;
        fid_tab* table;
        int32_t feat_id;
        int expected;
    };
    const case_1395 cases[] = {
        {"draft, bit set", KEY_REUSE, &on.table, 3, 1},
        {"draft, bit clear", KEY_REUSE, &off.table, 3, 0},
        {"other form, bit set", KEY_ASSIGN, &on.table, 4, 0},
        {"id not in the part", KEY_ASSIGN, &on.table, 6, 0},
        {"no feature id", KEY_NO_FID, &on.table, K_NOT_USED, 0},
        // A valid mode without a table asks the feature alone.
        {"draft, no table", KEY_REUSE, nullptr, 3, 1},
        {"other form, no table", KEY_REUSE, nullptr, 4, 0},
    };
    for (const case_1395& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        {
            context_scope scope(c.mode, c.table, c.feat_id);
            out = stderr_of([&] { EXPECT_EQ(cur_fix1395_form927(), c.expected); });
        }
        EXPECT_EQ(out, "");
    }
    // No current part: no feature to ask.
    set_cur_part(nullptr);
    {
        context_scope scope(KEY_REUSE, &on.table, 3);
        EXPECT_EQ(stderr_of([&] { EXPECT_EQ(cur_fix1395_form927(), 0); }), "");
    }
    // Without a valid id mode the fix is off, unlike every cur_fix<N>_on.
    set_cur_part(&part);
    EXPECT_EQ(cur_fix1395_form927(), 0);
    set_cur_part(nullptr);
    dbkey_release(&part);
}

// Fix 1588 of an import feature (forms 932, 967, 968) reads the feature's own table, never the
// current one; "applies" also wants misc choice 40 clear.
TEST(FixContext, Fix1588ForImportFeatures) {
    struct case_1588 {
        int32_t type;
        bool bit;
        bool choice40;
        int form_on, applies;
    };
    const case_1588 cases[] = {
        {932, true, false, 1, 1}, {967, true, false, 1, 1},  {968, true, false, 1, 1},
        {968, true, true, 1, 0},  {932, false, false, 0, 0}, {932, false, true, 0, 0},
        {931, true, false, 0, 0}, {1225, true, false, 0, 0}, {927, true, true, 0, 0},
    };
    bits_table current; // the current table has 1588 set: it must not matter
    fidtab_fix_bit_set(&current.table, 1588, 1);
    context_scope scope(KEY_REUSE, &current.table, 1);
    for (const case_1588& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.bit ? " bit" : " no bit") +
                     (c.choice40 ? " choice 40" : ""));
        typed_feature f(5, c.type);
        if (c.bit)
            fidtab_fix_bit_set(&f.bits.table, 1588, 1);
        if (c.choice40)
            f.choice.misc_choice[1] |= 1 << 8;
        EXPECT_EQ(feat_fix1588_form_on(&f.feature), c.form_on);
        EXPECT_EQ(feat_fix1588_applies(&f.feature), c.applies);
    }
    EXPECT_EQ(feat_fix1588_form_on(nullptr), 0);
    EXPECT_EQ(feat_fix1588_applies(nullptr), 0);
    // A member record answers form 993: never an import feature.
    typed_feature member(6, 932);
    member.feature.t_feature = FEAT_KIND_MEMBER;
    fidtab_fix_bit_set(&member.bits.table, 1588, 1);
    EXPECT_EQ(feat_fix1588_form_on(&member.feature), 0);
    // An import feature without an id table has no fix set.
    typed_feature no_table(7, 968);
    no_table.feature.idtab_ptr = nullptr;
    EXPECT_EQ(feat_fix1588_form_on(&no_table.feature), 0);
    EXPECT_EQ(feat_fix1588_applies(&no_table.feature), 0);
}

// ---- Published predicates

TEST(FixPredicates, PublishedNamesAnswerTheirFixes) {
    int32_t count = 0;
    const fix_predicate_binding* rows = fix_predicate_bindings(&count);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(count, 54);
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_NE(rows[i].predicate, nullptr) << rows[i].name;
        names.insert(rows[i].name);
    }
    EXPECT_EQ(names.size(), 54u);
    EXPECT_EQ(std::string(rows[0].name), "is_fixed_abs_accuracy");
    EXPECT_EQ(std::string(rows[count - 1].name), "deform_arc_fixed");

    struct named_case {
        const char* name;
        int32_t fix;
    };
    const named_case cases[] = {{"conic_to_poly_fix", 2349},
                                {"is_new_ent_to_pln", 1383},
                                {"should_zero_out", 3572},
                                {"full_ellipse_trf_bind_fixed", 4590},
                                {"is_new_ent_outln", 1433}};
    for (const named_case& c : cases) {
        SCOPED_TRACE(c.name);
        int (*predicate)(void) = nullptr;
        for (int32_t i = 0; i < count; ++i)
            if (std::string(rows[i].name) == c.name)
                predicate = rows[i].predicate;
        ASSERT_NE(predicate, nullptr);
        bits_table bits;
        {
            context_scope scope(KEY_REUSE, &bits.table, 3);
            EXPECT_EQ(predicate(), 0);
            fidtab_fix_bit_set(&bits.table, c.fix, 1);
            EXPECT_EQ(predicate(), 1);
        }
        EXPECT_EQ(predicate(), c.fix == 1433 ? -1 : 1);
    }
}
