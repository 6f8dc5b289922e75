// Revision numbers with no host function bound: model revisions by object kind and revision
// kind, feature revisions, revision tables and their copies, and the largest previous revision.
#include <store/revnum.h>

#include <kernel/status.h>
#include <store/feat_access.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <qb/mem.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using qb_test::stderr_of;

// A model record of `type` with a revision block (1, 2, 3, 4 in kinds 1, 2, 3, 99).
struct block_model {
    sld_part part{};
    explicit block_model(int32_t type) {
        part.type = type;
        part.revnum_ptr = alloc_revnum();
        *part.revnum_ptr = {1, 2, 3, 4};
    }
    ~block_model() { free_revnum(part.revnum_ptr); }
};

// A model record of `type` whose revision word is the int `value`.
sld_part int_model(int32_t type, int32_t value) {
    sld_part part{};
    part.type = type;
    int32_t* slot = get_obj_revnum_int_ptr(&part);
    if (slot)
        *slot = value;
    return part;
}

td_feature_record feature(int32_t revnum, int32_t kind = FEAT_KIND_FEATURE) {
    td_feature_record f{};
    f.id = 40;
    f.t_feature = kind;
    f.revnum = revnum;
    return f;
}

// A revision table entry with a member array of the given values.
feat_ref_revnum* entry(int32_t ref_id, std::initializer_list<int32_t> members) {
    auto* e = static_cast<feat_ref_revnum*>(getmem(sizeof(feat_ref_revnum)));
    *e = {1, 2, ref_id, 4, 5, 6, nullptr};
    e->memb_tab_revnums =
        static_cast<int32_t*>(xar_alloc(0, static_cast<int32_t>(sizeof(int32_t)), 4));
    for (int32_t m : members)
        xar_append(&e->memb_tab_revnums, 1, &m);
    return e;
}

feat_rev_rec* table_of(std::initializer_list<feat_ref_revnum*> entries, int32_t largest) {
    auto* t = static_cast<feat_rev_rec*>(getmem(sizeof(feat_rev_rec)));
    t->revnums = static_cast<feat_ref_revnum**>(
        xar_alloc(0, static_cast<int32_t>(sizeof(feat_ref_revnum*)), 4));
    for (feat_ref_revnum* e : entries)
        xar_append(&t->revnums, 1, &e);
    t->num_plins = 9;
    t->largest_prev_rev = largest;
    return t;
}

void free_table(feat_rev_rec* t) {
    clear_revnum_table(t);
    rlsmem(t);
}

} // namespace

TEST(ModelRevnum, NewBlockStartsUnrevised) {
    part_revnum* block = alloc_revnum();
    EXPECT_EQ(block->geom_revnum, -9999);
    EXPECT_EQ(block->cosm_revnum, 0);
    EXPECT_EQ(block->third_revnum, 0);
    EXPECT_EQ(block->last_revnum, 0);
    free_revnum(block);
}

TEST(ModelRevnum, ValueByObjectKindAndRevisionKind) {
    struct row {
        int32_t type, kind, expected;
    } rows[] = {
        {MODEL_TYPE_PART, 1, 1},
        {MODEL_TYPE_ASSEMBLY, 2, 2},
        {122, 3, 3},
        {19, 99, 4},
        {MODEL_TYPE_PART, 4, -9999},
        {37, 0, -9999},
    };
    for (const row& r : rows) {
        block_model m(r.type);
        EXPECT_EQ(get_obj_revnum(&m.part, r.kind), r.expected) << r.type << " kind " << r.kind;
    }
    sld_part seven = int_model(7, 12);
    EXPECT_EQ(get_obj_revnum(&seven, 1), 12);
    EXPECT_EQ(get_obj_revnum(&seven, 2), 12);
    EXPECT_EQ(get_obj_revnum(&seven, 3), -9999);
    sld_part five{};
    five.type = 5;
    EXPECT_EQ(get_obj_revnum(&five, 1), -5);
    EXPECT_EQ(get_obj_revnum(nullptr, 1), -5);
}

TEST(ModelRevnum, PointersOfTheWrongKindAreReported) {
    sld_part eleven = int_model(11, 0);
    std::string out = stderr_of([&] { EXPECT_EQ(get_obj_revnum_str_ptr(&eleven), nullptr); });
    EXPECT_NE(out.find("invalid object type 11"), std::string::npos) << out;
    block_model part(MODEL_TYPE_PART);
    out = stderr_of([&] { EXPECT_EQ(get_obj_revnum_int_ptr(&part.part), nullptr); });
    EXPECT_NE(out.find("invalid object type 2"), std::string::npos) << out;
}

TEST(ModelRevnum, IntSlotTakesKindsOneAndTwoOnly) {
    int32_t slot = 5;
    set_obj_revnum_int(&slot, 3, 9);
    EXPECT_EQ(slot, 5);
    set_obj_revnum_int(&slot, 2, 9);
    EXPECT_EQ(slot, 9);
    set_obj_revnum_int(nullptr, 1, 9); // no crash
}

TEST(ModelRevnum, CompareAnswersNewerForLargerOrUnknown) {
    block_model m(MODEL_TYPE_PART); // first value 1
    EXPECT_EQ(cmp_obj_revnum(&m.part, 0), 101);
    EXPECT_EQ(cmp_obj_revnum(&m.part, 1), 102);
    EXPECT_EQ(cmp_obj_revnum(&m.part, 2), 102);
    sld_part five{};
    five.type = 5;
    EXPECT_EQ(cmp_obj_revnum(&five, 1000), 101);
}

TEST(FeatRevnum, FeaturesAndMembersAnswerTheirRevision) {
    td_feature_record f = feature(7);
    td_feature_record m = feature(3, FEAT_KIND_MEMBER);
    EXPECT_EQ(get_feat_revnum(&f), 7);
    EXPECT_EQ(get_feat_revnum(&m), 3);
    EXPECT_EQ(copy_feat_revnum(&f, &m), K_OK);
    EXPECT_EQ(m.revnum, 7);

    td_feature_record other = feature(7, 57);
    std::string out = stderr_of([&] {
        EXPECT_EQ(get_feat_revnum(&other), -1);
        EXPECT_EQ(get_feat_revnum(nullptr), -1);
        EXPECT_EQ(copy_feat_revnum(&other, &f), -1);
    });
    EXPECT_NE(out.find("non-feat or memb"), std::string::npos) << out;
    EXPECT_EQ(f.revnum, 7);
}

TEST(RevnumTable, CopyIsDeepAndKeepsTheTwoInts) {
    feat_rev_rec* source = table_of({entry(10, {1, 2}), entry(11, {})}, 6);
    feat_rev_rec destination{};
    feat_rev_rec* old = table_of({entry(99, {5})}, 0);
    destination.revnums = old->revnums; // released by the copy
    rlsmem(old);
    ASSERT_EQ(copy_revnum_table(source, &destination), K_OK);
    ASSERT_EQ(xar_count(&destination.revnums), 2);
    EXPECT_EQ(destination.num_plins, 9);
    EXPECT_EQ(destination.largest_prev_rev, 6);
    feat_ref_revnum* first = destination.revnums[0];
    EXPECT_NE(first, source->revnums[0]);
    EXPECT_EQ(first->ref_id, 10);
    EXPECT_EQ(first->ref_status, 6);
    ASSERT_EQ(xar_count(&first->memb_tab_revnums), 2);
    EXPECT_NE(first->memb_tab_revnums, source->revnums[0]->memb_tab_revnums);
    EXPECT_EQ(first->memb_tab_revnums[1], 2);
    free_table(source); // the copy survives its source
    EXPECT_EQ(destination.revnums[1]->ref_id, 11);
    clear_revnum_table(&destination);
    EXPECT_EQ(destination.revnums, nullptr);
    EXPECT_EQ(copy_revnum_table(nullptr, &destination), K_INVALID_INPUT);
}

TEST(RevnumTable, NullEntryIsReportedOnClear) {
    feat_rev_rec* t = table_of({entry(1, {}), nullptr}, -1);
    std::string out = stderr_of([&] { free_table(t); });
    EXPECT_NE(out.find("Bad memb_tab_revnums."), std::string::npos) << out;
}

TEST(RevnumTable, ReplaceGivesTheDestinationItsOwnCopy) {
    td_feature_record from = feature(1);
    td_feature_record to = feature(2);
    from.rev_rec = table_of({entry(21, {3})}, 4);
    to.rev_rec = table_of({entry(22, {}), entry(23, {})}, 8);
    ASSERT_EQ(replace_feat_revnum_table(&from, &to), K_OK);
    ASSERT_NE(to.rev_rec, from.rev_rec);
    ASSERT_EQ(xar_count(&to.rev_rec->revnums), 1);
    EXPECT_EQ(to.rev_rec->revnums[0]->ref_id, 21);
    EXPECT_EQ(to.rev_rec->largest_prev_rev, 4);
    free_table(from.rev_rec);
    from.rev_rec = nullptr;
    // A source without table leaves the destination without one.
    ASSERT_EQ(replace_feat_revnum_table(&from, &to), K_OK);
    EXPECT_EQ(to.rev_rec, nullptr);
    EXPECT_EQ(replace_feat_revnum_table(nullptr, &to), K_INVALID_INPUT);
}

TEST(LargestPrevRev, TableValueNeverBelowTheFeaturesRevision) {
    struct row {
        int32_t revnum, table_value, expected, stored_after;
        bool reported;
    } rows[] = {
        {5, 9, 9, 9, false}, // an earlier state saw a later revision
        {5, 5, 5, 5, false},
        {5, -1, 5, -1, false}, // not set: the feature's own
        {5, 3, 5, 5, true},    // below the feature: reported and raised
    };
    for (const row& r : rows) {
        td_feature_record f = feature(r.revnum);
        f.rev_rec = table_of({}, r.table_value);
        std::string out =
            stderr_of([&] { EXPECT_EQ(get_feat_largest_prev_rev_num(&f), r.expected); });
        EXPECT_EQ(f.rev_rec->largest_prev_rev, r.stored_after);
        EXPECT_EQ(out.find("Largest Prev Rev (3) is smaller than feat rev (5)") !=
                      std::string::npos,
                  r.reported)
            << out;
        EXPECT_EQ(feat_rev_is_older(&f), r.expected > r.revnum ? 1 : 0);
        free_table(f.rev_rec);
    }
}

TEST(LargestPrevRev, WithoutTableOrHostItIsTheFeaturesOwn) {
    td_feature_record f = feature(12);
    EXPECT_EQ(get_feat_largest_prev_rev_num(&f), 12);
    EXPECT_EQ(feat_rev_is_older(&f), 0);
    EXPECT_EQ(get_feat_largest_prev_rev_num(nullptr), -1);
    EXPECT_EQ(feat_rev_is_older(nullptr), 0);
}
