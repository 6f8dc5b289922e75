// Temporary feature sets: a part with two features and 100 keys opens a set, creates features in
// it, puts them aside and brings them back (chain and list order, keys, the id context, the
// accuracy fields), drops them for good; the id context moving out of and into a temporary
// feature's table does the same; the unlinking helpers on their own; application data; bad input.
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <store/applinfo.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/tmp_feats.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/xar.h>
#include <qb_test/stderr_capture.h>
#include <store_test/id_context.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t BASE_KEYS = 100;
int g_dummy[4]; // records that stand for what temporary features create

using store_test::cur_id_context;

struct TmpFeats : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* a = nullptr;
    td_feature_record* b = nullptr;

    static void SetUpTestSuite() {
        // Features dropped for good take their section entities with them.
        register_all_ent_types();
        build_ent_type_table();
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
        set_default_applinfotab();
    }
    // Two regular features, the key table filled up to BASE_KEYS (the last key in use), the
    // accuracy fields set, the id context on the first feature.
    void SetUp() override {
        part = alloc_part_model();
        set_cur_part(part);
        a = create_feature(part, 1);
        b = create_feature(part, 1);
        ASSERT_TRUE(a && b);
        while (dbkey_count(part) < BASE_KEYS)
            dbkey_add_default(part, &g_dummy[0]);
        part->rel_part_eps = 0.001;
        part->model_eps = 0.25;
        part->fixed_model_eps = 1;
        part->max_part_size = 40.0;
        set_fid_mode(KEY_ASSIGN, a->idtab_ptr, a->id);
    }
    void TearDown() override {
        remove_tmp_record(part);
        swap_cur_feat(nullptr);
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        set_cur_part(nullptr);
        free_g_model(part);
        EXPECT_EQ(unlink_registry_count(), 0);
    }
    std::vector<td_feature_record*> chain() const {
        std::vector<td_feature_record*> feats;
        for (td_feature_record* f = part->first_feat_ptr; f && feats.size() < 100;
             f = f->next_feat_ptr)
            feats.push_back(f);
        return feats;
    }
    std::vector<int32_t> list_ids() const {
        std::vector<int32_t> ids;
        for (int32_t i = 0; part->layer_list && i < xar_count(&part->layer_list); ++i)
            ids.push_back(part->layer_list[i].feat_id);
        return ids;
    }
    tmp_feat_record* record() const { return unlink_registry_row(unlink_registry_index(part)); }
    int32_t snapshot_pairs() const {
        const tmp_feat_record* r = record();
        int32_t n = 0;
        for (int32_t i = 0; r && r->key_snapshot && i < xar_count(&r->key_snapshot); ++i)
            n += xar_count(&r->key_snapshot[i]);
        return n;
    }
};

TEST_F(TmpFeats, BeginReservesKeysAndSavesThePartState) {
    ASSERT_EQ(begin_tmp_features(nullptr), K_OK);
    EXPECT_EQ(dbkey_count(part), BASE_KEYS + TMP_KEY_RESERVE);
    const tmp_feat_record* r = record();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->last_kept, b);
    EXPECT_EQ(r->key_base, BASE_KEYS);
    EXPECT_EQ(r->snapshot_base, BASE_KEYS);
    EXPECT_EQ(r->snapshot_switch, 1);
    EXPECT_EQ(r->has_id_context, 1);
    EXPECT_EQ(r->id_table, a->idtab_ptr);
    EXPECT_EQ(get_part_attr(part, PART_ATTR_TEMP), 1);
    EXPECT_EQ(get_part_attr(part, PART_ATTR_TEMP_62), 1);

    // The next key of the part lies above the reserve.
    td_feature_record* t = create_temp_feature(part);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, BASE_KEYS + TMP_KEY_RESERVE);
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b, t}));
    EXPECT_EQ(unlinked_feat_of_idtab(part, t->idtab_ptr), 1);
    EXPECT_EQ(unlinked_feat_of_idtab(part, a->idtab_ptr), 0);
    // A second record for the same part is refused.
    EXPECT_EQ(begin_tmp_features(part), K_REFUSED);
    EXPECT_EQ(unlink_registry_count(), 1);
}

TEST_F(TmpFeats, SetAsideAndRelinkRestoresOrderKeysAndContext) {
    const store_test::id_context_state before = cur_id_context();
    ASSERT_EQ(begin_tmp_features(part), K_OK);
    td_feature_record* t1 = create_temp_feature(part);
    td_feature_record* t2 = create_temp_feature(part);
    const int32_t extra = dbkey_add_default(part, &g_dummy[1]); // a record t2 made
    ASSERT_TRUE(t1 && t2);
    EXPECT_EQ(extra, BASE_KEYS + TMP_KEY_RESERVE + 2);
    part->rel_part_eps = 0.5; // the temporary work changed the accuracy
    part->model_eps = 9.0;

    ASSERT_EQ(set_aside_tmp_features(part), 0);
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b}));
    EXPECT_EQ(part->last_feat_ptr, b);
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{a->id, b->id}));
    EXPECT_EQ(dbkey_count(part), BASE_KEYS);
    EXPECT_EQ(part->rel_part_eps, 0.001);
    EXPECT_EQ(part->model_eps, 0.25);
    EXPECT_EQ(part->max_part_size, 40.0);
    const store_test::id_context_state aside = cur_id_context();
    EXPECT_EQ(aside.mode, before.mode);
    EXPECT_EQ(aside.idtab, before.idtab);
    EXPECT_EQ(aside.feat_id, before.feat_id);
    EXPECT_EQ(unlink_snapshot_switch(part), 0);
    EXPECT_EQ(snapshot_pairs(), 3);
    EXPECT_EQ(get_part_attr(part, PART_ATTR_TEMP_62), 0);

    ASSERT_EQ(relink_tmp_features(part), K_OK);
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b, t1, t2}));
    EXPECT_EQ(part->last_feat_ptr, t2);
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{a->id, b->id, t1->id, t2->id}));
    // Base 100 + 3 saved pairs + the reserve.
    EXPECT_EQ(dbkey_count(part), BASE_KEYS + 3 + TMP_KEY_RESERVE);
    EXPECT_EQ(dbkey_get(part, t1->id), t1);
    EXPECT_EQ(dbkey_get(part, t2->id), t2);
    EXPECT_EQ(dbkey_get(part, extra), &g_dummy[1]);
    EXPECT_EQ(snapshot_pairs(), 0);
    EXPECT_EQ(unlink_snapshot_switch(part), 1);
    EXPECT_EQ(get_part_attr(part, PART_ATTR_TEMP_62), 1);
    // Relinking an active set changes nothing.
    ASSERT_EQ(relink_tmp_features(part), K_OK);
    EXPECT_EQ(list_ids().size(), 4u);
}

TEST_F(TmpFeats, MarkDropsTheSetAndRestoresThePart) {
    ASSERT_EQ(begin_tmp_features(part), K_OK);
    td_feature_record* t1 = create_temp_feature(part);
    create_temp_feature(part);
    ASSERT_NE(t1, nullptr);
    part->rel_part_eps = 0.5;
    part->model_eps = 9.0;
    EXPECT_EQ(cur_id_context().idtab, part->last_feat_ptr->idtab_ptr);

    ASSERT_EQ(mark_part_features(part), K_OK);
    EXPECT_EQ(unlink_registry_index(part), -1);
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b}));
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{a->id, b->id}));
    EXPECT_EQ(dbkey_count(part), BASE_KEYS);
    EXPECT_EQ(part->rel_part_eps, 0.001);
    EXPECT_EQ(part->model_eps, 0.25);
    EXPECT_EQ(cur_id_context().idtab, a->idtab_ptr);
    EXPECT_EQ(cur_id_context().feat_id, a->id);
    EXPECT_EQ(get_part_attr(part, PART_ATTR_TEMP_62), 0);
}

TEST_F(TmpFeats, DissolvingASetAsideSetReleasesItsFeatures) {
    ASSERT_EQ(begin_tmp_features(part), K_OK);
    ASSERT_NE(create_temp_feature(part), nullptr);
    ASSERT_NE(create_temp_feature(part), nullptr);
    ASSERT_EQ(set_aside_tmp_features(part), 0);
    // The features are in no chain of the part now: the record is all that holds them (the leak
    // check of the sanitised build sees them lost otherwise).
    ASSERT_EQ(mark_part_features(part), K_OK);
    EXPECT_EQ(unlink_registry_index(part), -1);
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b}));
}

TEST_F(TmpFeats, IdContextLeavingAndEnteringATemporaryFeature) {
    ASSERT_EQ(begin_tmp_features(part), K_OK);
    td_feature_record* t = create_temp_feature(part);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cur_id_context().idtab, t->idtab_ptr);

    // Without relinking nothing moves.
    set_fid_mode_low(KEY_REUSE, b->idtab_ptr, b->id, 0);
    EXPECT_EQ(chain().size(), 3u);
    set_fid_mode_low(KEY_REUSE, t->idtab_ptr, t->id, 0);

    set_fid_mode(KEY_REUSE, b->idtab_ptr, b->id); // out of the set: put aside
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b}));
    EXPECT_EQ(dbkey_count(part), BASE_KEYS);
    EXPECT_EQ(cur_id_context().idtab, b->idtab_ptr);
    set_fid_mode(KEY_ASSIGN, a->idtab_ptr, a->id); // between two others: nothing
    EXPECT_EQ(unlink_snapshot_switch(part), 0);

    set_fid_mode(KEY_REUSE, t->idtab_ptr, t->id); // back in: relinked
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b, t}));
    EXPECT_EQ(dbkey_get(part, t->id), t);
    EXPECT_EQ(cur_id_context().idtab, t->idtab_ptr);

    // A regular feature created meanwhile takes the part's next key below the reserve and its
    // place before the set; the set is aside after it and comes back behind it.
    td_feature_record* n = create_feature(part, 1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->id, BASE_KEYS);
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b, n}));
    EXPECT_EQ(dbkey_count(part), BASE_KEYS + 1);
    set_fid_mode(KEY_REUSE, t->idtab_ptr, t->id);
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b, n, t}));
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{a->id, b->id, n->id, t->id}));
    EXPECT_EQ(dbkey_get(part, t->id), t);
    EXPECT_EQ(dbkey_get(part, n->id), n);
}

TEST_F(TmpFeats, SnapshotComesInBlocksAndReturnsEveryRecord) {
    ASSERT_EQ(begin_tmp_features(part), K_OK);
    const int32_t first = BASE_KEYS + TMP_KEY_RESERVE;
    for (int32_t i = 0; i < 25000; ++i)
        dbkey_add_default(part, &g_dummy[i % 3]);
    ASSERT_EQ(snapshot_tmp_keys(part), K_OK);
    const tmp_feat_record* r = record();
    ASSERT_EQ(xar_count(&r->key_snapshot), 3);
    EXPECT_EQ(xar_count(&r->key_snapshot[0]), 10000);
    EXPECT_EQ(xar_count(&r->key_snapshot[1]), 10000);
    EXPECT_EQ(xar_count(&r->key_snapshot[2]), 5000);
    EXPECT_EQ(r->key_snapshot[0][0].key, first);
    EXPECT_EQ(r->key_snapshot[2][4999].key, first + 24999);
    EXPECT_EQ(dbkey_get(part, first), nullptr);
    EXPECT_EQ(dbkey_get(part, first + 24999), nullptr);

    ASSERT_EQ(restore_tmp_part_state(part, 0), K_OK);
    EXPECT_EQ(dbkey_count(part), BASE_KEYS);
    ASSERT_EQ(relink_tmp_features(part), K_OK);
    int32_t wrong = 0;
    for (int32_t i = 0; i < 25000; ++i)
        wrong += dbkey_get(part, first + i) != &g_dummy[i % 3];
    EXPECT_EQ(wrong, 0);
}

TEST_F(TmpFeats, TooManyKeysAddedMeanwhileLeaveTheSnapshotInTheRecord) {
    ASSERT_EQ(begin_tmp_features(part), K_OK);
    td_feature_record* t = create_temp_feature(part);
    ASSERT_EQ(set_aside_tmp_features(part), 0);
    for (int32_t i = 0; i < TMP_KEY_RESERVE; ++i)
        dbkey_add_default(part, &g_dummy[0]);
    ASSERT_EQ(relink_tmp_features(part), K_OK);
    EXPECT_EQ(snapshot_pairs(), 1);
    EXPECT_EQ(chain().back(), t);
    EXPECT_EQ(dbkey_count(part), BASE_KEYS + TMP_KEY_RESERVE);
    // The key of t lies beyond the table: t comes back without it.
    EXPECT_LE(dbkey_count(part), t->id);
}

TEST_F(TmpFeats, UnlinkWithoutKeptFeatureEmptiesTheChain) {
    // A part without features: the set is the whole chain.
    sld_part* bare = alloc_part_model();
    set_cur_part(bare);
    ASSERT_EQ(begin_tmp_features(bare), K_OK);
    td_feature_record* t1 = create_temp_feature(bare);
    td_feature_record* t2 = create_temp_feature(bare);
    ASSERT_TRUE(t1 && t2);
    EXPECT_EQ(record(), nullptr); // the fixture's part keeps no record
    EXPECT_EQ(unlink_registry_index(bare), 0);

    ASSERT_EQ(unlink_tmp_g_model_features(bare), K_OK);
    EXPECT_EQ(bare->first_feat_ptr, nullptr);
    EXPECT_EQ(bare->last_feat_ptr, nullptr);
    EXPECT_EQ(xar_count(&bare->layer_list), 0);

    ASSERT_EQ(relink_tmp_g_model_features(bare), K_OK);
    EXPECT_EQ(bare->first_feat_ptr, t1);
    EXPECT_EQ(t1->next_feat_ptr, t2);
    EXPECT_EQ(bare->last_feat_ptr, t2);
    ASSERT_EQ(xar_count(&bare->layer_list), 2);
    EXPECT_EQ(bare->layer_list[0].feat_id, t1->id);
    EXPECT_EQ(bare->layer_list[1].feat_id, t2->id);
    EXPECT_EQ(bare->layer_list[1].layer_id, LAYER_REGULAR);

    ASSERT_EQ(mark_part_features(bare), K_OK);
    EXPECT_EQ(bare->first_feat_ptr, nullptr);
    set_cur_part(part);
    free_g_model(bare);
}

TEST_F(TmpFeats, LayerListMismatchIsReported) {
    ASSERT_EQ(begin_tmp_features(part), K_OK);
    td_feature_record* t1 = create_temp_feature(part);
    create_temp_feature(part);
    remove_layer_entry(&part->layer_list, t1->id);
    const std::string err = qb_test::stderr_of([&] { unlink_tmp_g_model_features(part); });
    EXPECT_NE(err.find("mismatch in the layer list"), std::string::npos) << err;
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{a->id, b->id}));
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b}));
}

TEST_F(TmpFeats, DropUnlinkedFeatureFromTheMiddleAndTheEnd) {
    ASSERT_EQ(begin_tmp_features(part), K_OK);
    td_feature_record* t1 = create_temp_feature(part);
    td_feature_record* t2 = create_temp_feature(part);
    td_feature_record* t3 = create_temp_feature(part);
    const int32_t row = unlink_registry_index(part);
    const int32_t t2_id = t2->id;
    EXPECT_EQ(drop_unlinked_feature(row, 1), 2);
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b, t1, t3}));
    EXPECT_EQ(list_ids(), (std::vector<int32_t>{a->id, b->id, t1->id, t3->id}));
    EXPECT_EQ(dbkey_get(part, t2_id), nullptr);
    EXPECT_EQ(drop_unlinked_feature(row, 1), 1);
    EXPECT_EQ(part->last_feat_ptr, t1);
    // Set aside, the first is dropped out of the set's own chain.
    td_feature_record* t4 = create_temp_feature(part);
    ASSERT_EQ(set_aside_tmp_features(part), 0);
    EXPECT_EQ(drop_unlinked_feature(row, 0), 1);
    EXPECT_EQ(record()->feats[0], t4);
    EXPECT_EQ(drop_unlinked_feature(row, 0), 0);
    EXPECT_EQ(record()->feats, nullptr);
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b}));
}

// A feature dropped for good is released with what it owns: its section entities leave their
// keys, and it stops being the current feature.
TEST_F(TmpFeats, DroppedFeatureTakesItsEntitiesAndStopsBeingCurrent) {
    ASSERT_EQ(begin_tmp_features(part), K_OK);
    td_feature_record* t1 = create_temp_feature(part);
    td_feature_record* t2 = create_temp_feature(part);
    ASSERT_TRUE(t1 && t2);
    sec_entity* entity = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_LINE, &entity), K_OK);
    entity->id = dbkey_add_default(part, entity);
    t2->entity = entity;
    const int32_t entity_id = entity->id;
    swap_cur_feat(t2);
    EXPECT_EQ(drop_unlinked_feature(unlink_registry_index(part), 1), 1);
    EXPECT_EQ(dbkey_get(part, entity_id), nullptr);
    EXPECT_EQ(get_cur_feat(), nullptr);
    EXPECT_EQ(chain(), (std::vector<td_feature_record*>{a, b, t1}));
}

TEST_F(TmpFeats, BadInputAndPartsWithoutRecord) {
    // A temporary feature without a set: null, and the feature stays on the part.
    EXPECT_EQ(create_temp_feature(part), nullptr);
    EXPECT_EQ(chain().size(), 3u);
    EXPECT_EQ(set_aside_tmp_features(part), -1);
    EXPECT_EQ(relink_tmp_features(part), K_NOT_FOUND);
    EXPECT_EQ(restore_tmp_part_state(part, 1), K_NOT_FOUND);
    EXPECT_EQ(mark_part_features(part), K_NOT_FOUND);
    EXPECT_EQ(remove_tmp_record(part), K_NOT_FOUND);
    EXPECT_EQ(snapshot_tmp_keys(part), K_NOT_FOUND);
    EXPECT_EQ(unlink_tmp_g_model_features(part), K_NOT_FOUND);
    EXPECT_EQ(relink_tmp_g_model_features(part), K_NOT_FOUND);
    EXPECT_EQ(unlink_snapshot_switch(part), 0);
    EXPECT_EQ(unlinked_feat_of_idtab(part, a->idtab_ptr), 0);
    EXPECT_EQ(unlink_registry_index(part), -1);
    EXPECT_EQ(unlink_registry_row(-1), nullptr);
    EXPECT_EQ(unlink_registry_row(0), nullptr);
    EXPECT_EQ(drop_unlinked_feature(0, 0), -1);
    EXPECT_EQ(save_tmp_part_state(part, nullptr, 1), K_INVALID_INPUT);
    EXPECT_EQ(dbkey_count(part), BASE_KEYS + 1);

    ASSERT_EQ(begin_tmp_features(part), K_OK);
    const int32_t row = unlink_registry_index(part);
    EXPECT_EQ(drop_unlinked_feature(row, 0), -1); // the set has no feature
    EXPECT_EQ(drop_unlinked_feature(row, -1), -1);
    EXPECT_EQ(unlinked_feat_of_idtab(part, nullptr), 0);
    ASSERT_EQ(remove_tmp_record(part), K_OK);

    set_cur_part(nullptr);
    EXPECT_EQ(begin_tmp_features(nullptr), K_INVALID_INPUT);
    set_cur_part(part);
}

TEST_F(TmpFeats, BeginRemembersTheCurrentPartAndRestoresIt) {
    sld_part* other = alloc_part_model();
    set_cur_part(other);
    ASSERT_EQ(begin_tmp_features(part), K_OK);
    EXPECT_EQ(get_cur_part(), part);
    EXPECT_EQ(record()->prev_part, other);
    ASSERT_EQ(mark_part_features(part), K_OK);
    EXPECT_EQ(get_cur_part(), other);
    set_cur_part(part);
    free_g_model(other);
}

TEST_F(TmpFeats, ApplicationDataFoundAndRemoved) {
    ASSERT_EQ(add_sld_appl_info_item(part, 7, 41, &g_dummy[0]), K_OK); // no row for type 41
    ASSERT_EQ(add_sld_appl_info_item(part, 8, 42, &g_dummy[1]), K_OK);
    void* data = nullptr;
    int32_t index = -1;
    EXPECT_EQ(find_app_data(part, 42, -1, &data, &index), 1);
    EXPECT_EQ(data, &g_dummy[1]);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(find_app_data(part, -1, 7, &data, &index), 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(find_app_data(part, 42, 7, &data, &index), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(index, -1);

    // A type without a row: reported, removed without callback.
    const std::string err = qb_test::stderr_of([&] { EXPECT_EQ(remove_app_data(part, 0), K_OK); });
    EXPECT_NE(err.find("bad_info_type"), std::string::npos) << err;
    EXPECT_EQ(find_app_data(part, 41, -1, nullptr, nullptr), 0);
    EXPECT_EQ(find_app_data(part, 42, 8, nullptr, &index), 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(remove_app_data(part, 1), K_INVALID_INPUT);
    EXPECT_EQ(remove_app_data(part, -1), K_INVALID_INPUT);
    EXPECT_EQ(remove_app_data(nullptr, 0), K_INVALID_INPUT);
    EXPECT_EQ(find_app_data(nullptr, -1, -1, nullptr, nullptr), 0);
    qb_test::stderr_of([&] { remove_app_data(part, 0); });
}

} // namespace
