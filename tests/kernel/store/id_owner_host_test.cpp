// Owners of ids with a host: the host functions the owner search looks up once are bound before
// the first call, so this executable sees them all.
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_owner.h>
#include <store/idhist.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>
#include <units/model_units.h>
#include <units/units.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>

#include <store_test/features.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr int kFeats = 4;

// What the host knows and what it was asked.
struct host_state {
    fid_tab* rndall_table = nullptr;
    int32_t mdo_id = -1;  // the model-data object the component owns
    int32_t appl_id = -1; // the id the import feature's application data claims
    std::map<td_feature_record*, td_feature_record*> prev;
    std::vector<td_feature_record*> asked_prev;
    layer_entry* detached = nullptr; // one detached list
    int detached_calls = 0;
} g_host;

int host_rndall_edge_fid_tab(const void*, fid_tab** out) {
    *out = g_host.rndall_table;
    return K_OK;
}
int host_component_owns_mdo_ref(td_feature_record*, int32_t id, int32_t) {
    return id == g_host.mdo_id ? 1 : 0;
}
int host_appl_info_owns_id(td_feature_record*, int32_t id) {
    return id == g_host.appl_id ? 1 : -1; // no answer for other ids
}
int host_prev_feat(sld_part*, td_feature_record* feature, td_feature_record** prev) {
    g_host.asked_prev.push_back(feature);
    auto it = g_host.prev.find(feature);
    *prev = it == g_host.prev.end() ? nullptr : it->second;
    return K_OK;
}
int32_t host_detached_lists(sld_part*, layer_entry* const** lists) {
    ++g_host.detached_calls;
    *lists = &g_host.detached;
    return g_host.detached ? 1 : 0;
}

template <typename F>
void bind(const char* name, F* fn) {
    ASSERT_NE(tal_bind(name, reinterpret_cast<tal_func>(fn)), 0) << name;
}

struct HostOwners : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feats[kFeats]{};
    std::vector<td_feature_record*> extras;
    int32_t entity[8]{}; // a curve record: id, kind 62, links, type

    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        kkSetUnitsFileMode(1);
        bind("get_rndall_edge_fid_tab", &host_rndall_edge_fid_tab);
        bind("component_owns_mdo_ref", &host_component_owns_mdo_ref);
        bind("intf_feat_appl_info_owns_id", &host_appl_info_owns_id);
        bind("get_prev_feat_quick_incl_footer", &host_prev_feat);
        bind("get_detached_layer_lists", &host_detached_lists);
    }
    td_feature_record* new_feat(int32_t form) {
        td_feature_record* f = store_test::new_hand_feature(part, form);
        fidtab_fix_bit_set(f->idtab_ptr, 491, 0);
        return f;
    }
    void SetUp() override {
        g_host = host_state{};
        part = alloc_part_model();
        for (int i = 0; i < kFeats; ++i) {
            feats[i] = new_feat(900 + i);
            ASSERT_EQ(insert_layer_entry(&part->layer_list, i - 1, feats[i]->id, LAYER_REGULAR),
                      K_OK);
            if (i > 0)
                g_host.prev[feats[i]] = feats[i - 1];
        }
        ASSERT_EQ(relink_feat_chain(part, 0), K_OK);
        entity[1] = OBJ_TYPE_SEC_ENTITY;
        entity[6] = 2; // a line (after the id, kind and two links)
        entity[0] = dbkey_add(part, entity, 0, -1);
    }
    void TearDown() override {
        free_g_model(part);
        for (td_feature_record* f : extras)
            release_feat_record(f);
        xar_free(&g_host.detached);
    }
    static void add_misc(fid_tab* t, int32_t id) {
        idhist_key* key = nullptr;
        ASSERT_EQ(IdhistAlloc(IDHIST_MISC, &key), K_OK);
        const int32_t s1 = 537, s2 = 1, s3 = 0, type = 500;
        ASSERT_EQ(MischistSet(key, &s1, &s2, &s3, &type), K_OK);
        ASSERT_EQ(FeatureIdhistAdd(t, id, key, IDHIST_MISC, nullptr), K_OK);
        IdhistFree(key);
    }
};

TEST_F(HostOwners, SearchGoesBackFromTheIdsPositionThroughTheHost) {
    // Two features claim the curve; without the host the first one would answer.
    add_misc(feats[1]->idtab_ptr, entity[0]);
    add_misc(feats[3]->idtab_ptr, entity[0]);
    int32_t type = -1;
    td_feature_record* owner = nullptr;
    ASSERT_EQ(id_to_feat_geom(part, entity[0], &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[3]); // the feature just before the id's position
    EXPECT_EQ(g_host.asked_prev, std::vector<td_feature_record*>{});
    EXPECT_EQ(g_host.detached_calls, 0);
}

TEST_F(HostOwners, SearchWalksBackAndThenIntoTheDetachedLists) {
    add_misc(feats[0]->idtab_ptr, entity[0]);
    int32_t type = -1;
    td_feature_record* owner = nullptr;
    ASSERT_EQ(id_to_feat_geom(part, entity[0], &type, &owner), K_OK);
    EXPECT_EQ(owner, feats[0]);
    EXPECT_EQ(g_host.asked_prev, (std::vector<td_feature_record*>{feats[3], feats[2], feats[1]}));

    // A feature outside the lists, named by a detached list of the host.
    td_feature_record* detached = new_feat(950);
    extras.push_back(detached);
    int32_t other[8] = {0, OBJ_TYPE_SEC_ENTITY, 0, 0, 0, 0, 2, 0};
    other[0] = dbkey_add(part, other, 0, -1);
    add_misc(detached->idtab_ptr, other[0]);
    ASSERT_EQ(insert_layer_entry(&g_host.detached, -1, detached->id, LAYER_REGULAR), K_OK);
    type = -1;
    ASSERT_EQ(id_to_feat_geom(part, other[0], &type, &owner), K_OK);
    EXPECT_EQ(owner, detached);
    EXPECT_EQ(g_host.detached_calls, 1);
}

TEST_F(HostOwners, ImportFeatureAndComponentOwnershipAskTheHost) {
    td_feature_record* group = new_feat(932);
    extras.push_back(group);
    g_host.appl_id = 777;
    EXPECT_EQ(intf_feat_owns_id(group, 777), 1); // the application data claims it
    EXPECT_EQ(intf_feat_owns_id(group, 778), 0); // no answer, and no entity has it
    int32_t type = OBJ_TYPE_SEC_ENTITY;
    EXPECT_EQ(feat_owns_id(group, 777, &type), 1);

    td_feature_record* component = new_feat(1000);
    extras.push_back(component);
    g_host.mdo_id = 555;
    for (int32_t mdo : {70019, 70021, 70024, 70027}) {
        type = mdo;
        EXPECT_EQ(feat_owns_id(component, 555, &type), 1) << mdo;
        EXPECT_EQ(feat_owns_id(component, 556, &type), 0) << mdo;
        EXPECT_EQ(feat_owns_id(feats[0], 555, &type), 0) << mdo; // not a component
    }
}

TEST_F(HostOwners, EdgesOfARoundAllComeFromTheHostsTable) {
    td_feature_record* round_all = new_feat(1241);
    extras.push_back(round_all);
    fid_tab* hidden = nullptr;
    alloc_fid_tab(&hidden, 1);
    g_host.rndall_table = hidden;
    geom_head edge{-1, OBJ_TYPE_EDGE, 1, round_all->id, part};
    edge.id = dbkey_add(part, &edge, 0, -1);
    fid_tab* t = nullptr;
    ASSERT_EQ(get_edge_fid_table_any(&edge, &t), K_OK);
    EXPECT_EQ(t, hidden);
    ASSERT_EQ(get_edge_fid_table(&edge, &t), K_OK);
    EXPECT_EQ(t, round_all->idtab_ptr);
    // Another feature's edge: its own table.
    edge.feat_id = feats[0]->id;
    ASSERT_EQ(get_edge_fid_table_any(&edge, &t), K_OK);
    EXPECT_EQ(t, feats[0]->idtab_ptr);
    free_fid_tab(hidden);
}

} // namespace
