// Copies are the same surface only when they were reached through the same transforming
// features (compatibility fix 3942): the host says which features transform geometry. The host's
// answer is looked up once, so these tests run in a process of their own.
#include <geometry/srf_same.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/history.h>
#include <store/part.h>
#include <store/part_model.h>
#include <store/record_checks.h>
#include <store_test/features.h>

#include "srf_cmp_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace srf_cmp_test;

constexpr int32_t kMovingForm = 950;

// Features of form 950 move their geometry.
int host_xforms_geom(sld_part*, td_feature_record* f, int32_t, double*, int32_t) {
    return f && f->feat_type_ptr && f->feat_type_ptr->type == kMovingForm ? 1 : 0;
}

struct CopyFeats : ::testing::Test {
    static void SetUpTestSuite() {
        tal_bind("feat_xforms_geom", reinterpret_cast<tal_func>(&host_xforms_geom));
    }
    sld_part* part = nullptr;
    td_feature_record* feat = nullptr;
    td_feature_record* copier = nullptr;
    td_feature_record* mover = nullptr;
    std::vector<srf_handle> srfs;

    void SetUp() override {
        part = alloc_part_model();
        feat = store_test::new_hand_feature(part, 900);
        copier = store_test::new_hand_feature(part, 901);
        mover = store_test::new_hand_feature(part, kMovingForm);
        ASSERT_EQ(insert_layer_entry(&part->layer_list, -1, feat->id, LAYER_REGULAR), K_OK);
        ASSERT_EQ(insert_layer_entry(&part->layer_list, 0, copier->id, LAYER_REGULAR), K_OK);
        ASSERT_EQ(insert_layer_entry(&part->layer_list, 1, mover->id, LAYER_REGULAR), K_OK);
        ASSERT_EQ(relink_feat_chain(part, 0), K_OK);
    }
    void TearDown() override {
        for (srf_handle& s : srfs) {
            dbkey_put(part, nullptr, s->geom_id);
            free_topol_ref_data(&s->topol_ref_data);
        }
        srfs.clear();
        free_g_model(part);
    }
    geom_record* reg(td_feature_record* f, int32_t type, int32_t r1, int32_t r2) {
        srf_handle h = make_type(SPLSRF);
        geom_record* g = h.get();
        g->model_ptr = part;
        g->feat_id = f->id;
        g->geom_id = dbkey_add(part, g, 0, -1);
        if (type >= 0)
            EXPECT_EQ(set_entity_surfhist(f->idtab_ptr, g->geom_id, type, r1, r2), K_OK);
        srfs.push_back(std::move(h));
        return g;
    }
    // The features that modified the record, in order.
    static void modified_by(geom_record* g, std::initializer_list<int32_t> ids) {
        auto* t = static_cast<topol_ref_rec*>(getmem(sizeof(topol_ref_rec)));
        t->owner_feat_revnum = -1;
        t->parent_feats = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 4));
        for (int32_t id : ids)
            (void)xar_append(&t->parent_feats, 1, &id);
        g->topol_ref_data = t;
    }
};

TEST_F(CopyFeats, CopiesThroughDifferentMovesAreNotTheSame) {
    geom_record* src = reg(feat, 200, 1, 0);
    geom_record* c1 = reg(copier, 214, src->geom_id, 0);
    geom_record* c2 = reg(copier, 214, src->geom_id, 1);
    const double d[3] = {0, 0, 1};
    shift(c1, d); // the data differ: only the history can make them the same
    fixes_off no_data({170});
    EXPECT_EQ(same_copy_source(c1, c2, nullptr), 1);
    EXPECT_EQ(is_same_srf(c1, c2), 1);
    // c1 was moved by a feature that transforms geometry, c2 was not.
    modified_by(c1, {copier->id, mover->id});
    modified_by(c2, {copier->id});
    int32_t* feats = nullptr;
    EXPECT_EQ(follow_copy_hist(c1, &feats, nullptr), src);
    ASSERT_EQ(xar_count(&feats), 1);
    EXPECT_EQ(feats[0], mover->id);
    xar_free(&feats);
    EXPECT_EQ(same_copy_source(c1, c2, nullptr), 0);
    EXPECT_EQ(is_same_srf(c1, c2), 0);
    {
        // Without the fix the moves are not looked at.
        fixes_off off({170, 3942});
        EXPECT_EQ(is_same_srf(c1, c2), 1);
    }
    // Both moved alike: the same again.
    free_topol_ref_data(&c2->topol_ref_data);
    modified_by(c2, {mover->id});
    EXPECT_EQ(is_same_srf(c1, c2), 1);
}

} // namespace
