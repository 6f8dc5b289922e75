// Retessellation of edges with the tracer of the numeric intersection family bound for the test
// (a stand-in that records what it was given and answers known points), and without it.
#include <topology/edge_retess.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <sectools/spline.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>

#include "geometry_test/edges.h"

#include <gtest/gtest.h>

namespace {

using geom_test::make_edge;
using geom_test::two_planes;

struct seen_call {
    int calls = 0;
    const geom_record* s0 = nullptr;
    const geom_record* s1 = nullptr;
    int ref_flag = -1;
    bool boxes = false;
    double box0[4] = {};
    int n_in = 0;
    int iso = -1;
} g_seen;
int g_ends_ok = 1;

int fake_set_nint(const geom_record*, const geom_record*, double, double, int, int iso) {
    g_seen.iso = iso;
    return 0;
}
// Answers three points (0, 0, 1, 0), (0.5, 0, 1.5, 0), (1, 0, 2, 0).
int fake_trace(spl_data* data, const geom_record* s0, const geom_record* s1, int ref_flag,
               const double (*boxes)[4], double** out, void*) {
    ++g_seen.calls;
    g_seen.s0 = s0;
    g_seen.s1 = s1;
    g_seen.ref_flag = ref_flag;
    g_seen.boxes = boxes != nullptr;
    if (boxes != nullptr)
        for (int k = 0; k < 4; ++k)
            g_seen.box0[k] = boxes[0][k];
    g_seen.n_in = xar_count(&data->params);
    *out = static_cast<double*>(xar_alloc(0, sizeof(double), 12));
    for (int i = 0; i < 3; ++i) {
        const double p[4] = {0.5 * i, 0, 1 + 0.5 * i, 0};
        xar_append(out, 4, p);
    }
    return 0;
}
int fake_ends(const geom_record*, const geom_record*, const double (*)[4], int32_t) {
    return g_ends_ok;
}

struct retess : testing::Test {
    two_planes p;
    void SetUp() override {
        g_seen = seen_call{};
        g_ends_ok = 1;
    }
    void bind_tracer() {
        tal_bind(RETESS_SRV_SET_NINT, reinterpret_cast<tal_func>(&fake_set_nint));
        tal_bind(RETESS_SRV_TRACE, reinterpret_cast<tal_func>(&fake_trace));
        tal_bind(RETESS_SRV_ENDS_ON_SRFS, reinterpret_cast<tal_func>(&fake_ends));
    }
    void TearDown() override {
        for (const char* n : {RETESS_SRV_SET_NINT, RETESS_SRV_TRACE, RETESS_SRV_ENDS_ON_SRFS})
            tal_bind(n, tal_call_get_default());
    }
};

TEST_F(retess, OnePointRefusedAndKept) {
    bind_tracer();
    edge_record* e = p.keep(make_edge(60, p.A, p.B, 1, -1, {{0.3, 0, 1.3, 0}}));
    double(*before)[4] = e->crv_pnt_arr;
    EXPECT_EQ(retesselate_edge(e, 1e-3), RETESS_REFUSED);
    EXPECT_EQ(e->crv_pnt_arr, before);
    EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(retess, WithoutTheTracerTheOldPointsStay) {
    double(*before)[4] = p.e0->crv_pnt_arr;
    EXPECT_EQ(retesselate_edge(p.e0, 1e-3), K_FAILED);
    EXPECT_EQ(p.e0->crv_pnt_arr, before);
    EXPECT_EQ(xar_count(&p.e0->crv_pnt_arr), 5);
}

TEST_F(retess, TracedPointsReplaceTheOldOnes) {
    bind_tracer();
    p.e0->type = TANGENT_EDGE;
    ASSERT_EQ(retesselate_edge(p.e0, 1e-3), 0);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.s0, p.A);
    EXPECT_EQ(g_seen.s1, p.B);
    EXPECT_EQ(g_seen.ref_flag, 3); // a tangent edge
    EXPECT_EQ(g_seen.n_in, 5);
    EXPECT_TRUE(g_seen.boxes); // planes: no angle, the open box
    EXPECT_EQ(g_seen.box0[0], -999999999.9999999);
    EXPECT_EQ(g_seen.box0[2], 999999999.9999999);
    EXPECT_EQ(g_seen.iso, 0); // no isoline service: no isoline
    ASSERT_EQ(xar_count(&p.e0->crv_pnt_arr), 3);
    EXPECT_EQ(p.e0->crv_pnt_arr[2][2], 2.0);
    EXPECT_EQ(p.e0->type, TANGENT_EDGE);
}

TEST_F(retess, EndsOffTheSurfacesRefused) {
    bind_tracer();
    g_ends_ok = 0;
    EXPECT_EQ(retesselate_edge(p.e0, 1e-3), RETESS_REFUSED);
    EXPECT_EQ(xar_count(&p.e0->crv_pnt_arr), 5);
}

TEST_F(retess, ReferenceGeometryStandsInForAMissingSide) {
    bind_tracer();
    edge_record* e = p.keep(make_edge(61, p.A, nullptr, 1, 0, {{0, 0, 1, 0}, {1, 0, 2, 0}}));
    e->ref_geom[1] = p.B;
    e->type = NORMAL_EDGE;
    ASSERT_EQ(retesselate_edge(e, 1e-3), 0);
    EXPECT_EQ(g_seen.s1, p.B);
    EXPECT_EQ(g_seen.ref_flag, 6);
    EXPECT_EQ(e->crv_hdr_geom_ptr[1], nullptr);
    EXPECT_EQ(e->ref_geom[1], p.B);
    EXPECT_EQ(e->type, NORMAL_EDGE);
    e->ref_geom[1] = nullptr; // B is the fixture's
}

TEST(RetessBoxes, AngleDirectionsGetAHundredLimits) {
    two_planes p;
    geom_record* cyl = p.keep(geom_test::make_cylinder(9, 1.0));
    double box[4];
    srf_param_search_box(box, cyl);
    EXPECT_DOUBLE_EQ(box[0], -31415.92653589793);
    EXPECT_DOUBLE_EQ(box[2], 31415.92653589793);
    EXPECT_EQ(box[1], -999999999.9999999);
    EXPECT_EQ(box[3], 999999999.9999999);
}

} // namespace
