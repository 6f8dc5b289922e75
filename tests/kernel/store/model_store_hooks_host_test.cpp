// The host's part in a store: it may add surfaces, edges and quilts of its own to the sets the
// store writes, name surfaces the active geometry must keep, walk features of a sheet-metal part
// that the ordinary walk does not reach, and follow each feature's write with its pattern column.
// The host binds before the kernel first asks. A store that fails at its close leaves the part
// as it was.
#include <store/model_file.h>

#include "store_write_fixture.h"

#include <hooks/hook_records.h>
#include <qb/registry.h>
#include <store/feat_list.h>
#include <store/geom_schema.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace store_test;

// What the host saw and what it adds.
struct host_state {
    sld_part* part = nullptr;
    // Added to the active surfaces after the surfaces of this feature.
    td_feature_record* add_after = nullptr;
    geom_record* extra = nullptr;
    // Named as surfaces the active geometry keeps.
    int32_t must_srf = -1;
    // Visited by the host's sheet-metal walk.
    td_feature_record* smt_feature = nullptr;
    td_feature_record* smt_again = nullptr;
    // The folder to take away while the part is written, so that the close fails.
    std::string doomed_folder;

    std::vector<int32_t> srf_calls, crv_calls, qlt_calls, pattern_calls;
    std::vector<bool> sets_are_the_stores;
    // At the edge hook of each feature: the ids of the active and inactive surfaces so far.
    std::vector<int32_t> active_srfs, inactive_srfs;
    int must_calls = 0;
};
host_state g_host;

bool hh_sets_are_the_stores(geom_arrays* act, geom_arrays* inact, geom_arrays* ext) {
    return act == geom_dd_arrays(GEOM_DD_ACTIVE) && inact == geom_dd_arrays(GEOM_DD_INACTIVE) &&
           ext == geom_dd_arrays(GEOM_DD_EXTERNAL);
}

std::vector<int32_t> hh_srf_ids(void* har) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; har != nullptr && i < har_total(har); ++i)
        ids.push_back((*static_cast<geom_record**>(har_access(har, i)))->geom_id);
    return ids;
}

int host_srfs(sld_part* part, td_feature_record* f, geom_arrays* act, geom_arrays* inact,
              geom_arrays* ext) {
    g_host.srf_calls.push_back(f->id);
    g_host.sets_are_the_stores.push_back(part == g_host.part &&
                                         hh_sets_are_the_stores(act, inact, ext));
    if (f == g_host.add_after && g_host.extra != nullptr)
        har_append(act->srf_array, 1, &g_host.extra);
    if (!g_host.doomed_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(g_host.doomed_folder, ec);
    }
    return 0;
}
int host_crvs(sld_part* part, td_feature_record* f, geom_arrays* act, geom_arrays* inact,
              geom_arrays* ext) {
    g_host.crv_calls.push_back(f->id);
    g_host.sets_are_the_stores.push_back(part == g_host.part &&
                                         hh_sets_are_the_stores(act, inact, ext));
    g_host.active_srfs = hh_srf_ids(act->srf_array);
    g_host.inactive_srfs = hh_srf_ids(inact->srf_array);
    return 0;
}
int host_qlts(sld_part* part, td_feature_record* f, geom_arrays* act, geom_arrays* inact,
              geom_arrays* ext) {
    g_host.qlt_calls.push_back(f->id);
    g_host.sets_are_the_stores.push_back(part == g_host.part &&
                                         hh_sets_are_the_stores(act, inact, ext));
    return 0;
}
int host_must(sld_part* part, int32_t** srf_ids, int32_t** edge_ids) {
    ++g_host.must_calls;
    if (part == g_host.part && g_host.must_srf > 0 && srf_ids != nullptr && edge_ids != nullptr)
        xar_append(srf_ids, 1, &g_host.must_srf);
    return 0;
}
int host_smt(sld_part* part, hk_feat_visit_fn visit, void* data) {
    if (part != g_host.part)
        return 0;
    for (td_feature_record* f : {g_host.smt_feature, g_host.smt_again})
        if (f != nullptr)
            visit(part, f, data, -1);
    return 0;
}
int host_pattern(sld_part* part, td_feature_record* f) {
    if (part == g_host.part)
        g_host.pattern_calls.push_back(f->id);
    return 0;
}

class StoreHooksEnvironment : public StoreWriteEnvironment {
public:
    void SetUp() override {
        tal_bind("collect_srfs_to_store_mfg", reinterpret_cast<tal_func>(&host_srfs));
        tal_bind("collect_crvs_to_store_mfg", reinterpret_cast<tal_func>(&host_crvs));
        tal_bind("collect_qlts_to_store_mfg", reinterpret_cast<tal_func>(&host_qlts));
        tal_bind("coll_must_srfs_from_merge_feat", reinterpret_cast<tal_func>(&host_must));
        tal_bind("visite_smt_features", reinterpret_cast<tal_func>(&host_smt));
        tal_bind("postwrite_pat_mdl_column", reinterpret_cast<tal_func>(&host_pattern));
        StoreWriteEnvironment::SetUp();
    }
};
const ::testing::Environment* const g_hooks_env =
    ::testing::AddGlobalTestEnvironment(new StoreHooksEnvironment);

std::vector<int32_t> hh_chain_ids(const sld_part* part) {
    std::vector<int32_t> ids;
    for (const td_feature_record* f = part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr)
        ids.push_back(f->id);
    return ids;
}

// A surface read back that no id table of the part read names (the host's, or a feature's the part
// read does not have) goes by hand: the part releases surfaces through its id tables.
void hh_release_orphan(sld_part* read, int32_t id) {
    auto* g = static_cast<geom_record*>(dbkey_get(read, id));
    dbkey_put(read, nullptr, id);
    free_geom_record(g);
}

} // namespace

TEST(StoreHooks, HostSeesEveryFeatureWithTheStoresSetsAndAFeatureIsFollowedByItsPatternColumn) {
    sw_part p;
    g_host = {};
    g_host.part = p.part;
    ASSERT_EQ(sw_write(p.part, get_save_ver(), "hh_calls.prt"), K_OK);
    const std::vector<int32_t> chain = hh_chain_ids(p.part);
    EXPECT_EQ(g_host.srf_calls, chain);
    EXPECT_EQ(g_host.crv_calls, chain);
    EXPECT_EQ(g_host.qlt_calls, chain);
    EXPECT_EQ(g_host.must_calls, 1);
    ASSERT_EQ(g_host.sets_are_the_stores.size(), 3 * chain.size());
    for (bool same : g_host.sets_are_the_stores)
        EXPECT_TRUE(same);
    // Every feature is written once, and its pattern column follows.
    std::vector<int32_t> written = g_host.pattern_calls;
    std::sort(written.begin(), written.end());
    std::vector<int32_t> sorted_chain = chain;
    std::sort(sorted_chain.begin(), sorted_chain.end());
    EXPECT_EQ(written, sorted_chain);
    g_host = {};
}

TEST(StoreHooks, SurfaceTheHostAddsIsWrittenAndReadBack) {
    sw_part p;
    // A surface no id table names: only the host knows it belongs to the file.
    geom_record* extra = p.add_plane(p.placed, 210, 0);
    fid_tab* tab = p.placed->idtab_ptr;
    const int32_t last = xar_count(&tab->srf_id_tab_ptr) - 1;
    rlsmem(tab->srf_id_tab_ptr[last]);
    xar_resize(&tab->srf_id_tab_ptr, last);
    extra->srf_prim_ptr = alloc_surf_prim(PLANE);
    extra->srf_prim_ptr->plane.local_sys[3][1] = 8.5;
    g_host = {};
    g_host.part = p.part;
    g_host.add_after = p.base;
    g_host.extra = extra;
    ASSERT_EQ(sw_write(p.part, get_save_ver(), "hh_extra.prt"), K_OK);
    g_host = {};
    sld_part* read = sw_read("hh_extra.prt");
    ASSERT_NE(read, nullptr);
    const auto* back = static_cast<const geom_record*>(dbkey_get(read, extra->geom_id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->geom_type, PLANE);
    ASSERT_NE(back->srf_prim_ptr, nullptr);
    EXPECT_EQ(back->srf_prim_ptr->plane.local_sys[3][1], 8.5);
    hh_release_orphan(read, extra->geom_id);
    store_test::release_read_model(read);
    set_cur_part(p.part);
    // Without the host it is not the file's.
    ASSERT_EQ(sw_write(p.part, get_save_ver(), "hh_no_extra.prt"), K_OK);
    read = sw_read("hh_no_extra.prt");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dbkey_get(read, extra->geom_id), nullptr);
    store_test::release_read_model(read);
    set_cur_part(p.part);
    // The part releases surfaces through its id tables.
    dbkey_put(p.part, nullptr, extra->geom_id);
    free_geom_record(extra);
}

// Without a geometry index every surface of a feature is inactive, unless it is among the ids the
// active geometry must keep.
TEST(StoreHooks, SurfaceTheHostNamesAsMustKeepIsGatheredActive) {
    sw_part p;
    g_host = {};
    g_host.part = p.part;
    ASSERT_EQ(sw_write(p.part, get_save_ver(), "hh_inactive.prt"), K_OK);
    // The edge hook of the last feature sees every surface gathered so far.
    EXPECT_EQ(
        std::count(g_host.inactive_srfs.begin(), g_host.inactive_srfs.end(), p.source->geom_id), 1);
    EXPECT_EQ(std::count(g_host.active_srfs.begin(), g_host.active_srfs.end(), p.source->geom_id),
              0);
    g_host = {};
    g_host.part = p.part;
    g_host.must_srf = p.source->geom_id;
    ASSERT_EQ(sw_write(p.part, get_save_ver(), "hh_active.prt"), K_OK);
    EXPECT_EQ(std::count(g_host.active_srfs.begin(), g_host.active_srfs.end(), p.source->geom_id),
              1);
    EXPECT_EQ(
        std::count(g_host.inactive_srfs.begin(), g_host.inactive_srfs.end(), p.source->geom_id), 0);
    g_host = {};
}

// A feature only the host's sheet-metal walk reaches has its geometry gathered; one the ordinary
// walk reached already is not gathered twice.
TEST(StoreHooks, FeatureOnlyTheSheetMetalWalkReachesIsGatheredOnce) {
    sw_part p;
    td_feature_record* hidden = create_feature(p.part, 0);
    ASSERT_NE(hidden, nullptr);
    geom_record* flat = p.add_plane(hidden, 210, 0);
    flat->srf_prim_ptr = alloc_surf_prim(PLANE);
    flat->srf_prim_ptr->plane.local_sys[3][2] = -3.0;
    // Off the chain: the ordinary walk does not see it.
    ASSERT_EQ(p.part->last_feat_ptr, hidden);
    td_feature_record* before = p.sketch;
    ASSERT_EQ(before->next_feat_ptr, hidden);
    before->next_feat_ptr = nullptr;
    p.part->last_feat_ptr = before;
    int32_t layers = xar_count(&p.part->layer_list);
    layer_entry hidden_entry{};
    if (layers > 0 && p.part->layer_list[layers - 1].feat_id == hidden->id) {
        hidden_entry = p.part->layer_list[layers - 1];
        xar_resize(&p.part->layer_list, --layers);
    } else {
        layers = -1;
    }

    g_host = {};
    g_host.part = p.part;
    g_host.smt_feature = hidden;
    g_host.smt_again = p.base;
    ASSERT_EQ(sw_write(p.part, get_save_ver(), "hh_smt.prt"), K_OK);
    // Its surface went to the sets once, the base feature's surfaces no second time.
    std::vector<int32_t> all = g_host.active_srfs;
    all.insert(all.end(), g_host.inactive_srfs.begin(), g_host.inactive_srfs.end());
    EXPECT_EQ(std::count(all.begin(), all.end(), flat->geom_id), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), p.source->geom_id), 1);
    g_host = {};
    sld_part* read = sw_read("hh_smt.prt");
    ASSERT_NE(read, nullptr);
    const auto* back = static_cast<const geom_record*>(dbkey_get(read, flat->geom_id));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->srf_prim_ptr, nullptr);
    EXPECT_EQ(back->srf_prim_ptr->plane.local_sys[3][2], -3.0);
    hh_release_orphan(read, flat->geom_id);
    store_test::release_read_model(read);
    set_cur_part(p.part);
    // Back on the chain for the part's release.
    before->next_feat_ptr = hidden;
    p.part->last_feat_ptr = hidden;
    if (layers >= 0)
        xar_append(&p.part->layer_list, 1, &hidden_entry);
}

// The output's folder goes while the part is written: the close fails, the file is not there,
// and the part in memory is what it was.
TEST(StoreHooks, StoreWhoseCloseFailsLeavesThePartAsItWas) {
    sw_part p;
    const sw_words before = sw_snapshot(p);
    const std::string folder = model_tmp_narrow("hh_doomed");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/part.prt";
    g_host = {};
    g_host.part = p.part;
    g_host.doomed_folder = folder;
    EXPECT_EQ(ugc_store_g_model_char(p.part, path.c_str(), 0), K_TOO_MANY_ERRORS);
    g_host = {};
    EXPECT_FALSE(std::filesystem::exists(path));
    sw_expect_same(before, sw_snapshot(p), "after the failed store");
}
