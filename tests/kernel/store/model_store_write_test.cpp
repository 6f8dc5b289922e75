// What a store does to the part while it writes it, and undoes: the id tables of older files are
// written from a scratch copy, a feature's placement transforms are set aside for older files, the
// entity list of a feature that an older file is not to carry stays out, copies give up the
// primitive they share with their sources, the logical objects an older reader does not know are
// left out. A store that fails, or succeeds, leaves the part in memory exactly as it was.
#include <store/model_file.h>

#include "model_compare.h"
#include "store_write_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace store_test;

const ::testing::Environment* const g_sw_env =
    ::testing::AddGlobalTestEnvironment(new StoreWriteEnvironment);

} // namespace

TEST(StoreWrite, OutputThatCannotBeOpenedLeavesThePartAsItWas) {
    sw_part p;
    const sw_words before = sw_snapshot(p);
    // A path under a plain file: no folder to write in, whoever runs the test.
    const std::string blocker = store_test::model_tmp_narrow("sw_blocker.prt");
    std::ofstream(blocker) << "not a folder";
    const std::string inside = blocker + "/part.prt";
    EXPECT_EQ(ugc_store_g_model_char(p.part, inside.c_str(), 0), K_NO_OUTPUT);
    sw_expect_same(before, sw_snapshot(p), "after the refused store");
    std::remove(blocker.c_str());
}

TEST(StoreWrite, StoresOfEveryVersionLeaveThePartAsItWas) {
    sw_part p;
    const sw_words before = sw_snapshot(p);
    for (int32_t version : {1300, 1349, 1399, get_save_ver()}) {
        const std::string leaf = "sw_same_" + std::to_string(version) + ".prt";
        EXPECT_EQ(sw_write(p.part, version, leaf.c_str()), K_OK) << version;
        sw_expect_same(before, sw_snapshot(p), leaf.c_str());
    }
}

// Files before 1400 carry the old edge and surface history types, the mapped edges numbered on
// from the next free index of type 327 in the current id context's table; the table in memory
// keeps its own.
TEST(StoreWrite, OldFileCarriesOldHistoryTypesFromTheScratchCopy) {
    sw_part p;
    const edg_id_entry numbered{9100, 327, 10, 0, 0, 0};
    const edg_id_entry* list[] = {&numbered};
    ASSERT_EQ(fidtab_field_append(p.sketch->idtab_ptr, FIDTAB_EDGE, 1, list), K_OK);
    int32_t mode = 0, feat_id = 0;
    fid_tab* table = nullptr;
    get_fid_mode(&mode, &table, &feat_id);
    set_fid_mode(KEY_REUSE, p.sketch->idtab_ptr, p.sketch->id);
    const int written = sw_write(p.part, 1349, "sw_old_ids.prt");
    set_fid_mode(mode, table, feat_id);
    ASSERT_EQ(written, K_OK);
    sld_part* read = sw_read("sw_old_ids.prt");
    ASSERT_NE(read, nullptr);
    td_feature_record* base = sw_feature(read, p.base->id);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(base->idtab_ptr, nullptr);
    void* edges = base->idtab_ptr->edg_id_tab_ptr;
    ASSERT_NE(edges, nullptr);
    ASSERT_EQ(har_total(edges), 4);
    // 354 becomes 310 below 1350; 355 and 357 become 327 numbered after the 327 of the id
    // context's table (10); the entry that was 327 stays as it was.
    const int32_t expected[4][5] = {
        {9001, 310, 1, 2, 3}, {9002, 327, 11, 0, 0}, {9003, 327, 4, 0, 0}, {9004, 327, 12, 0, 0}};
    for (int32_t i = 0; i < 4; ++i) {
        const edg_id_entry* e = *static_cast<edg_id_entry**>(har_access(edges, i));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->edge_id, expected[i][0]) << i;
        EXPECT_EQ(e->srch1, expected[i][1]) << i;
        EXPECT_EQ(e->srch2, expected[i][2]) << i;
        EXPECT_EQ(e->srch3, expected[i][3]) << i;
        EXPECT_EQ(e->srch4, expected[i][4]) << i;
    }
    bool saw_2025 = false;
    for (int32_t i = 0; i < xar_count(&base->idtab_ptr->srf_id_tab_ptr); ++i)
        if (base->idtab_ptr->srf_id_tab_ptr[i]->geom_id == 7001)
            saw_2025 = base->idtab_ptr->srf_id_tab_ptr[i]->srch1 == 2025;
    EXPECT_TRUE(saw_2025);
    store_test::release_read_model(read);
    set_cur_part(p.part);

    // From 1400 on the file carries the types as they stand.
    ASSERT_EQ(sw_write(p.part, get_save_ver(), "sw_new_ids.prt"), K_OK);
    read = sw_read("sw_new_ids.prt");
    ASSERT_NE(read, nullptr);
    base = sw_feature(read, p.base->id);
    ASSERT_NE(base, nullptr);
    edges = base->idtab_ptr->edg_id_tab_ptr;
    ASSERT_EQ(har_total(edges), 4);
    for (int32_t i = 0; i < 4; ++i) {
        const edg_id_entry* e = *static_cast<edg_id_entry**>(har_access(edges, i));
        EXPECT_EQ(std::memcmp(e, &k_sw_edges[i], sizeof(edg_id_entry)), 0) << i;
    }
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// The feature of type 1232 rebuilds its entities from files up to 1300: they are not written
// there. Later files carry them.
TEST(StoreWrite, EntitiesOfType1232FeaturesStayOutOfFilesUpTo1300) {
    sw_part p;
    const struct {
        int32_t version;
        bool carried;
    } rows[] = {{1300, false}, {1301, true}, {get_save_ver(), true}};
    for (const auto& r : rows) {
        const std::string leaf = "sw_ents_" + std::to_string(r.version) + ".prt";
        ASSERT_EQ(sw_write(p.part, r.version, leaf.c_str()), K_OK);
        sld_part* read = sw_read(leaf.c_str());
        ASSERT_NE(read, nullptr) << r.version;
        td_feature_record* sketch = sw_feature(read, p.sketch->id);
        ASSERT_NE(sketch, nullptr) << r.version;
        EXPECT_EQ(sketch->entity != nullptr, r.carried) << r.version;
        if (sketch->entity != nullptr) {
            EXPECT_EQ(sketch->entity->type & 0xff, SEC_ENT_LINE);
            EXPECT_EQ(reinterpret_cast<sec_line*>(sketch->entity)->end2[0], 10.0);
        }
        store_test::release_read_model(read);
        set_cur_part(p.part);
    }
    // Another feature type keeps its list in a file of 1300.
    p.sketch->feat_type_ptr->type = 917;
    ASSERT_EQ(sw_write(p.part, 1300, "sw_ents_917.prt"), K_OK);
    sld_part* read = sw_read("sw_ents_917.prt");
    ASSERT_NE(read, nullptr);
    td_feature_record* sketch = sw_feature(read, p.sketch->id);
    ASSERT_NE(sketch, nullptr);
    EXPECT_NE(sketch->entity, nullptr);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// Readers before 1400 know logical objects of types 700 and 701 only.
TEST(StoreWrite, LogicalObjectsOlderReadersDoNotKnowAreLeftOut) {
    sw_part p;
    const struct {
        int32_t version;
        bool has_702;
    } rows[] = {{1399, false}, {1400, true}};
    for (const auto& r : rows) {
        const std::string leaf = "sw_lo_" + std::to_string(r.version) + ".prt";
        ASSERT_EQ(sw_write(p.part, r.version, leaf.c_str()), K_OK);
        sld_part* read = sw_read(leaf.c_str());
        ASSERT_NE(read, nullptr) << r.version;
        const auto* lo = static_cast<const logical_object*>(dbkey_get(read, p.lo_700->lo_id));
        ASSERT_NE(lo, nullptr) << r.version;
        EXPECT_EQ(lo->lo_type, 700);
        const void* other = dbkey_get(read, p.lo_702->lo_id);
        EXPECT_EQ(other != nullptr, r.has_702) << r.version;
        if (other != nullptr)
            EXPECT_EQ(static_cast<const logical_object*>(other)->lo_type, 702);
        store_test::release_read_model(read);
        set_cur_part(p.part);
    }
}

// The copy and its source hold one primitive: the file carries it once, with the copy.
TEST(StoreWrite, PrimitiveACopySharesWithItsSourceIsWrittenOnce) {
    sw_part p;
    ASSERT_EQ(sw_write(p.part, get_save_ver(), "sw_copy.prt"), K_OK);
    EXPECT_EQ(p.source->srf_prim_ptr, p.prim);
    EXPECT_EQ(p.copy->srf_prim_ptr, p.prim);
    sld_part* read = sw_read("sw_copy.prt");
    ASSERT_NE(read, nullptr);
    auto* copy = static_cast<geom_record*>(dbkey_get(read, p.copy->geom_id));
    auto* source = static_cast<geom_record*>(dbkey_get(read, p.source->geom_id));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(copy->srf_prim_ptr, nullptr);
    EXPECT_EQ(copy->srf_prim_ptr->plane.local_sys[3][0], 2.0);
    EXPECT_EQ(copy->srf_prim_ptr->plane.local_sys[3][2], 4.0);
    // No second primitive of its own: the source has none or stands on the copy's.
    EXPECT_TRUE(source->srf_prim_ptr == nullptr || source->srf_prim_ptr == copy->srf_prim_ptr);
    store_test::release_read_model(read);
    set_cur_part(p.part);
}

// Files older than the current version do not carry a placement's transforms; while such a file
// is written the feature holds none, and gets its own back afterwards. Features of type 947 and
// 1061 keep theirs, as does every feature in a file of the current version.
TEST(StoreWrite, PlacementTransformsAreSetAsideForOlderFiles) {
    sw_part p;
    setup_model_schema();
    ugc_dd_entry* record = part_dd_find_record("feature_record");
    ASSERT_NE(record, nullptr);
    place_rec* placement = p.placed->place_rec_ptr;
    double(*const transforms)[4][3] = placement->trf_arr;
    const struct {
        int32_t version;
        int32_t type;
        bool set_aside;
    } rows[] = {{get_save_ver() - 1, 917, true},
                {1300, 917, true},
                {get_save_ver(), 917, false},
                {1300, 947, false},
                {1300, 1061, false}};
    for (const auto& r : rows) {
        p.placed->feat_type_ptr->type = r.type;
        ugc_file* out = ugc_file_create(UGC_FILE_OUTPUT, r.version, -1, UGC_NO_VALUE);
        ASSERT_EQ(feature_before_write(p.placed, record, out), K_OK);
        EXPECT_EQ(placement->trf_arr == nullptr, r.set_aside) << r.version << " " << r.type;
        ASSERT_EQ(feature_after_write(p.placed, record, out), K_OK);
        EXPECT_EQ(placement->trf_arr, transforms) << r.version << " " << r.type;
        ugc_file_dispose(&out);
    }
    EXPECT_EQ(transforms[0][3][0], 5.0);
}

// Source ids of shared primitives go into the file only while the part shares primitives at all
// (none of its attributes 2, 81 and 256); the switch is the session's again after the write.
TEST(StoreWrite, SourceIdsOfSharedPrimitivesAreSavedOnlyWhereThePartShares) {
    const struct {
        int32_t attr;
        int32_t session;
        int32_t during;
    } rows[] = {{0, 1, 1}, {2, 1, 0}, {81, 1, 0}, {256, 1, 0}, {0, 0, 0}};
    for (const auto& r : rows) {
        sw_part p;
        if (r.attr != 0)
            ASSERT_EQ(put_part_attr(p.part, r.attr), K_OK);
        const int32_t kept = set_save_srf_other_ids(r.session);
        ugc_file* out = ugc_file_create(UGC_FILE_OUTPUT, get_save_ver(), -1, UGC_NO_VALUE);
        ASSERT_EQ(prewrite_sld_prt(p.part, nullptr, out), K_OK);
        EXPECT_EQ(get_save_srf_other_ids(), r.during) << r.attr << " " << r.session;
        ASSERT_EQ(solid_after_write(p.part, nullptr, out), K_OK);
        EXPECT_EQ(get_save_srf_other_ids(), r.session) << r.attr << " " << r.session;
        ugc_file_dispose(&out);
        set_save_srf_other_ids(kept);
    }
}

// The part comes back field by field, its logical objects with it, and the part written is the
// part it was.
TEST(StoreWrite, PartComesBackFieldByFieldWithItsLogicalObjects) {
    sw_part p;
    const sw_words before = sw_snapshot(p);
    ASSERT_EQ(sw_write(p.part, get_save_ver(), "sw_round.prt"), K_OK);
    sw_expect_same(before, sw_snapshot(p), "after the write");
    sld_part* read = sw_read("sw_round.prt");
    ASSERT_NE(read, nullptr);
    expect_same_part(p.part, read);
    // The chain of logical objects, in its order.
    const logical_object* a = p.part->first_lo_ptr;
    const logical_object* b = read->first_lo_ptr;
    for (; a != nullptr && b != nullptr; a = a->next_lo_ptr, b = b->next_lo_ptr) {
        EXPECT_EQ(b->lo_id, a->lo_id);
        EXPECT_EQ(b->lo_type, a->lo_type);
        EXPECT_EQ(b->lo_subtype, a->lo_subtype);
        EXPECT_EQ(b->feat_id, a->feat_id);
        EXPECT_EQ(b->attributes, a->attributes);
        EXPECT_EQ(b->db_type, DB_TYPE_LOGICAL_OBJECT);
        EXPECT_EQ(dbkey_get(read, b->lo_id), b);
    }
    EXPECT_EQ(a, nullptr) << "the part read has fewer logical objects";
    EXPECT_EQ(b, nullptr) << "the part read has more logical objects";
    store_test::release_read_model(read);
    set_cur_part(p.part);
}
