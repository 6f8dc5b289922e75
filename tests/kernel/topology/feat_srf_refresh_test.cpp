// Refresh of a feature's surfaces: those its surface history lists and the part registers get
// their uv box back from their contours and their outline from it; hidden, refused and (when
// asked) reversed ones are left alone.
#include <topology/feat_srf_refresh.h>

#include <topology/brep_model.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <store/dbkey.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/idhist.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>

#include <gtest/gtest.h>

#include "topo_test/solids.h"

namespace {

constexpr double kPi = 3.141592653589793;

class FeatSrfRefresh : public testing::Test {
protected:
    sld_part* part = nullptr;
    sld_part* previous = nullptr;
    td_feature_record* feat = nullptr;
    void SetUp() override {
        previous = get_cur_part();
        part = alloc_part_model();
        dbkey_add_default(part, nullptr); // key 0 names nothing
        set_cur_part(part);
        feat = static_cast<td_feature_record*>(getmem(sizeof(td_feature_record)));
        alloc_fid_tab(&feat->idtab_ptr, 1);
    }
    void TearDown() override {
        free_fid_tab(feat->idtab_ptr);
        rlsmem(feat);
        set_cur_part(previous);
        free_g_model(part);
    }
    // Registers the surface in the part and lists it in the feature's surface history.
    void list(geom_record* srf) {
        srf->geom_id = dbkey_add_default(part, srf);
        idhist_key* key = nullptr;
        ASSERT_EQ(IdhistAlloc(IDHIST_SURF, &key), K_OK);
        key->words[1] = 201;
        key->set[0] = 1;
        ASSERT_EQ(FeatureIdhistAdd(feat->idtab_ptr, srf->geom_id, key, IDHIST_SURF, nullptr), K_OK);
        IdhistFree(key);
    }
    static void spoil(geom_record* srf) {
        srf->envlp[1][0] = srf->envlp[0][0];
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                srf->outline[i][k] = 0.0;
    }
};

TEST_F(FeatSrfRefresh, ListedVisibleSurfacesGetTheirBoxesBack) {
    topo_test::cylinder_solid cyl(2.0, 3.0);
    geom_record* plain = cyl.side[0]; // u in [0, pi]: y >= 0
    geom_record* reversed = cyl.side[1];
    reversed->boundary_type = K_REVERSED;
    cyl.top->boundary_type = K_INVISIBLE;
    cyl.bottom->boundary_type = 6;
    for (geom_record* g : cyl.faces) {
        list(g);
        spoil(g);
    }
    EXPECT_EQ(refresh_feat_srf_outlines(part, feat, 1), 0);
    EXPECT_NEAR(plain->envlp[1][0], kPi, 1e-12);
    const double want[2][3] = {{-2, 0, 0}, {2, 2, 3}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(plain->outline[i][k], want[i][k], 1e-12) << i << k;
    for (geom_record* g : {reversed, cyl.top, cyl.bottom})
        EXPECT_EQ(g->outline[1][0], 0.0) << g->geom_id;
    EXPECT_EQ(refresh_feat_srf_outlines_all(part, feat), 0);
    EXPECT_NEAR(reversed->outline[0][1], -2.0, 1e-12); // u in [pi, 2 pi]: y <= 0
    EXPECT_EQ(cyl.top->outline[1][0], 0.0);
    EXPECT_EQ(cyl.bottom->outline[1][0], 0.0);
    EXPECT_EQ(refresh_feat_srf_outlines(nullptr, feat, 0), K_INVALID_INPUT);
    EXPECT_EQ(refresh_feat_srf_outlines(part, nullptr, 0), K_INVALID_INPUT);
    for (geom_record* g : cyl.faces)
        dbkey_put(part, nullptr, g->geom_id);
}

TEST_F(FeatSrfRefresh, AnalyticEnvelopeFollowsItsFix) {
    topo_test::box_solid box(0, 0, 0, 1, 1, 1);
    EXPECT_EQ(uses_analytic_envlp(box.first()), 1); // no feature context: the newest way
    fid_tab* t = alloc_fid_tab(nullptr, 1);
    ASSERT_EQ(fidtab_fix_bits_ensure(t, nullptr), K_OK);
    fidtab_fix_bit_set(t, ANALYTIC_ENVLP_FIX, 0);
    set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    EXPECT_EQ(uses_analytic_envlp(box.first()), 0);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    free_fid_tab(t);
}

} // namespace
