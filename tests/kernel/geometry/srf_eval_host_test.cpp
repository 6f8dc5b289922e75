// One-sided evaluation of foreign surfaces by a host: the function bound under
// "eval_frgnsrf_limit" before the first evaluation receives the surface, the parameters and both
// sides, and its results and status stand. The binding is cached at the first call, so this runs
// in its own executable.
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>

#include <gtest/gtest.h>

#include "geometry_test/analytic.h"

using namespace geometry_test;

namespace {

struct host_call {
    int calls = 0;
    const geom_record* srf = nullptr;
    double uv[2] = {0, 0};
    int u_side = 0, v_side = 0;
};
host_call last;

int host_limit(const geom_record* srf, const double* uv, int u_side, int v_side, double* point,
               double* der1, double* der2, double* normal) {
    ++last.calls;
    last.srf = srf;
    last.uv[0] = uv[0];
    last.uv[1] = uv[1];
    last.u_side = u_side;
    last.v_side = v_side;
    if (point)
        point[0] = point[1] = point[2] = 4.0;
    if (der1)
        for (int i = 0; i < 6; ++i)
            der1[i] = 5.0;
    if (der2)
        for (int i = 0; i < 9; ++i)
            der2[i] = 6.0;
    if (normal) // a zero normal the host means: no repair follows for foreign surfaces
        normal[0] = normal[1] = normal[2] = 0.0;
    return 33;
}

int never_called(intptr_t, const double*, double*, double (*)[3], double (*)[3], double*) {
    ADD_FAILURE() << "the plain evaluator ran";
    return 0;
}

TEST(EvalSrfLimitHost, ForeignSurfacesGoToTheBoundHostWithBothSides) {
    ASSERT_NE(tal_bind("eval_frgnsrf_limit", reinterpret_cast<tal_func>(&host_limit)), 0);
    srf_handle g = make_frgnsrf(tilted_frame(), never_called, 0);
    const double uv[2] = {0.25, 0.75};
    double p[3], d1[6], d2[9], n[3] = {1, 1, 1};
    EXPECT_EQ(eval_srf_limit(g.get(), uv, -1, 1, p, d1, d2, n), 33);
    EXPECT_EQ(last.calls, 1);
    EXPECT_EQ(last.srf, g.get());
    EXPECT_EQ(last.uv[0], 0.25);
    EXPECT_EQ(last.uv[1], 0.75);
    EXPECT_EQ(last.u_side, -1);
    EXPECT_EQ(last.v_side, 1);
    EXPECT_EQ(p[2], 4.0);
    EXPECT_EQ(d1[5], 5.0);
    EXPECT_EQ(d2[8], 6.0);
    EXPECT_EQ(n[0], 0.0);

    // Other types never ask the host.
    srf_handle plane = make_plane(identity_frame());
    EXPECT_EQ(eval_srf_limit(plane.get(), uv, 1, 1, p, nullptr, nullptr, n), K_OK);
    EXPECT_EQ(last.calls, 1);
    EXPECT_EQ(p[0], 0.25);
    EXPECT_EQ(n[2], 1.0);
}

} // namespace
