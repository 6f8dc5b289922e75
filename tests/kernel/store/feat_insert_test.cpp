// Features of a part built with alloc_part_model and registered under keys: numbers, owners,
// key trimming, insertion into list and chain, the insert cycle, and the statuses of bad input.
#include <regen/part_backup.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/id_owner.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>
#include <store/record_create.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>

#include <store_test/features.h>
#include <store_test/part_lists.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kFeats = 5;

// One quick owner look-up: the id and the type asked for, the status, owner and type answered.
struct owner_row {
    int32_t id, type_in;
    int status;
    td_feature_record* owner;
    int32_t type_out;
};

template <size_t N>
void expect_owners(sld_part* part, const owner_row (&rows)[N]) {
    for (const owner_row& r : rows) {
        int32_t type = r.type_in;
        td_feature_record* owner = nullptr;
        EXPECT_EQ(id_to_feat_quick(part, r.id, &type, &owner), r.status)
            << r.id << " " << r.type_in;
        EXPECT_EQ(owner, r.owner) << r.id << " " << r.type_in;
        EXPECT_EQ(type, r.type_out) << r.id << " " << r.type_in;
    }
}

// What the host is told of items' states, in order.
struct state_notice {
    void* item;
    int32_t state;
    bool operator==(const state_notice&) const = default;
};
std::vector<state_notice> g_states;
int host_update_state(void* item, int32_t state) {
    g_states.push_back({item, state});
    return 0;
}
// The surface outline and edge-type services, as their families would do them: a surface gets a
// box of its own id, an edge is counted as settled.
std::vector<int32_t> g_outlined, g_settled;
int outline_by_id(geom_record* geom, const double*, const double*, double box[2][3]) {
    g_outlined.push_back(geom->geom_id);
    for (int j = 0; j < 3; ++j) {
        box[0][j] = -geom->geom_id;
        box[1][j] = geom->geom_id;
    }
    return 0;
}
void settle_edge(edge_record* edge) {
    g_settled.push_back(edge->crv_id);
}

// Bound before any test runs, as the host and the kernel library's initialisation bind them: the
// hooks keep what they find at their first call. The backups belong to the regeneration support.
struct bind_services : testing::Environment {
    void SetUp() override {
        tal_bind("talkernel_update_state", reinterpret_cast<tal_func>(&host_update_state));
        tal_bind("release_feat_backup", reinterpret_cast<tal_func>(&release_feat_backup));
        tal_bind("surface_outline", reinterpret_cast<tal_func>(&outline_by_id));
        tal_bind("settle_edge_type", reinterpret_cast<tal_func>(&settle_edge));
    }
};
const auto* g_env = testing::AddGlobalTestEnvironment(new bind_services);

// A backup holder with one parked surface and one parked edge, out of every key table.
backup_holder* parked_backup() {
    auto* holder = static_cast<backup_holder*>(getmem(sizeof(backup_holder)));
    holder->sv_frst_geom = -1;
    holder->backup = static_cast<geom_backup*>(getmem(sizeof(geom_backup)));
    geom_record* geom = alloc_geom();
    holder->backup->geoms = static_cast<geom_record**>(xar_alloc(1, sizeof(geom_record*), 1));
    holder->backup->geoms[0] = geom;
    edge_record* edge = alloc_edge();
    holder->backup->curves = static_cast<edge_record**>(xar_alloc(1, sizeof(edge_record*), 1));
    holder->backup->curves[0] = edge;
    return holder;
}

struct FeatStore : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feats[kFeats + 2]{};

    td_feature_record* new_feat(int i) {
        td_feature_record* f = store_test::new_hand_feature(part, 900 + i);
        feats[i] = f;
        return f;
    }
    // As at start-up: the standard units table read, units file mode 1.
    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
    }
    void SetUp() override {
        part = alloc_part_model();
        for (int i = 0; i < kFeats; ++i) {
            td_feature_record* f = new_feat(i);
            ASSERT_GE(f->id, 0);
            ASSERT_EQ(insert_layer_entry(&part->layer_list, i - 1, f->id, LAYER_REGULAR), K_OK);
        }
        ASSERT_EQ(relink_feat_chain(part, 0), K_OK);
        refresh_layer_count(part);
    }
    void TearDown() override {
        set_cur_part(nullptr);
        free_g_model(part);
    }
    std::vector<int32_t> list_ids() const { return store_test::layer_list_feat_ids(part); }
    std::vector<int32_t> chain_ids() const { return store_test::feat_chain_ids(part); }
    int32_t id(int i) const { return feats[i]->id; }
};

TEST_F(FeatStore, NumbersSkipHiddenFeatures) {
    set_feat_attr(feats[1], FEAT_ATTR_HIDDEN);
    int32_t number = 0;
    EXPECT_EQ(feat_number_of(part, id(0), &number), K_OK);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(feat_number_of(part, id(2), &number), K_OK);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(feat_number_of(part, id(1), &number), K_HIDDEN_FEAT);

    int32_t found = -1;
    EXPECT_EQ(find_feat_by_number(part, -1, 3, 3, 0, nullptr, &found, nullptr), K_OK);
    EXPECT_EQ(found, id(3));
    EXPECT_EQ(find_feat_by_number(part, -1, 5, 5, 0, nullptr, &found, nullptr), K_NOT_FOUND);

    int32_t* range = nullptr;
    EXPECT_EQ(find_feat_by_number(part, -1, 1, 3, 0, nullptr, &found, &range), K_OK);
    ASSERT_EQ(xar_count(&range), 3);
    EXPECT_EQ(std::vector<int32_t>(range, range + 3), (std::vector<int32_t>{id(0), id(2), id(3)}));
    xar_free(&range);
}

TEST_F(FeatStore, OwnerOfAFeatureIdIsTheFeature) {
    int32_t type = -1;
    td_feature_record* owner = nullptr;
    ASSERT_EQ(id_to_feat_quick(part, id(2), &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[2]);
    EXPECT_EQ(type, FEAT_KIND_FEATURE);
    type = FEAT_KIND_FEATURE;
    EXPECT_EQ(id_to_feat_n_type_quick(part, id(4), &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[4]);
    // A feature asked for as a surface is no match.
    type = 5;
    EXPECT_EQ(id_to_feat_quick(part, id(4), &type, &owner), K_NOT_FOUND);
    type = -1;
    EXPECT_EQ(id_to_feat_quick(part, -1, &type, &owner), K_NOT_FOUND);
}

TEST_F(FeatStore, OwnerOfASurfaceOrEdgeIsItsFeature) {
    geom_head srf{}, edge{}, orphan{};
    srf = {dbkey_add(part, &srf, 0, -1), OBJ_TYPE_SURFACE, 34, id(3), part};
    edge = {dbkey_add(part, &edge, 0, -1), OBJ_TYPE_EDGE, 0, id(1), part};
    orphan = {dbkey_add(part, &orphan, 0, -1), OBJ_TYPE_SURFACE, 34, -1, part};
    quilt_record quilt{};
    quilt.data_type = DB_TYPE_QUILT;
    quilt.feat_id = id(2);
    quilt.quilt_id = dbkey_add(part, &quilt, 0, -1);
    logical_object lo{};
    lo.db_type = DB_TYPE_LOGICAL_OBJECT;
    lo.feat_id = id(4);
    lo.lo_id = dbkey_add(part, &lo, 0, -1);
    const owner_row rows[] = {
        {srf.id, -1, K_OK, feats[3], OBJ_TYPE_SURFACE},
        {srf.id, OBJ_TYPE_SURFACE, K_OK, feats[3], OBJ_TYPE_SURFACE},
        {srf.id, OBJ_TYPE_SURFACE_OR_EDGE, K_NOT_FOUND, nullptr, OBJ_TYPE_SURFACE_OR_EDGE},
        {edge.id, -1, K_OK, feats[1], OBJ_TYPE_EDGE},
        {edge.id, OBJ_TYPE_EDGE_71, K_OK, feats[1], OBJ_TYPE_EDGE_71},
        {edge.id, OBJ_TYPE_SURFACE, K_NOT_FOUND, nullptr, OBJ_TYPE_SURFACE},
        {orphan.id, -1, K_NOT_FOUND, nullptr, -1},
        {quilt.quilt_id, -1, K_OK, feats[2], OBJ_TYPE_QUILT},
        {lo.lo_id, 626, K_OK, feats[4], 626},
        {lo.lo_id, 915, K_OK, feats[4], 915},
        {lo.lo_id, OBJ_TYPE_SURFACE, K_NOT_FOUND, nullptr, OBJ_TYPE_SURFACE},
    };
    expect_owners(part, rows);
    // A surface naming a record that is not a feature has no owner (the owners found so far are
    // cached, so the cache is cleared after the change, as its callers do).
    srf.feat_id = edge.id;
    clear_id_owner_cache(part);
    int32_t type = -1;
    td_feature_record* owner = nullptr;
    EXPECT_EQ(id_to_feat_quick(part, srf.id, &type, &owner), K_NOT_FOUND);
    dbkey_put(part, nullptr, srf.id);
    dbkey_put(part, nullptr, edge.id);
    dbkey_put(part, nullptr, orphan.id);
    dbkey_put(part, nullptr, quilt.quilt_id);
    dbkey_put(part, nullptr, lo.lo_id);
}

TEST_F(FeatStore, OwnerOfAnEntityIsTheFeatureItNames) {
    geom_head srf{};
    srf = {dbkey_add(part, &srf, 0, -1), OBJ_TYPE_SURFACE, 36, id(1), part};
    sec_point point{};
    point.db_type = SEC_ENT_DB_TYPE;
    point.type = SEC_ENT_POINT;
    point.feat_id = id(2);
    point.id = dbkey_add(part, &point, 0, -1);
    sec_coord_sys csys{};
    csys.db_type = SEC_ENT_DB_TYPE;
    csys.type = SEC_ENT_COORD_SYS;
    csys.feat_id = id(3);
    csys.id = dbkey_add(part, &csys, 0, -1);
    sec_line3d axis{};
    axis.db_type = SEC_ENT_DB_TYPE;
    axis.type = SEC_ENT_AXIS_LINE;
    axis.geom_id = srf.id; // the axis of the cylinder
    axis.id = dbkey_add(part, &axis, 0, -1);
    sec_line3d loose_axis = axis;
    loose_axis.geom_id = -1;
    loose_axis.id = dbkey_add(part, &loose_axis, 0, -1);
    sec_line line{};
    line.db_type = SEC_ENT_DB_TYPE;
    line.type = SEC_ENT_LINE;
    line.id = dbkey_add(part, &line, 0, -1);
    const owner_row rows[] = {
        {point.id, -1, K_OK, feats[2], OBJ_TYPE_POINT},
        {point.id, OBJ_TYPE_SEC_ENTITY, K_OK, feats[2], OBJ_TYPE_SEC_ENTITY},
        {csys.id, -1, K_OK, feats[3], OBJ_TYPE_CSYS},
        {csys.id, OBJ_TYPE_SEC_ENTITY, K_OK, feats[3], OBJ_TYPE_SEC_ENTITY},
        {axis.id, -1, K_OK, feats[1], OBJ_TYPE_AXIS}, // through the surface
        {axis.id, OBJ_TYPE_AXIS, K_OK, feats[1], OBJ_TYPE_AXIS},
        {loose_axis.id, -1, K_NOT_FOUND, nullptr, -1},
        {line.id, -1, K_NOT_FOUND, nullptr, -1}, // a plain curve names no owner
        {point.id, OBJ_TYPE_CSYS, K_NOT_FOUND, nullptr, OBJ_TYPE_CSYS},
    };
    expect_owners(part, rows);
    for (int32_t key : {srf.id, point.id, csys.id, axis.id, loose_axis.id, line.id})
        dbkey_put(part, nullptr, key);
}

TEST_F(FeatStore, TrimKeepsIdsOfSketchEntities) {
    ASSERT_EQ(dbkey_resize(part, 40), K_OK);
    // Two entities of a sketch feature without keys of their own; the text carries no id.
    sec_entity_head first{}, text{}, second{};
    first = {21, OBJ_TYPE_SEC_ENTITY, &text, nullptr, 2};
    text = {35, OBJ_TYPE_SEC_ENTITY, &second, &first, 6};
    second = {24, OBJ_TYPE_SEC_ENTITY, nullptr, &text, 3};
    feats[2]->entity = reinterpret_cast<sec_entity*>(&first);
    feats[2]->feat_type_ptr->type = 950; // not a sketch: its entities do not count
    EXPECT_EQ(dbkey_trim(part, 5), K_OK);
    EXPECT_EQ(dbkey_count(part), id(4) + 1);
    ASSERT_EQ(dbkey_resize(part, 40), K_OK);
    for (int32_t sketch : {932, 967, 968}) {
        feats[2]->feat_type_ptr->type = sketch;
        EXPECT_EQ(dbkey_trim(part, 5), K_OK);
        EXPECT_EQ(dbkey_count(part), 25) << sketch;
        ASSERT_EQ(dbkey_resize(part, 40), K_OK);
    }
    feats[2]->entity = nullptr;
}

TEST_F(FeatStore, TrimKeepsKeysInUseAndIdsOfHistories) {
    ASSERT_EQ(dbkey_resize(part, 40), K_OK);
    EXPECT_EQ(last_used_key_below(part, -1, 40), id(4));
    EXPECT_EQ(last_used_key_below(part, -1, id(4)), id(3));
    EXPECT_EQ(last_used_key_below(part, -1, id(0)), -1);

    // A surface id of a history beyond the last feature's key, and one with the sub-table bit.
    srf_id_entry* listed = static_cast<srf_id_entry*>(getmem(sizeof(srf_id_entry)));
    listed->geom_id = 17;
    srf_id_entry* sub = static_cast<srf_id_entry*>(getmem(sizeof(srf_id_entry)));
    sub->geom_id = dbkey_make_subtable_key(1, 30);
    xar_append(&feats[1]->idtab_ptr->srf_id_tab_ptr, 1, &listed);
    xar_append(&feats[1]->idtab_ptr->srf_id_tab_ptr, 1, &sub);

    EXPECT_EQ(dbkey_trim(part, 50), K_OK);
    EXPECT_EQ(dbkey_count(part), 40);
    EXPECT_EQ(dbkey_trim(part, 5), K_OK);
    EXPECT_EQ(dbkey_count(part), 18);
    EXPECT_EQ(dbkey_get(part, id(4)), feats[4]);
}

TEST_F(FeatStore, ChainInsertedKeepsListAndChainInStep) {
    td_feature_record* a = new_feat(kFeats);
    td_feature_record* b = new_feat(kFeats + 1);
    a->next_feat_ptr = b;
    EXPECT_EQ(insert_feat_chain(part, feats[1], a), b);
    const std::vector<int32_t> expected{id(0), id(1), a->id, b->id, id(2), id(3), id(4)};
    EXPECT_EQ(list_ids(), expected);
    EXPECT_EQ(chain_ids(), expected);
    EXPECT_EQ(part->last_feat_ptr, feats[4]);
    EXPECT_EQ(get_feat_layer_index(part, b), 3);

    // Moved to the end by taking them out and putting them back after the last feature.
    feats[1]->next_feat_ptr = feats[2];
    b->next_feat_ptr = nullptr;
    remove_layer_entry(&part->layer_list, a->id);
    remove_layer_entry(&part->layer_list, b->id);
    EXPECT_EQ(insert_feat_chain(part, feats[4], a), b);
    EXPECT_EQ(part->last_feat_ptr, b);
    EXPECT_EQ(list_ids(), chain_ids());

    td_feature_record* before = nullptr;
    td_feature_record* at = nullptr;
    EXPECT_EQ(find_feat_by_id_order(part, a->id, &before, &at), K_OK);
    EXPECT_EQ(before, feats[4]);
    EXPECT_EQ(at, a);
}

TEST_F(FeatStore, IdOrderSearchPassesOverFeaturesNotRegenerated) {
    part->layer_list[2].layer_id = LAYER_SET_ASIDE; // still chained, but not regenerated
    td_feature_record* before = nullptr;
    td_feature_record* at = nullptr;
    ASSERT_EQ(find_feat_by_id_order(part, id(2), &before, &at), K_OK);
    EXPECT_EQ(before, feats[1]);
    EXPECT_EQ(at, feats[3]);
    ASSERT_EQ(find_feat_by_id_order(part, id(0), &before, &at), K_OK);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(at, feats[0]);
    ASSERT_EQ(find_feat_by_id_order(part, id(4) + 1, &before, &at), K_OK);
    EXPECT_EQ(before, feats[4]);
    EXPECT_EQ(at, nullptr);
}

TEST_F(FeatStore, EntryGoesBeforeTheEndMarkerOrAfterItsAnchor) {
    part->layer_list[3].layer_id = LAYER_END_MARK_A;
    td_feature_record* f = new_feat(kFeats);
    ASSERT_EQ(insert_feat_entry(part, f, nullptr, -2, LAYER_REGULAR), K_OK);
    EXPECT_EQ(part->layer_list[3].feat_id, f->id);
    EXPECT_EQ(part->layer_list[4].layer_id, LAYER_END_MARK_A);
    EXPECT_EQ(f->layer_index, 3);
    remove_layer_entry(&part->layer_list, f->id);
    // With a valid insert layer id, after the anchor's entry.
    part->layer_list[4].layer_id = 2;
    part->insert_layer_id = 2;
    ASSERT_EQ(insert_feat_entry(part, f, feats[0], -2, LAYER_REGULAR), K_OK);
    EXPECT_EQ(part->layer_list[1].feat_id, f->id);
    dbkey_put(part, nullptr, f->id);
    release_feat_record(f);
}

TEST_F(FeatStore, InsertCycleResumesFinishesAndAbandons) {
    set_cur_part(part);
    part->layer_list[3].layer_id = LAYER_SET_ASIDE;
    part->layer_list[4].layer_id = LAYER_PLACEHOLDER;
    ASSERT_EQ(relink_feat_chain(part, LAYER_PLACEHOLDER), K_OK);
    refresh_layer_count(part);
    EXPECT_EQ(part->layer_count, 2);
    EXPECT_EQ(chain_ids(), (std::vector<int32_t>{id(0), id(1), id(2)}));
    feats[3]->idtab_ptr->feat_dates_ptr->regen_date = 1;

    ASSERT_EQ(resume_feat(part, feats[3]), K_OK);
    EXPECT_EQ(get_feat_layer_id(part, feats[3]), LAYER_REGULAR);
    EXPECT_EQ(get_cur_feat(), feats[3]);
    int32_t mode = -9, fid = -9;
    fid_tab* table = nullptr;
    get_fid_mode(&mode, &table, &fid);
    EXPECT_EQ(mode, KEY_REUSE);
    EXPECT_EQ(table, feats[3]->idtab_ptr);
    EXPECT_EQ(fid, id(3));

    ASSERT_EQ(finish_cur_feat(part, feats[3]), K_OK);
    EXPECT_EQ(feats[3]->idtab_ptr->feat_dates_ptr->regen_date, FEAT_DATE_STAMP);
    EXPECT_EQ(chain_ids(), (std::vector<int32_t>{id(0), id(1), id(2), id(3)}));
    EXPECT_EQ(part->last_feat_ptr, feats[3]);
    EXPECT_EQ(get_cur_feat(), nullptr);
    get_fid_mode(&mode, &table, &fid);
    EXPECT_EQ(mode, KEY_NONE);

    // The placeholder gets a turn and gives it back.
    ASSERT_EQ(resume_feat(part, feats[4]), K_OK);
    EXPECT_EQ(part->layer_list[4].layer_id, LAYER_REGULAR);
    // What it makes in its turn is registered under its keys, and it holds a backup.
    geom_record* geom = make_geom(201, 1, 0);
    edge_record* edge = make_edge(223, 1, 2, 0);
    quilt_record* quilt = make_quilt(200, 200, 1);
    ASSERT_NE(geom, nullptr);
    ASSERT_NE(edge, nullptr);
    ASSERT_NE(quilt, nullptr);
    const int32_t made[] = {geom->geom_id, edge->crv_id, quilt->quilt_id};
    for (int32_t key : made)
        ASSERT_NE(dbkey_get(part, key), nullptr) << key;
    feats[4]->idtab_ptr->save_geoms = parked_backup();

    ASSERT_EQ(abandon_cur_feat(part, feats[4]), K_OK);
    EXPECT_EQ(part->layer_list[4].layer_id, LAYER_PLACEHOLDER);
    EXPECT_EQ(part->layer_count, 2);
    EXPECT_EQ(get_cur_feat(), nullptr);
    // Its geometry left the part and its backup went; its histories stay for its next turn.
    for (int32_t key : made)
        EXPECT_EQ(dbkey_get(part, key), nullptr) << key;
    EXPECT_EQ(part->first_quilt_ptr, nullptr);
    EXPECT_EQ(feats[4]->idtab_ptr->save_geoms, nullptr);
    EXPECT_EQ(find_srf_id_by_hist(feats[4]->idtab_ptr, 201, 1, 0), made[0]);
    EXPECT_EQ(find_edge_id_by_hist(feats[4]->idtab_ptr, 223, 1, 2, 0), made[1]);

    // Back in the chain so that the part releases it.
    feats[3]->next_feat_ptr = feats[4];
    part->last_feat_ptr = feats[4];
}

TEST_F(FeatStore, SuspendSetsTheRestAsideAndResumeBringsOneBack) {
    set_cur_part(part);
    feats[4]->feat_type_ptr->type = FEAT_FORM_PLACEHOLDER;
    // Features set aside lose their backups; those before the insert point keep theirs.
    for (int i : {1, 3, 4})
        feats[i]->idtab_ptr->save_geoms = parked_backup();
    ASSERT_EQ(suspend_feats_from(part, feats[2]), K_OK);
    EXPECT_NE(feats[1]->idtab_ptr->save_geoms, nullptr);
    EXPECT_EQ(feats[3]->idtab_ptr->save_geoms, nullptr);
    EXPECT_EQ(feats[4]->idtab_ptr->save_geoms, nullptr);
    release_feat_backup(feats[1]->idtab_ptr, 1, feats[1]);
    EXPECT_EQ(chain_ids(), (std::vector<int32_t>{id(0), id(1)}));
    EXPECT_EQ(part->last_feat_ptr, feats[1]);
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{id(0), id(1), id(2), id(3), id(4)}));
    const int32_t expected[] = {LAYER_REGULAR, LAYER_REGULAR, LAYER_SET_ASIDE, LAYER_SET_ASIDE,
                                LAYER_PLACEHOLDER};
    for (int i = 0; i < kFeats; ++i)
        EXPECT_EQ(part->layer_list[i].layer_id, expected[i]) << i;
    EXPECT_EQ(feats[2]->next_feat_ptr, nullptr);
    EXPECT_EQ(part->layer_count, 2);
    // Suspending a set-aside feature again is refused.
    EXPECT_EQ(suspend_feats_from(part, feats[3]), K_INVALID_INPUT);

    ASSERT_EQ(resume_feat(part, feats[2]), K_OK);
    ASSERT_EQ(finish_cur_feat(part, feats[2]), K_OK);
    EXPECT_EQ(chain_ids(), (std::vector<int32_t>{id(0), id(1), id(2)}));
    // Compaction keeps a set-aside entry for the next turn, and a placeholder's entry.
    ASSERT_EQ(compact_feat_list(part), K_OK);
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{id(0), id(1), id(2), id(3), id(4)}));
    EXPECT_EQ(chain_ids(), (std::vector<int32_t>{id(0), id(1), id(2)}));

    feats[2]->next_feat_ptr = feats[3];
    feats[3]->next_feat_ptr = feats[4];
    part->last_feat_ptr = feats[4];
}

// The host hears of every record the feature's id table lists, then of the feature; records of
// other features are not its business.
TEST_F(FeatStore, StateGoesToTheFeaturesRecordsThenToTheFeature) {
    set_cur_part(part);
    set_fid_mode(KEY_REUSE, feats[2]->idtab_ptr, id(2));
    geom_record* geom = make_geom(201, 1, 0);
    edge_record* edge = make_edge(223, 1, 2, 0);
    set_fid_mode(KEY_REUSE, feats[1]->idtab_ptr, id(1));
    geom_record* other = make_geom(201, 1, 0);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    ASSERT_NE(geom, nullptr);
    ASSERT_NE(edge, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(dbkey_create_item_table(part), K_OK);
    static int items[4];
    const int32_t keys[] = {geom->geom_id, edge->crv_id, other->geom_id, id(2)};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(dbkey_put_item(part, keys[i], &items[i]), K_OK) << keys[i];

    g_states.clear();
    ASSERT_EQ(notify_feat_state(part, feats[2], DBKEY_ITEM_DELETED), K_OK);
    ASSERT_EQ(g_states.size(), 3u);
    std::vector<state_notice> records(g_states.begin(), g_states.begin() + 2);
    std::vector<state_notice> expected = {{&items[0], DBKEY_ITEM_DELETED},
                                          {&items[1], DBKEY_ITEM_DELETED}};
    auto by_item = [](const state_notice& a, const state_notice& b) { return a.item < b.item; };
    std::sort(records.begin(), records.end(), by_item);
    std::sort(expected.begin(), expected.end(), by_item);
    EXPECT_EQ(records, expected);
    EXPECT_EQ(g_states[2], (state_notice{&items[3], DBKEY_ITEM_DELETED}));
    // The items are the host's: the part lets go of them before it goes.
    for (int32_t key : keys)
        dbkey_put_item(part, key, nullptr);
}

// After a feature's turn its surfaces get their outlines and its edges their settled types,
// before the part's outline is taken.
TEST_F(FeatStore, FinishedFeatureHasItsSurfaceOutlinesAndEdgeTypesSettled) {
    set_cur_part(part);
    part->layer_list[4].layer_id = LAYER_SET_ASIDE;
    ASSERT_EQ(relink_feat_chain(part, LAYER_PLACEHOLDER), K_OK);
    ASSERT_EQ(resume_feat(part, feats[4]), K_OK);
    geom_record* geoms[] = {make_geom(201, 1, 0), make_geom(201, 1, 1)};
    edge_record* edge = make_edge(223, 1, 2, 0);
    ASSERT_NE(geoms[0], nullptr);
    ASSERT_NE(geoms[1], nullptr);
    ASSERT_NE(edge, nullptr);
    g_outlined.clear();
    g_settled.clear();
    ASSERT_EQ(finish_cur_feat(part, feats[4]), K_OK);
    std::sort(g_outlined.begin(), g_outlined.end());
    std::vector<int32_t> surfaces = {geoms[0]->geom_id, geoms[1]->geom_id};
    std::sort(surfaces.begin(), surfaces.end());
    EXPECT_EQ(g_outlined, surfaces);
    EXPECT_EQ(g_settled, std::vector<int32_t>{edge->crv_id});
    for (geom_record* g : geoms) {
        const double id = g->geom_id;
        EXPECT_EQ(g->outline[0][0], -id);
        EXPECT_EQ(g->outline[1][2], id);
    }
}

TEST_F(FeatStore, PlaceholderIsDeletedWhole) {
    set_cur_part(part);
    auto* f = static_cast<td_feature_record*>(getmem(sizeof(td_feature_record)));
    f->t_feature = FEAT_KIND_FEATURE;
    f->feat_type_ptr = static_cast<feat_type*>(getmem(sizeof(feat_type)));
    f->feat_type_ptr->type = FEAT_FORM_PLACEHOLDER;
    f->id = dbkey_add(part, f, 0, -1);
    alloc_fid_tab(&f->idtab_ptr, 1);
    const int32_t fid = f->id;
    ASSERT_EQ(insert_feat_entry(part, f, nullptr, -2, LAYER_PLACEHOLDER), K_OK);
    refresh_layer_count(part);
    EXPECT_EQ(part->layer_count, 2);
    // A regular feature is no placeholder.
    EXPECT_EQ(delete_placeholder_feat(part, feats[0]), K_INVALID_INPUT);
    ASSERT_EQ(delete_placeholder_feat(part, f), K_OK);
    EXPECT_EQ(layer_entry_index(part->layer_list, fid), -1);
    EXPECT_EQ(dbkey_get(part, fid), nullptr);
    EXPECT_EQ(part->layer_count, 1);
    EXPECT_EQ(chain_ids(), list_ids());
}

TEST_F(FeatStore, PlaceholderEntryMovesBeforeAnotherOrToTheEnd) {
    set_cur_part(part);
    part->layer_list[1].layer_id = LAYER_PLACEHOLDER;
    part->layer_list[3].layer_id = LAYER_PLACEHOLDER;
    ASSERT_EQ(move_placeholder_entry(part, feats[3], feats[1]), K_OK);
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{id(0), id(3), id(1), id(2), id(4)}));
    ASSERT_EQ(move_placeholder_entry(part, feats[3], nullptr), K_OK);
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{id(0), id(1), id(2), id(4), id(3)}));
    EXPECT_EQ(get_feat_layer_index(part, feats[3]), 4);
}

// Boxes held by the part's cache are reused by the rules of the outline update; the union is
// widened where flat (extents 10, 5, 0: the third widened by 7.5 / 2 on each side).
TEST_F(FeatStore, OutlineFromCachedBoxes) {
    using Box = std::array<std::array<double, 3>, 2>;
    const Box flat{{{0, 0, 0}, {10, 5, 0}}};
    const Box small{{{-1, 2, -2}, {1, 3, 4}}};
    const Box none{};
    const Box kept{{{7, 7, 7}, {8, 8, 8}}};
    struct Case {
        const char* what;
        Box geometry, entities;
        int attr31;
        Box outline;
    } cases[] = {
        {"geometry box kept, widened", flat, none, 1, Box{{{0, 0, -3.75}, {10, 5, 3.75}}}},
        {"geometry and entity boxes", flat, small, 1, Box{{{-1, 0, -2}, {10, 5, 4}}}},
        {"geometry box not kept: entities only", flat, small, 0, small},
        {"no box: the outline stays", none, none, 1, kept},
    };
    static int geometry_marker;
    part->frst_geom_ptr = reinterpret_cast<geom_record*>(&geometry_marker);
    for (const Case& c : cases) {
        memcpy(part->outline, kept.data(), sizeof part->outline);
        memset(part->outline_boxes, 0, sizeof part->outline_boxes);
        part->outline_boxes_made = 0;
        double box[2][3];
        memcpy(box, c.geometry.data(), sizeof box);
        store_outline_box(part, 1, box);
        memcpy(box, c.entities.data(), sizeof box);
        store_outline_box(part, 3, box);
        if (c.attr31)
            set_feat_attr(feats[4], 31);
        else
            clear_feat_attr(feats[4], 31);
        EXPECT_EQ(update_part_outline(part, feats[4]), K_OK) << c.what;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_DOUBLE_EQ(part->outline[i][j], c.outline[i][j]) << c.what << " " << i << j;
    }
    part->frst_geom_ptr = nullptr;
    EXPECT_EQ(update_part_outline(nullptr, feats[0]), K_MISSING_RECORD);
    EXPECT_EQ(update_part_outline(part, nullptr), K_MISSING_RECORD);
}

TEST_F(FeatStore, BadInputStatuses) {
    sld_part* other = alloc_part_model();
    set_cur_part(part);
    int32_t n = 0, type = -1;
    td_feature_record* f = nullptr;
    struct Row {
        const char* what;
        std::function<int()> call;
        int status;
    };
    const Row rows[] = {
        {"number without part", [&] { return feat_number_of(nullptr, 0, &n); }, K_INVALID_INPUT},
        {"number of unknown id", [&] { return feat_number_of(part, 999, &n); }, K_NOT_FOUND},
        {"feature of number 0",
         [&] { return find_feat_by_number(part, -1, 0, 0, 0, nullptr, &n, nullptr); },
         K_INVALID_INPUT},
        {"owner without outputs", [&] { return id_to_feat_quick(part, id(0), nullptr, &f); },
         K_INVALID_INPUT},
        {"owner of an empty key", [&] { return id_to_feat_quick(part, 30000, &type, &f); },
         K_NOT_FOUND},
        {"trim without part", [&] { return dbkey_trim(nullptr, 0); }, K_INVALID_INPUT},
        {"order search without part",
         [&] { return find_feat_by_id_order(nullptr, 0, nullptr, nullptr); }, K_INVALID_INPUT},
        {"entry for no feature", [&] { return insert_feat_entry(part, nullptr, nullptr, -2, 0); },
         K_INVALID_INPUT},
        {"resume on another part", [&] { return resume_feat(other, feats[0]); },
         K_NOT_CURRENT_PART},
        {"resume no feature", [&] { return resume_feat(part, nullptr); }, K_INVALID_INPUT},
        {"resume a regular feature", [&] { return resume_feat(part, feats[0]); }, K_INVALID_INPUT},
        {"finish a feature not current", [&] { return finish_cur_feat(part, feats[0]); },
         K_INVALID_INPUT},
        {"abandon a feature not current", [&] { return abandon_cur_feat(part, feats[0]); },
         K_INVALID_INPUT},
        {"move a regular entry", [&] { return move_placeholder_entry(part, feats[0], nullptr); },
         K_INVALID_INPUT},
        {"suspend on another part", [&] { return suspend_feats_from(other, feats[1]); },
         K_NOT_CURRENT_PART},
        {"delete no feature", [&] { return delete_placeholder_feat(part, nullptr); },
         K_INVALID_INPUT},
        {"notify no feature", [&] { return notify_feat_state(part, nullptr, 4); }, K_INVALID_INPUT},
        {"remove an absent entry", [&] { return remove_layer_entry(&part->layer_list, 999); },
         K_NOT_FOUND},
        {"order of unlisted ids", [&] { return feat_order(part, 998, 999, nullptr, nullptr); },
         K_FAILED},
        {"layer state of no feature", [&] { return feat_layer_state(part, nullptr); }, 4},
        {"compact without list", [&] { return compact_feat_list(other); }, K_NO_TABLE},
        {"feature array without holder", [&] { return feat_chain_to_array(feats[0], nullptr); },
         K_INVALID_INPUT},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.call(), row.status) << row.what;
    EXPECT_EQ(get_cur_feat(), nullptr);
    free_g_model(other);
}

} // namespace
