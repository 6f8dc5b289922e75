// Replacing a box face's plane by the same plane held in another record with u and v swapped,
// shifted and scaled: every edge point of that face, read on the new plane at its remapped uv,
// is the 3D point the neighbouring face gives; the swap turns the normal, so orient is negated
// and the outward normal stays. Failures (a Jacobian that changes sign, a new surface off the
// old one, a failing callback, no contour, only degenerate Jacobians) leave the edges, the
// primitive and orient as they were.
#include <topology/srf_replace_uv.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/feat_create.h>
#include <store/geom_alloc.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>

#include <gtest/gtest.h>

#include <vector>

#include "topo_test/solids.h"

namespace {

using namespace topo_test;

std::vector<edge_record*> ring_of(const geom_record* g) {
    std::vector<edge_record*> out;
    for (const contour_record* c = g->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
        edge_record* e = c->frst_cntr_crv_hdr_ptr;
        do {
            out.push_back(e);
            e = e->next_crv_hdr_ptr[e->crv_hdr_geom_ptr[0] == g ? 0 : 1];
        } while (e && e != c->frst_cntr_crv_hdr_ptr);
    }
    return out;
}

// The replacement checks points against the kernel's length tolerance: a known one for these
// tests (an earlier test of the process may have left another), restored afterwards.
struct model_eps_guard {
    double saved = get_model_eps();
    model_eps_guard() { set_new_model_eps(1e-6); }
    ~model_eps_guard() { set_new_model_eps(saved); }
};

std::vector<double> all_points(const solid& s) {
    std::vector<double> v;
    for (const edge_record* e : s.edges)
        for (int i = 0; i < xar_count(&e->crv_pnt_arr); ++i)
            for (int k = 0; k < 4; ++k)
                v.push_back(e->crv_pnt_arr[i][k]);
    return v;
}

// The +z face of the box [0,1]x[0,2]x[0,3] is the plane z = 3 with origin (0, 0, 3), X = x, Y =
// y. The new plane: origin (a, b, 3), X' = q y, Y' = w x; a point (x, y, 3) has u' = (y - b) / q,
// v' = (x - a) / w, which is swap_uv_scaled with data (b, a, q, w).
srf_prim* swapped_plane(double a, double b, double q, double w, double z = 3.0) {
    srf_prim* p = alloc_surf_prim(PLANE);
    double(*ls)[3] = p->plane.local_sys;
    const double X[3] = {0, q, 0}, Y[3] = {w, 0, 0}, Z[3] = {0, 0, -1};
    for (int i = 0; i < 3; ++i) {
        ls[i][0] = X[i];
        ls[i][1] = Y[i];
        ls[i][2] = Z[i];
    }
    ls[3][0] = a;
    ls[3][1] = b;
    ls[3][2] = z;
    return p;
}

TEST(RplcGeomKnownRprm, BoxFaceTakesAnEqualPlaneOfAnotherRecord) {
    model_eps_guard eps;
    struct row {
        double a, b, q, w;
        int32_t check;
    };
    const row rows[] = {{0.5, -1.0, 1.0, 1.0, 1}, {-2.0, 0.25, 2.0, 0.5, 1}, {0, 0, 1, 1, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.q);
        box_solid box(0, 0, 0, 1, 2, 3, 4);
        geom_record* top = box.face[5];
        ASSERT_EQ(top->orient, 1);
        double data[4] = {r.b, r.a, r.q, r.w};
        srf_prim* p = swapped_plane(r.a, r.b, r.q, r.w);
        ASSERT_EQ(rplc_geom_by_srf_w_known_rprm(top, PLANE, p, &swap_uv_scaled, data, 0, r.check),
                  K_OK);
        EXPECT_EQ(top->srf_prim_ptr, p);
        EXPECT_EQ(top->orient, -1);
        const std::vector<edge_record*> ring = ring_of(top);
        ASSERT_EQ(ring.size(), 4u);
        for (edge_record* e : ring) {
            const int side = e->crv_hdr_geom_ptr[0] == top ? 0 : 1;
            for (int i = 0; i < xar_count(&e->crv_pnt_arr); ++i) {
                double mine[3], other[3];
                ASSERT_EQ(
                    eval_srf(top, &e->crv_pnt_arr[i][2 * side], mine, nullptr, nullptr, nullptr),
                    K_OK);
                ASSERT_EQ(eval_srf(e->crv_hdr_geom_ptr[1 - side], &e->crv_pnt_arr[i][2 - 2 * side],
                                   other, nullptr, nullptr, nullptr),
                          K_OK);
                EXPECT_NEAR(dist(mine, other), 0.0, 1e-12);
                EXPECT_NEAR(mine[2], 3.0, 1e-12);
            }
        }
        // The outward normal (Su x Sv times orient) is still +z.
        double d1[6], n[3];
        const double uv[2] = {0.3, 0.2};
        ASSERT_EQ(eval_srf(top, uv, nullptr, d1, nullptr, nullptr), K_OK);
        cross(d1, d1 + 3, n);
        EXPECT_GT(n[2] * top->orient, 0.0);
        // The uv box follows the new points: u' over y in [0, 2], v' over x in [0, 1].
        EXPECT_NEAR(top->envlp[0][0], (0.0 - r.b) / r.q, 1e-12);
        EXPECT_NEAR(top->envlp[1][0], (2.0 - r.b) / r.q, 1e-12);
        EXPECT_NEAR(top->envlp[0][1], (0.0 - r.a) / r.w, 1e-12);
        EXPECT_NEAR(top->envlp[1][1], (1.0 - r.a) / r.w, 1e-12);
    }
}

int g_calls = 0;
// Identity uv, with a Jacobian whose determinant changes sign at the third point.
int flipping_map(const double uv[2], void*, double out[2], double jac[2][2]) {
    out[0] = uv[0];
    out[1] = uv[1];
    const double s = ++g_calls >= 3 ? -1.0 : 1.0;
    jac[0][0] = s;
    jac[0][1] = 0;
    jac[1][0] = 0;
    jac[1][1] = 1;
    return K_OK;
}
int failing_map(const double*, void*, double*, double jac[2][2]) {
    jac[0][0] = jac[1][1] = 1;
    return ++g_calls >= 5 ? 77 : K_OK;
}
int flat_map(const double uv[2], void*, double out[2], double jac[2][2]) {
    out[0] = uv[0];
    out[1] = uv[1];
    jac[0][0] = jac[0][1] = jac[1][0] = jac[1][1] = 0;
    return K_OK;
}

TEST(RplcGeomKnownRprm, FailuresLeaveEverythingAsItWas) {
    model_eps_guard eps;
    struct row {
        const char* name;
        srf_rprm_fn fn;
        double z; // the new plane's height (3: the same plane)
        int32_t check;
        int expected;
    };
    const row rows[] = {
        {"jacobian changes sign", &flipping_map, 3.0, 0, K_FAILED},
        {"new plane off the old one", nullptr, 3.5, 1, K_FAILED},
        {"callback fails", &failing_map, 3.0, 0, 77},
        {"every jacobian degenerate", &flat_map, 3.0, 0, K_FAILED},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        g_calls = 0;
        box_solid box(0, 0, 0, 1, 2, 3, 3);
        geom_record* top = box.face[5];
        srf_prim* old = top->srf_prim_ptr;
        const std::vector<double> before = all_points(box);
        const double envlp[4] = {top->envlp[0][0], top->envlp[0][1], top->envlp[1][0],
                                 top->envlp[1][1]};
        // Same parametrisation as the old plane, at the given height.
        srf_prim* p = alloc_surf_prim(PLANE);
        copy_matrix(old->plane.local_sys, p->plane.local_sys);
        p->plane.local_sys[3][2] = r.z;
        EXPECT_EQ(rplc_geom_by_srf_w_known_rprm(top, PLANE, p, r.fn, nullptr, 0, r.check),
                  r.expected);
        EXPECT_EQ(top->srf_prim_ptr, old);
        EXPECT_EQ(top->orient, 1);
        EXPECT_EQ(all_points(box), before);
        EXPECT_EQ(top->envlp[0][0], envlp[0]);
        EXPECT_EQ(top->envlp[1][1], envlp[3]);
        release_surface(PLANE, p);
    }
    // A surface without contours; null arguments.
    box_solid box(0, 0, 0, 1, 2, 3);
    geom_record bare{};
    bare.geom_type = PLANE;
    srf_prim* p = alloc_surf_prim(PLANE);
    EXPECT_EQ(rplc_geom_by_srf_w_known_rprm(&bare, PLANE, p, nullptr, nullptr, 0, 0), K_FAILED);
    EXPECT_EQ(rplc_geom_by_srf_w_known_rprm(nullptr, PLANE, p, nullptr, nullptr, 0, 0),
              K_INVALID_INPUT);
    EXPECT_EQ(rplc_geom_by_srf_w_known_rprm(box.face[0], PLANE, nullptr, nullptr, nullptr, 0, 0),
              K_INVALID_INPUT);
    release_surface(PLANE, p);
}

TEST(RemapEdgePntsByMap, OneEdgeWithTheSignCarriedOver) {
    box_solid box(0, 0, 0, 1, 2, 3, 3);
    geom_record* top = box.face[5];
    edge_record* e = ring_of(top)[0];
    const int side = e->crv_hdr_geom_ptr[0] == top ? 0 : 1;
    const std::vector<double> before = all_points(box);
    geom_record target = *top;
    target.srf_prim_ptr = swapped_plane(0.5, -1.0, 1.0, 1.0);
    double data[4] = {-1.0, 0.5, 1.0, 1.0};
    // A sign fixed +1 before: the swap's -1 is inconsistent, the edge unchanged.
    int32_t sign = 1;
    EXPECT_EQ(remap_edge_pnts_by_map(e, top, &target, &swap_uv_scaled, data, 1e-9, &sign, 1),
              K_FAILED);
    EXPECT_EQ(all_points(box), before);
    sign = 0;
    ASSERT_EQ(remap_edge_pnts_by_map(e, top, &target, &swap_uv_scaled, data, 1e-9, &sign, 1), K_OK);
    EXPECT_EQ(sign, -1);
    for (int i = 0; i < xar_count(&e->crv_pnt_arr); ++i) {
        // Old (u, v) = (x, y) on the +z face: new (y + 1, x - 0.5).
        const int k = 2 * side;
        const int o = 2 - k;
        double p_other[3];
        ASSERT_EQ(eval_srf(e->crv_hdr_geom_ptr[1 - side], &e->crv_pnt_arr[i][o], p_other, nullptr,
                           nullptr, nullptr),
                  K_OK);
        EXPECT_NEAR(e->crv_pnt_arr[i][k], p_other[1] + 1.0, 1e-12);
        EXPECT_NEAR(e->crv_pnt_arr[i][k + 1], p_other[0] - 0.5, 1e-12);
    }
    release_surface(PLANE, target.srf_prim_ptr);
    EXPECT_EQ(remap_edge_pnts_by_map(nullptr, top, &target, nullptr, nullptr, 0, nullptr, 0),
              K_INVALID_INPUT);
    const double uv[2] = {1, 2};
    double out[2], jac[2][2];
    double zero[4] = {0, 0, 0, 1};
    EXPECT_EQ(swap_uv_scaled(uv, zero, out, jac), K_INVALID_INPUT);
}

geom_record* g_stored = nullptr;
// The search's list filters surface types: any stored record of the surface is asked for.
geom_record* find_prepared(const geom_record*, const int32_t* types, int32_t n) {
    return types == nullptr && n == 0 ? g_stored : nullptr;
}

TEST(StoreReplacedSrf, KeepsTheOldPrimitiveHidden) {
    model_eps_guard eps;
    // The surface's existing record is reused: what it held goes, the old primitive comes in.
    box_solid box(0, 0, 0, 1, 2, 3, 3);
    geom_record* top = box.face[5];
    g_stored = alloc_geom();
    g_stored->geom_type = CYLINDER;
    g_stored->srf_prim_ptr = alloc_surf_prim(CYLINDER);
    tal_bind(FIND_STORED_REPLACED_SRF_NAME, reinterpret_cast<tal_func>(&find_prepared));
    srf_prim* old = top->srf_prim_ptr;
    top->feat_id = 12;
    double data[4] = {-1.0, 0.5, 1.0, 1.0};
    srf_prim* p = swapped_plane(0.5, -1.0, 1.0, 1.0);
    const int st = rplc_geom_by_srf_w_known_rprm(top, PLANE, p, &swap_uv_scaled, data, 1, 1);
    tal_bind(FIND_STORED_REPLACED_SRF_NAME, tal_call_get_default());
    ASSERT_EQ(st, K_OK);
    EXPECT_EQ(g_stored->srf_prim_ptr, old);
    EXPECT_EQ(g_stored->geom_type, PLANE);
    EXPECT_EQ(g_stored->boundary_type, BOUNDARY_INVISIBLE);
    EXPECT_EQ(g_stored->orient, 1); // the old plane with its own orientation
    EXPECT_EQ(g_stored->feat_id, 12);
    // The kept plane is still the old z = 3 with its own parametrisation.
    double pnt[3];
    const double uv[2] = {0.25, 1.5};
    ASSERT_EQ(eval_srf(g_stored, uv, pnt, nullptr, nullptr, nullptr), K_OK);
    EXPECT_NEAR(pnt[0], 0.25, 1e-12);
    EXPECT_NEAR(pnt[1], 1.5, 1e-12);
    EXPECT_NEAR(pnt[2], 3.0, 1e-12);
    free_geom_record(g_stored);
    g_stored = nullptr;

    // Without a record and with no part to make one in: 13, and nothing changed.
    box_solid other(0, 0, 0, 1, 2, 3, 3);
    geom_record* face = other.face[5];
    srf_prim* before = face->srf_prim_ptr;
    const std::vector<double> pts = all_points(other);
    srf_prim* q = swapped_plane(0.5, -1.0, 1.0, 1.0);
    EXPECT_EQ(rplc_geom_by_srf_w_known_rprm(face, PLANE, q, &swap_uv_scaled, data, 1, 1),
              K_NOT_IMPLEMENTED);
    EXPECT_EQ(face->srf_prim_ptr, before);
    EXPECT_EQ(all_points(other), pts);
    EXPECT_EQ(store_replaced_srf(nullptr, PLANE, face), K_INVALID_INPUT);
    release_surface(PLANE, q);
}

TEST(StoreReplacedSrf, MakesARecordUnderItsHistoryInThePart) {
    sld_part* part = alloc_part_model();
    set_cur_part(part);
    td_feature_record* feat = create_feature(part, 0);
    ASSERT_NE(feat, nullptr);
    set_fid_mode(KEY_REUSE, feat->idtab_ptr, feat->id);
    geom_record* g = alloc_geom();
    g->geom_id = 41;
    g->orient = -1;
    g->geom_type = PLANE;
    int32_t next = -1;
    get_srf_next_hist_idx(HIST_STORE_REPLACED_SRF, 41, &next);
    EXPECT_EQ(next, 0);
    srf_prim* prim = alloc_surf_prim(TORUS);
    EXPECT_EQ(store_replaced_srf(prim, TORUS, g), K_OK);
    get_srf_next_hist_idx(HIST_STORE_REPLACED_SRF, 41, &next);
    EXPECT_EQ(next, 1);
    free_geom_record(g);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    set_cur_part(nullptr);
    free_g_model(part);
}

} // namespace
