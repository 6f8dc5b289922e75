// One part's life, end to end: a part registered in the session's name list; features that make
// surfaces, edges and quilts under each id mode; a surface primitive shared by two surfaces, one
// of which is released without the other losing it; the feature's records released and made
// again under KEY_REASSIGN with the same ids; the owner of every id; bad input answered with its
// status; the part found by type and name and by its in-session path, and freed whole, with its
// name list item, and nothing left for LeakSanitizer.
#include <sectools/ent_type.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/fid_tab.h>
#include <store/geom_alloc.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/id_owner.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/record_create.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/report.h>

#include <qb_test/stderr_capture.h>
#include <store_test/id_context.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using qb_test::stderr_of;

constexpr int32_t kSplineSurface = 40; // SPLSRF: a primitive with a share count
constexpr int32_t kPartList = 2;

class StoreLifeScenario : public ::testing::Test {
protected:
    sld_part* part = nullptr;
    int old_run_mode = 0;

    static void SetUpTestSuite() {
        register_all_ent_types();
        build_ent_type_table();
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
        bind_name_list_funcs();
    }
    void SetUp() override {
        old_run_mode = get_run_mode();
        set_run_mode(0); // a user run: reports, no stops
        part = alloc_part_model();
        set_cur_part(part);
    }
    void TearDown() override {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        swap_cur_feat(nullptr);
        set_cur_part(nullptr);
        if (part)
            free_g_model(part);
        set_run_mode(old_run_mode);
    }
    static void enter(int32_t mode, td_feature_record* f) {
        set_fid_mode(mode, f->idtab_ptr, f->id);
    }
};

// An id with the record kind filed under it and the feature that made it.
struct made {
    int32_t id;
    int32_t kind;
    td_feature_record* owner;
};

} // namespace

TEST_F(StoreLifeScenario, RecordsMadeUnderEachModeKeepTheirIdsAndOwnersAndLeaveWithThePart) {
    // ---- The part in the session ---------------------------------------------------------------
    part->id = add_new_object_to_namelist(u"BRACKET", part, 0, MODEL_TYPE_PART);
    ASSERT_GE(part->id, 0);
    EXPECT_EQ(find_session_model(MODEL_TYPE_PART, u"bracket"), part);
    EXPECT_EQ(model_by_path(kPartList, u"insession:BRACKET.prt"), part);
    EXPECT_EQ(find_session_model(MODEL_TYPE_ASSEMBLY, u"bracket"), nullptr); // another type
    EXPECT_EQ(find_session_model(MODEL_TYPE_PART, u"ghost"), nullptr);
    EXPECT_EQ(get_name_list_id(kPartList, u"ghost"), -1);
    EXPECT_EQ(name_known(MODEL_TYPE_PART, u"ghost"), 0);

    // ---- Features and their records under each creating mode -----------------------------------
    td_feature_record* base = create_feature(part, 0);
    td_feature_record* cut = create_feature(part, 0);
    ASSERT_TRUE(base && cut);
    // A new feature is the id context's creating feature, in KEY_REUSE.
    const store_test::id_context_state after_create = store_test::cur_id_context();
    EXPECT_EQ(after_create.mode, KEY_REUSE);
    EXPECT_EQ(after_create.feat_id, cut->id);

    std::vector<made> ids;
    enter(KEY_ASSIGN, base);
    geom_record* top = make_geom(201, 1, 0);
    edge_record* rim = make_edge(223, 1, 2, 0);
    quilt_record* base_quilt = make_quilt(200, 200, base->id);
    ASSERT_TRUE(top && rim && base_quilt);
    ids.push_back({top->geom_id, DB_TYPE_GEOM, base});
    ids.push_back({rim->crv_id, DB_TYPE_EDGE, base});
    ids.push_back({base_quilt->quilt_id, DB_TYPE_QUILT, base});

    enter(KEY_REUSE, cut);
    geom_record* wall = make_geom(200, 5, 0);
    geom_record* wall_copy = make_geom(SRF_HIST_COPY, 5, 1);
    edge_record* seam = make_edge(225, 5, 6, 0);
    quilt_record* cut_quilt = make_feat_own_quilt(part, cut, wall);
    ASSERT_TRUE(wall && wall_copy && seam && cut_quilt);
    EXPECT_EQ(cut->first_geom_id, wall->geom_id); // the feature's own quilt names its surface
    EXPECT_EQ(part->first_quilt_ptr != nullptr, true);
    ids.push_back({wall->geom_id, DB_TYPE_GEOM, cut});
    ids.push_back({wall_copy->geom_id, DB_TYPE_GEOM, cut});
    ids.push_back({seam->crv_id, DB_TYPE_EDGE, cut});
    ids.push_back({cut_quilt->quilt_id, DB_TYPE_QUILT, cut});

    // An id table without a feature: its records are filed, its histories kept, no feature
    // owns them.
    fid_tab* loose_table = alloc_fid_tab(nullptr, 1);
    set_fid_mode(KEY_NO_FID, loose_table, K_NOT_USED);
    geom_record* loose = make_geom(201, 9, 0);
    edge_record* loose_edge = make_edge(223, 9, 8, 0);
    quilt_record* loose_quilt = make_quilt(200, 9, 1);
    ASSERT_TRUE(loose && loose_edge && loose_quilt);
    EXPECT_EQ(dbkey_get(part, loose->geom_id), loose);
    EXPECT_EQ(find_srf_id_by_hist(loose_table, 201, 9, 0), loose->geom_id);
    EXPECT_EQ(find_edge_id_by_hist(loose_table, 223, 9, 8, 0), loose_edge->crv_id);
    EXPECT_EQ(find_misc_id_by_hist(loose_table, MISC_QUILT, 9, 1, -1), loose_quilt->quilt_id);
    EXPECT_EQ(loose->feat_id, K_NOT_USED);

    // Without a context nothing is made.
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    geom_record* refused = nullptr;
    std::string err = stderr_of([&] { refused = make_geom(201, 1, 7); });
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(err.find("cur_idmode = KEY_NONE"), std::string::npos) << err;

    // Every id is distinct and filed under its record's kind.
    std::map<int32_t, int> seen;
    for (const made& m : ids) {
        EXPECT_EQ(++seen[m.id], 1) << m.id;
        const auto* record = static_cast<const int32_t*>(dbkey_get(part, m.id));
        ASSERT_NE(record, nullptr) << m.id;
        EXPECT_EQ(record[0], m.id);
        EXPECT_EQ(record[1], m.kind);
    }

    // ---- A shared primitive: one surface goes, the other keeps it -----------------------------
    wall->geom_type = wall_copy->geom_type = kSplineSurface;
    wall->srf_prim_ptr = alloc_surf_prim(kSplineSurface);
    ASSERT_NE(wall->srf_prim_ptr, nullptr);
    wall_copy->srf_prim_ptr = wall->srf_prim_ptr;
    EXPECT_EQ(shrsrf_ref_inc(kSplineSurface, wall->srf_prim_ptr), 1);
    EXPECT_EQ(shrsrf_is_shared(kSplineSurface, wall->srf_prim_ptr), 1);
    const int32_t copy_id = wall_copy->geom_id;
    release_geom(wall_copy);
    EXPECT_EQ(dbkey_get(part, copy_id), nullptr);
    ASSERT_NE(wall->srf_prim_ptr, nullptr);
    EXPECT_EQ(shrsrf_is_shared(kSplineSurface, wall->srf_prim_ptr), 0); // its last owner now

    // The copy is made again in KEY_REUSE from its history: the same id.
    enter(KEY_REUSE, cut);
    wall_copy = make_geom(SRF_HIST_COPY, 5, 1);
    ASSERT_NE(wall_copy, nullptr);
    EXPECT_EQ(wall_copy->geom_id, copy_id);

    // ---- Regeneration: the base feature's records go and come back with their ids --------------
    const int32_t top_id = top->geom_id, rim_id = rim->crv_id, quilt_id = base_quilt->quilt_id;
    release_geom(top);
    release_edge(rim);
    release_quilt(base_quilt);
    EXPECT_EQ(dbkey_get(part, top_id), nullptr);
    enter(KEY_REASSIGN, base);
    geom_record* top2 = make_geom(201, 1, 0);
    edge_record* rim2 = make_edge(223, 1, 2, 0);
    quilt_record* quilt2 = make_quilt(200, 200, base->id);
    ASSERT_TRUE(top2 && rim2 && quilt2);
    EXPECT_EQ(top2->geom_id, top_id);
    EXPECT_EQ(rim2->crv_id, rim_id);
    EXPECT_EQ(quilt2->quilt_id, quilt_id);
    // A surface the feature never made is refused while ids come from history.
    geom_record* stranger = nullptr;
    stderr_of([&] {
        testing::internal::CaptureStdout();
        stranger = make_geom(201, 1, 5);
        testing::internal::GetCapturedStdout();
    });
    EXPECT_EQ(stranger, nullptr);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);

    // ---- The owner of every id ----------------------------------------------------------------
    for (const made& m : ids) {
        SCOPED_TRACE(m.id);
        int32_t type = -1;
        td_feature_record* owner = nullptr;
        ASSERT_EQ(id_to_feat_geom(part, m.id, &type, &owner), K_OK);
        EXPECT_EQ(owner, m.owner);
    }
    td_feature_record* nobody = nullptr;
    EXPECT_EQ(id_to_feat_geom(part, loose->geom_id, nullptr, &nobody), K_NOT_FOUND);
    EXPECT_EQ(nobody, nullptr);

    // ---- Bad input -----------------------------------------------------------------------------
    fid_tab* table = nullptr;
    EXPECT_EQ(get_geom_fid_table(quilt2, &table), K_FAILED); // a quilt is no surface or edge
    EXPECT_EQ(table, nullptr);
    ASSERT_EQ(get_geom_fid_table(top2, &table), K_OK);
    EXPECT_EQ(table, base->idtab_ptr);
    // A mode outside the range installs nothing; the context stays as it was.
    enter(KEY_REUSE, cut);
    stderr_of([&] { set_fid_mode(7, base->idtab_ptr, base->id); });
    const store_test::id_context_state kept = store_test::cur_id_context();
    EXPECT_EQ(kept.mode, KEY_REUSE);
    EXPECT_EQ(kept.feat_id, cut->id);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    nl_item_desc nothing{};
    EXPECT_EQ(put_name_list_item(kPartList, 999, &nothing), K_NOT_FOUND);

    // ---- The part goes whole: its features' records, its name list item ---------------------
    const int32_t loose_id = loose->geom_id;
    // No feature lists these: the part's release would not find them.
    release_geom(loose);
    release_edge(loose_edge);
    release_quilt(loose_quilt);
    EXPECT_EQ(dbkey_get(part, loose_id), nullptr);
    free_fid_tab(loose_table);
    set_cur_part(nullptr);
    free_g_model(part);
    part = nullptr;
    EXPECT_EQ(find_session_model(MODEL_TYPE_PART, u"bracket"), nullptr);
    EXPECT_EQ(model_by_path(kPartList, u"insession:BRACKET.prt"), nullptr);
}
