// The search for a face's extreme principal curvatures, against closed forms: the simple types'
// own answers (placed at the first vertex of the outer contour), a torus quarter whose curvature
// around the axis runs from -1/(R + r) to +1/(R - r) with -1/r across the tube, and a cone whose
// apex line makes the smallest curvature unbounded.
#include <geometry/srf_curvature.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <topology/srf_sing_lines.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "topo_test/solids.h"

namespace {

using topo_test::kPi;
using topo_test::uv2;

// A face of the type whose domain is the uv rectangle [u0, u1] x [v0, v1]: one outer contour of
// four one-sided edges, clockwise in uv (orient +1).
struct rect_face : topo_test::solid {
    geom_record* face = nullptr;
    rect_face(int32_t type, double u0, double v0, double u1, double v1) {
        face = add_face(type);
        const uv2 a{u0, v0}, b{u0, v1}, c{u1, v1}, d{u1, v0};
        edge_record* e1 = line_edge(face, a, b, nullptr, a, b, 5);
        edge_record* e2 = line_edge(face, b, c, nullptr, b, c, 5);
        edge_record* e3 = line_edge(face, c, d, nullptr, c, d, 5);
        edge_record* e4 = line_edge(face, d, a, nullptr, d, a, 5);
        ring(face, {e1, e2, e3, e4}, 1);
    }
};

struct closed_case {
    const char* name;
    const geom_record* srf;
    double max, min;
    uv2 at;
};

TEST(CalcMinRadUv, ClosedFormsOfTheSimpleTypes) {
    topo_test::box_solid box(0, 0, 0, 1, 2, 3);
    topo_test::cylinder_solid cyl(2.0, 3.0);
    topo_test::holed_block_solid block;
    topo_test::sphere_solid sphere(1.5);
    const closed_case cases[] = {
        {"plane", box.face[0], 0.0, 0.0, {0, 0}},
        {"cylinder outward", cyl.side[0], 0.0, -0.5, {0.0, 0.0}},
        {"hole of radius 0.25", block.hole[0], 4.0, 0.0, {0.0, 0.0}},
        {"sphere half", sphere.half[0], -1 / 1.5, -1 / 1.5, {0.0, -kPi / 2}},
    };
    for (const closed_case& c : cases) {
        double mx = 7, mn = 7, at_max[2] = {9, 9}, at_min[2] = {9, 9};
        ASSERT_EQ(calc_min_rad_uv(c.srf, &mx, &mn, at_max, at_min), 0) << c.name;
        EXPECT_NEAR(mx, c.max, 1e-15) << c.name;
        EXPECT_NEAR(mn, c.min, 1e-15) << c.name;
        if (c.srf->geom_type == PLANE) {
            // The start of the plane's first edge, wherever the box put it.
            const edge_record* e = c.srf->frst_cntr_ptr->frst_cntr_crv_hdr_ptr;
            const int side = e->crv_hdr_geom_ptr[0] == c.srf ? 0 : 1;
            const int n = static_cast<int>(xar_count(&e->crv_pnt_arr));
            const int i = e->crv_pnt_dir[side] == 1 ? 0 : n - 1;
            EXPECT_EQ(at_max[0], e->crv_pnt_arr[i][2 * side]);
            EXPECT_EQ(at_max[1], e->crv_pnt_arr[i][2 * side + 1]);
        } else {
            EXPECT_NEAR(at_max[0], c.at[0], 1e-15) << c.name;
            EXPECT_NEAR(at_max[1], c.at[1], 1e-15) << c.name;
        }
        EXPECT_EQ(at_min[0], at_max[0]);
        EXPECT_EQ(at_min[1], at_max[1]);
    }
}

TEST(CalcMinRadUv, OnlyHolesLeaveTheUvsAndAnswer100) {
    topo_test::cylinder_solid cyl(2.0, 3.0);
    for (contour_record* c = cyl.side[0]->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        c->trv = -1;
    double mx, mn, at_max[2] = {9, 8}, at_min[2] = {7, 6};
    EXPECT_EQ(calc_min_rad_uv(cyl.side[0], &mx, &mn, at_max, at_min), MIN_RAD_NO_CONTOUR);
    EXPECT_EQ(at_max[0], 9);
    EXPECT_EQ(at_max[1], 8);
    EXPECT_EQ(at_min[0], 7);
    EXPECT_EQ(at_min[1], 6);
    EXPECT_NEAR(mn, -0.5, 1e-15);
}

// A torus quarter with v in [0, pi]: across the tube -1/r everywhere; around the axis
// -cos v / (R + r cos v), largest (+1/(R - r)) on the inner equator v = pi.
TEST(CalcMinRadUv, TorusQuarterBySearch) {
    const double R = 3.0, r = 1.0;
    topo_test::torus_solid torus(R, r);
    const geom_record* q = torus.quarter[1][0];
    double mx, mn, at_max[2], at_min[2];
    ASSERT_EQ(calc_min_rad_uv(q, &mx, &mn, at_max, at_min), 0);
    EXPECT_NEAR(mx, 1 / (R - r), 1e-9);
    EXPECT_NEAR(mn, -1 / r, 1e-9);
    EXPECT_NEAR(at_max[1], kPi, 1e-3);
    // Both uvs lie in the face and carry the curvatures reported.
    for (const double* at : {at_max, at_min}) {
        EXPECT_GE(at[0], q->envlp[0][0] - 1e-9);
        EXPECT_LE(at[0], q->envlp[1][0] + 1e-9);
        EXPECT_GE(at[1], q->envlp[0][1] - 1e-9);
        EXPECT_LE(at[1], q->envlp[1][1] + 1e-9);
    }
    double k1, k2;
    ASSERT_EQ(calc_principal_curvatures(q, at_max, 1e-9, &k1, &k2, nullptr), 0);
    EXPECT_NEAR(k1, mx, 1e-9);
    ASSERT_EQ(calc_principal_curvatures(q, at_min, 1e-9, &k1, &k2, nullptr), 0);
    EXPECT_NEAR(k2, mn, 1e-9);
}

// The principal curvatures of the graph z = H + c x^2 y^2 at (x, y), by the textbook forms of a
// graph (upward normal, which is Su x Sv for u = x, v = y).
void graph_curvatures(double c, double x, double y, double* k1, double* k2) {
    const double fx = 2 * c * x * y * y, fy = 2 * c * x * x * y;
    const double fxx = 2 * c * y * y, fxy = 4 * c * x * y, fyy = 2 * c * x * x;
    const double W = std::sqrt(1 + fx * fx + fy * fy);
    const double L = fxx / W, M = fxy / W, N = fyy / W;
    const double E = 1 + fx * fx, F = fx * fy, G = 1 + fy * fy;
    const double det = E * G - F * F;
    const double K = (L * N - M * M) / det;
    const double H = (E * N + G * L - 2 * F * M) / (2 * det);
    const double root = std::sqrt(std::fmax(0.0, H * H - K));
    *k1 = H + root;
    *k2 = H - root;
}

// The B-spline top of the holed block, z = H + c x^2 y^2 over [0, W] x [0, D] less the hole's
// disk: the search against the extremes of the closed form over a fine grid of the same trimmed
// domain (which can only fall short of the true extremes, by little).
TEST(CalcMinRadUv, TrimmedBSplineAgainstTheClosedFormOverItsDomain) {
    topo_test::holed_block_solid block(true);
    const double c = block.c;
    double want_max = -1e300, want_min = 1e300;
    const int n = 400;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const double x = block.W * i / n, y = block.D * j / n;
            if (std::hypot(x - block.cx, y - block.cy) < block.r)
                continue;
            double k1, k2;
            graph_curvatures(c, x, y, &k1, &k2);
            want_max = std::fmax(want_max, k1);
            want_min = std::fmin(want_min, k2);
        }
    double mx, mn, at_max[2], at_min[2];
    ASSERT_EQ(calc_min_rad_uv(block.top, &mx, &mn, at_max, at_min), 0);
    EXPECT_NEAR(mx, want_max, 1e-3 * std::fabs(want_max));
    EXPECT_NEAR(mn, want_min, 1e-3 * std::fabs(want_min));
    EXPECT_GE(mx, want_max - 1e-12); // a grid cannot beat the search
    EXPECT_LE(mn, want_min + 1e-12);
    // The uvs carry what is reported, in the trimmed domain.
    double k1, k2;
    graph_curvatures(c, at_max[0], at_max[1], &k1, &k2);
    EXPECT_NEAR(k1, mx, 1e-9);
    graph_curvatures(c, at_min[0], at_min[1], &k1, &k2);
    EXPECT_NEAR(k2, mn, 1e-9);
    EXPECT_GE(std::hypot(at_max[0] - block.cx, at_max[1] - block.cy), block.r - 1e-6);
    EXPECT_GE(std::hypot(at_min[0] - block.cx, at_min[1] - block.cy), block.r - 1e-6);
}

// The apex line v = 0 of a cone, as the singular-line search reports it.
int cone_apex_line(const geom_record* srf, const double*, srf_sing_lines* out) {
    if (srf->geom_type != CONE)
        return 0;
    out->count = 1;
    out->param[0] = 0.0;
    out->tol[0] = 1e-7;
    out->dir[0] = 0;
    return 1;
}

struct bound_apex_line {
    bound_apex_line() { tal_bind(CALC_SING_NAME, reinterpret_cast<tal_func>(&cone_apex_line)); }
    ~bound_apex_line() { tal_bind(CALC_SING_NAME, tal_call_get_default()); }
};

// An outward cone bends away from its normal ever more toward the apex: the minimum is
// unbounded (-HUGE, at the middle of the apex line), the maximum 0 along the rulings.
TEST(CalcMinRadUv, ConeApexMakesTheMinimumUnbounded) {
    rect_face cone(CONE, 0.2, 0.0, 2.0, 2.0);
    cone.face->srf_prim_ptr->cone.half_angle = 0.4;
    bound_apex_line bound;
    double mx, mn, at_max[2], at_min[2];
    ASSERT_EQ(calc_min_rad_uv(cone.face, &mx, &mn, at_max, at_min), 0);
    EXPECT_EQ(mn, -CURV_HUGE);
    EXPECT_NEAR(at_min[0], 1.1, 1e-15);
    EXPECT_EQ(at_min[1], 0.0);
    EXPECT_NEAR(mx, 0.0, 1e-9);
    // The inward cone bends toward its normal: the maximum is the unbounded one.
    cone.face->orient = -1;
    ASSERT_EQ(calc_min_rad_uv(cone.face, &mx, &mn, at_max, at_min), 0);
    EXPECT_EQ(mx, CURV_HUGE);
    EXPECT_NEAR(mn, 0.0, 1e-9);
}

// Without a singular-line search the cone's minimum is the sampled one: finite, at least as
// curved as the circle of the smallest sampled height, and no more than the closed form there.
TEST(CalcMinRadUv, ConeWithoutSingularLinesIsSampled) {
    const double a = 0.4;
    rect_face cone(CONE, 0.2, 0.5, 2.0, 2.0);
    cone.face->srf_prim_ptr->cone.half_angle = a;
    double mx, mn, at_max[2], at_min[2];
    ASSERT_EQ(calc_min_rad_uv(cone.face, &mx, &mn, at_max, at_min), 0);
    // -cos a / (v tan a) is smallest at the lowest height v = 0.5; the refinement may end within
    // the box's margin of 1e-9 below it, which changes the value by a few 1e-9.
    EXPECT_NEAR(mn, -std::cos(a) / (0.5 * std::tan(a)), 1e-7);
    EXPECT_NEAR(at_min[1], 0.5, 1e-6);
    EXPECT_NEAR(mx, 0.0, 1e-9);
}

// On the pole of a sphere the normal is the same all along the line: the curvature there is
// that of the meridians, -1/r.
TEST(SingLineCurvExtremes, PoleOfASphere) {
    topo_test::sphere_solid sphere(1.5);
    const geom_record* h = sphere.half[0];
    double mx, mn, at_max[2], at_min[2], p[3];
    ASSERT_EQ(sing_line_curv_extremes(h, 0, kPi / 2, &mx, &mn, at_max, at_min, p), 0);
    EXPECT_NEAR(mx, -1 / 1.5, 1e-9);
    EXPECT_NEAR(mn, -1 / 1.5, 1e-9);
    EXPECT_EQ(at_max[1], kPi / 2);
    EXPECT_EQ(at_min[1], kPi / 2);
    EXPECT_NEAR(p[0], 0.0, 1e-12);
    EXPECT_NEAR(p[1], 0.0, 1e-12);
    EXPECT_NEAR(p[2], 1.5, 1e-12);
    EXPECT_EQ(sing_line_curv_extremes(h, 2, 0.0, &mx, &mn, nullptr, nullptr, nullptr),
              K_INVALID_INPUT);
}

TEST(PntNearSingLine, MatchesDirectionAndWidth) {
    srf_sing_lines lines{};
    lines.count = 3;
    lines.param[0] = 0.5, lines.tol[0] = 0.01, lines.dir[0] = 1; // u = 0.5
    lines.param[1] = 2.0, lines.tol[1] = 5.0, lines.dir[1] = 0;  // v = 2, no usable width
    lines.param[2] = 0.7, lines.tol[2] = 0.2, lines.dir[2] = 1;  // u = 0.7
    struct row {
        int k;
        double c;
        int want;
        double value, tol;
    } rows[] = {
        {0, 0.505, 1, 0.5, 0.01},   {0, 0.52, 1, 0.7, 0.2}, {0, 0.95, 0, 0, 0},
        {1, 2.00005, 1, 2.0, 1e-4}, {1, 2.001, 0, 0, 0},    {1, 0.5, 0, 0, 0},
    };
    for (const row& r : rows) {
        double t = -1, x = -1;
        EXPECT_EQ(pnt_near_sing_line(r.k, r.c, &lines, &t, &x), r.want) << r.k << " " << r.c;
        if (r.want) {
            EXPECT_EQ(x, r.value);
            EXPECT_EQ(t, r.tol);
        }
    }
    EXPECT_EQ(pnt_near_sing_line(0, 0.5, nullptr, nullptr, nullptr), 0);
    double t = -1;
    EXPECT_EQ(pnt_near_sing_line_tol(1, 2.00005, &lines, &t), 1);
    EXPECT_EQ(t, 1e-4);
    EXPECT_EQ(pnt_near_sing_line_tol(1, 2.001, &lines, &t), 0);
}

TEST(UpdateCurvExtremes, DegeneratePointLeavesTheExtremes) {
    rect_face cone(CONE, 0.2, 0.0, 2.0, 2.0);
    cone.face->srf_prim_ptr->cone.half_angle = 0.4;
    double mx = -1, mn = 1, at_max[2] = {5, 5}, at_min[2] = {6, 6};
    const double apex[2] = {1.0, 0.0};
    EXPECT_EQ(update_curv_extremes_at_uv(apex, cone.face, &mx, &mn, at_max, at_min, 0), 153);
    EXPECT_EQ(mx, -1);
    EXPECT_EQ(mn, 1);
    EXPECT_EQ(at_max[0], 5);
    // A point outside the face does not count with the domain check, and does without it.
    const double outside[2] = {2.5, 1.0};
    EXPECT_EQ(update_curv_extremes_at_uv(outside, cone.face, &mx, &mn, at_max, at_min, 1), 0);
    EXPECT_EQ(mn, 1);
    EXPECT_EQ(update_curv_extremes_at_uv(outside, cone.face, &mx, &mn, at_max, at_min, 0), 0);
    EXPECT_NEAR(mn, -std::cos(0.4) / std::tan(0.4), 1e-12);
    EXPECT_EQ(at_min[0], 2.5);
}

TEST(CurvExtremePowellFn, OutsideTheBoxIsHuge) {
    topo_test::torus_solid torus(3.0, 1.0);
    curv_extreme_ctx ctx = {1.0, torus.quarter[0][0], CURV_HUGE, {0, 0, 0}, nullptr};
    const double out[2] = {-1.0, 0.5};
    double value = 0;
    EXPECT_EQ(curv_extreme_powell_fn(out, &ctx, 0, 0, &value, nullptr), 0);
    EXPECT_EQ(value, CURV_HUGE);
    const double in[2] = {1.0, 0.0};
    EXPECT_EQ(curv_extreme_powell_fn(in, &ctx, 0, 0, &value, nullptr), 0);
    EXPECT_NEAR(value, -1.0, 1e-12); // the smaller curvature, across the tube
    ctx.sign = -1.0;
    EXPECT_EQ(curv_extreme_powell_fn(in, &ctx, 0, 0, &value, nullptr), 0);
    EXPECT_NEAR(value, 0.25, 1e-12); // minus the larger, -1/(R + r)
    EXPECT_EQ(curv_extreme_powell_fn(in, nullptr, 0, 0, &value, nullptr), K_INVALID_INPUT);
}

// Under a feature whose fixes are all off (the older behaviour: no closed forms, the looser
// curvature tolerance, the older sampling counts) the simple types go through the search, which
// finds the same curvatures.
struct all_fixes_off {
    fid_tab table{};
    all_fixes_off() {
        table.cr_flags_xar = static_cast<int32_t*>(xar_alloc(FIX_BIT_WORDS, sizeof(int32_t), 1));
        set_fid_mode(KEY_NO_FID, &table, K_NOT_USED);
    }
    ~all_fixes_off() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        xar_free(&table.cr_flags_xar);
    }
};

TEST(CalcMinRadUv, SearchWithoutTheClosedForms) {
    topo_test::cylinder_solid cyl(2.0, 3.0);
    topo_test::sphere_solid sphere(1.5);
    topo_test::torus_solid torus(3.0, 1.0);
    all_fixes_off off;
    ASSERT_EQ(cur_fix_is_on(1344), 0);
    EXPECT_EQ(curv_rad_tol(), CURV_RAD_TOL_OLD);
    const closed_case cases[] = {
        {"cylinder outward", cyl.side[0], 0.0, -0.5, {0, 0}},
        {"sphere half", sphere.half[0], -1 / 1.5, -1 / 1.5, {0, 0}},
        {"torus quarter", torus.quarter[1][1], 0.5, -1.0, {0, 0}},
    };
    for (const closed_case& c : cases) {
        double mx, mn, at_max[2], at_min[2];
        ASSERT_EQ(calc_min_rad_uv(c.srf, &mx, &mn, at_max, at_min), 0) << c.name;
        EXPECT_NEAR(mx, c.max, 1e-9) << c.name;
        EXPECT_NEAR(mn, c.min, 1e-9) << c.name;
    }
}

TEST(CalcMinRadUv, NullArgumentsGetAStatus) {
    double mx, mn, a[2], b[2];
    EXPECT_EQ(calc_min_rad_uv(nullptr, &mx, &mn, a, b), K_INVALID_INPUT);
    topo_test::cylinder_solid cyl;
    EXPECT_EQ(calc_min_rad_uv(cyl.side[0], nullptr, &mn, a, b), K_INVALID_INPUT);
}

} // namespace
