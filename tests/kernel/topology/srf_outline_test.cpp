// Outlines of surfaces against boxes known in closed form: full and partial cylinders, cones and
// tori (also turned and moved, by their placement or by a transform), a plane patch, a sphere of
// revolution, an extruded arc and a bilinear patch, whose coordinates peak at its corners. The
// sampled types are checked to hold every sample of a dense grid and to stay tight against it.
#include <topology/srf_outline.h>

#include <geometry/geom_outline.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "geometry_test/analytic.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"
#include "topo_test/solids.h"

namespace {

using geometry_test::frame;
using geometry_test::srf_handle;

constexpr double kPi = 3.141592653589793;
constexpr double kTol = 1e-12;

struct box6 {
    double lo[3], hi[3];
};

box6 outline_of(const geom_record* srf, const double* uv = nullptr,
                const double (*transform)[3] = nullptr, int* result = nullptr) {
    double b[2][3] = {{0, 0, 0}, {0, 0, 0}};
    const int r = surface_outline(srf, uv, transform, b);
    if (result)
        *result = r;
    return {{b[0][0], b[0][1], b[0][2]}, {b[1][0], b[1][1], b[1][2]}};
}

void expect_box(const box6& got, const box6& want, double tol) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got.lo[k], want.lo[k], tol) << "min " << k;
        EXPECT_NEAR(got.hi[k], want.hi[k], tol) << "max " << k;
    }
}

// The box of a dense n x n grid of the surface over its envlp (transformed when asked).
box6 sampled_box(const geom_record* srf, int n, const double (*transform)[3] = nullptr) {
    box6 b{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const double uv[2] = {srf->envlp[0][0] + (srf->envlp[1][0] - srf->envlp[0][0]) * i / n,
                                  srf->envlp[0][1] + (srf->envlp[1][1] - srf->envlp[0][1]) * j / n};
            double p[3], q[3];
            EXPECT_EQ(eval_srf(srf, uv, p, nullptr, nullptr, nullptr), 0);
            for (int k = 0; k < 3; ++k) {
                q[k] = p[k];
                if (transform) {
                    q[k] = transform[3][k];
                    for (int m = 0; m < 3; ++m)
                        q[k] += transform[k][m] * p[m];
                }
                b.lo[k] = std::fmin(b.lo[k], q[k]);
                b.hi[k] = std::fmax(b.hi[k], q[k]);
            }
        }
    return b;
}

// The outline holds the samples and lies within `slack` of their box.
void expect_encloses_tightly(const box6& got, const box6& samples, double slack) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_LE(got.lo[k], samples.lo[k]) << k;
        EXPECT_GE(got.hi[k], samples.hi[k]) << k;
        EXPECT_GE(got.lo[k], samples.lo[k] - slack) << k;
        EXPECT_LE(got.hi[k], samples.hi[k] + slack) << k;
    }
}

void to_transform(const frame& f, double t[4][3]) {
    for (int i = 0; i < 3; ++i) {
        t[i][0] = f.x[i];
        t[i][1] = f.y[i];
        t[i][2] = f.z[i];
        t[3][i] = f.o[i];
    }
}

// The box of a cylinder or cone frustum: centre line from o + v0 Z to o + v1 Z, circles of radius
// r0 and r1; coordinate j of a circle reaches r hypot(X_j, Y_j) either way of its centre.
box6 frustum_box(const frame& f, double v0, double r0, double v1, double r1) {
    box6 b;
    for (int k = 0; k < 3; ++k) {
        const double spread = std::hypot(f.x[k], f.y[k]);
        const double c0 = f.o[k] + v0 * f.z[k], c1 = f.o[k] + v1 * f.z[k];
        b.lo[k] = std::fmin(c0 - r0 * spread, c1 - r1 * spread);
        b.hi[k] = std::fmax(c0 + r0 * spread, c1 + r1 * spread);
    }
    return b;
}

// A part of size 10 with the absolute accuracy 1e-5 (internal scale), restored afterwards.
class SurfaceOutline : public testing::Test {
protected:
    double saved_size = 0, saved_acc_size = 0, saved_rel = 0;
    void SetUp() override {
        saved_size = get_cur_part_size();
        saved_acc_size = get_accuracy_size();
        saved_rel = get_cur_rel_accuracy();
        set_cur_part_size(10.0);
        set_accuracy_size(10.0);
        set_cur_rel_accuracy(1e-6);
    }
    void TearDown() override {
        set_cur_rel_accuracy(saved_rel);
        set_accuracy_size(saved_acc_size);
        set_cur_part_size(saved_size);
    }
};

TEST_F(SurfaceOutline, FullCylinderReachesItsRadiusBetweenTheCorners) {
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 2.0, 0.5, 3.0);
    int result = -1;
    expect_box(outline_of(cyl.get(), nullptr, nullptr, &result), {{-2, -2, 0.5}, {2, 2, 3}}, kTol);
    EXPECT_EQ(result, 1);
}

TEST_F(SurfaceOutline, TurnedCylinderAndConeMatchTheirFrustumBoxes) {
    const frame f = geometry_test::tilted_frame();
    srf_handle cyl = geometry_test::make_cylinder(f, 1.5, -1.0, 2.0);
    expect_box(outline_of(cyl.get()), frustum_box(f, -1.0, 1.5, 2.0, 1.5), kTol);
    // A cone's radius at height v is v tan(angle): 0.5 v for this angle.
    srf_handle cone = geometry_test::make_cone(f, std::atan(0.5), 1.0, 3.0);
    expect_box(outline_of(cone.get()), frustum_box(f, 1.0, 0.5, 3.0, 1.5), kTol);
}

TEST_F(SurfaceOutline, QuarterCylinderKeepsToItsAngles) {
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 2.0, 0.0, 1.0);
    const double quarter[4] = {0.0, 0.0, kPi / 2, 1.0};
    expect_box(outline_of(cyl.get(), quarter), {{0, 0, 0}, {2, 2, 1}}, kTol);
    // Across the seam: angles from -pi/4 to pi/4 reach x = 2 at angle 0.
    const double across[4] = {-kPi / 4, 0.0, kPi / 4, 1.0};
    const double s = std::sqrt(2.0);
    expect_box(outline_of(cyl.get(), across), {{s, -s, 0}, {2, s, 1}}, kTol);
}

TEST_F(SurfaceOutline, TransformMovesTheBoxLikeThePlacement) {
    const frame f = geometry_test::tilted_frame();
    double t[4][3];
    to_transform(f, t);
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 1.5, -1.0, 2.0);
    expect_box(outline_of(cyl.get(), nullptr, t), frustum_box(f, -1.0, 1.5, 2.0, 1.5), kTol);
}

TEST_F(SurfaceOutline, FullTorusIsItsEquatorBoxAndTubeHeight) {
    srf_handle tor = geometry_test::make_torus(geometry_test::identity_frame(), 3.0, 1.0);
    expect_box(outline_of(tor.get()), {{-4, -4, -1}, {4, 4, 1}}, kTol);
}

TEST_F(SurfaceOutline, TorusPatchWithoutExtremesUsesItsCorners) {
    // On u in [0.2, 0.5], v in [0.1, 0.3] every coordinate is monotone in u and v.
    srf_handle tor = geometry_test::make_torus(geometry_test::identity_frame(), 3.0, 1.0, 0.1, 0.3);
    const double patch[4] = {0.2, 0.1, 0.5, 0.3};
    box6 want{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    for (const double u : {0.2, 0.5})
        for (const double v : {0.1, 0.3}) {
            const double p[3] = {(3 + std::cos(v)) * std::cos(u), (3 + std::cos(v)) * std::sin(u),
                                 std::sin(v)};
            for (int k = 0; k < 3; ++k) {
                want.lo[k] = std::fmin(want.lo[k], p[k]);
                want.hi[k] = std::fmax(want.hi[k], p[k]);
            }
        }
    expect_box(outline_of(tor.get(), patch), want, kTol);
}

TEST_F(SurfaceOutline, TurnedTorusPatchFindsItsInteriorExtremes) {
    srf_handle tor = geometry_test::make_torus(geometry_test::tilted_frame(), 3.0, 1.0, -2.0, 1.5);
    tor->envlp[0][0] = -1.0;
    tor->envlp[1][0] = 2.5;
    // A dense grid falls short of the true extremes by at most r (1 - cos(h / 2)) per direction.
    expect_encloses_tightly(outline_of(tor.get()), sampled_box(tor.get(), 2000), 1e-5);
}

TEST_F(SurfaceOutline, PlanePatchIsTheBoxOfItsCorners) {
    const frame f = geometry_test::tilted_frame();
    srf_handle pl = geometry_test::make_plane(f, -1.0, 2.0, 3.0, 5.0);
    box6 want{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    for (const double u : {-1.0, 3.0})
        for (const double v : {2.0, 5.0}) {
            double p[3];
            f.point(u, v, 0.0, p);
            for (int k = 0; k < 3; ++k) {
                want.lo[k] = std::fmin(want.lo[k], p[k]);
                want.hi[k] = std::fmax(want.hi[k], p[k]);
            }
        }
    expect_box(outline_of(pl.get()), want, kTol);
}

TEST_F(SurfaceOutline, SphereOfRevolutionIsItsCube) {
    // A half circle in the local xz plane, revolved about z: the sphere of radius 2 about (1, 2,
    // 3).
    proc_test::srf_holder s(SRF_REV);
    proc_test::make_srf_rev(
        s, proc_test::frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}),
        proc_test::arc_ent({0, 0, 0}, 2.0, {1, 0, 0}, {0, 0, 1}, -kPi / 2, kPi / 2));
    const box6 got = outline_of(s.g);
    const double eps = get_part_eps();
    const box6 cube{{-1, 0, 1}, {3, 4, 5}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_LE(got.lo[k], cube.lo[k]) << k;
        EXPECT_GE(got.hi[k], cube.hi[k]) << k;
        EXPECT_GE(got.lo[k], cube.lo[k] - 2 * eps) << k;
        EXPECT_LE(got.hi[k], cube.hi[k] + 2 * eps) << k;
    }
}

TEST_F(SurfaceOutline, ExtrudedArcIsTheArcBoxSweptUp) {
    // The quarter arc of radius 1 from angle 0 to pi/2 in the local xy plane, extruded over
    // z in [1, 4] (v) under a placement moved to (5, 0, -1).
    proc_test::srf_holder s(TAB_CYL);
    proc_test::make_tab_cyl(s, proc_test::frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, -1}),
                            proc_test::arc_ent({0, 0, 0}, 1.0, {1, 0, 0}, {0, 1, 0}, 0, kPi / 2),
                            1.0, 4.0);
    const box6 got = outline_of(s.g);
    const box6 want{{5, 0, 0}, {6, 1, 3}};
    const double eps = get_part_eps();
    for (int k = 0; k < 3; ++k) {
        EXPECT_LE(got.lo[k], want.lo[k]) << k;
        EXPECT_GE(got.hi[k], want.hi[k]) << k;
        EXPECT_GE(got.lo[k], want.lo[k] - 20 * eps) << k;
        EXPECT_LE(got.hi[k], want.hi[k] + 20 * eps) << k;
    }
}

// A straight fillet of radius r along x over [0, 2]: centre line y = z = 0, boundary point
// (w, 0, r), axis (1, 0, 0); u in [0, pi/2] turns from (0, 0, r) to (0, -r, 0).
void make_straight_fillet(proc_test::srf_holder& s, double r) {
    std::vector<proc_test::fillet_sample> samples;
    for (const double w : {0.0, 1.0, 2.0})
        samples.push_back({w, {w, 0, r}, {1, 0, 0}, {w, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    proc_test::make_fillet(s, samples, 0.0, 2.0, 0.0, kPi / 2);
}

TEST_F(SurfaceOutline, FilletIsTheBoxOfItsCrossSectionArcs) {
    proc_test::srf_holder s(FILLET_SRF);
    make_straight_fillet(s, 0.5);
    const box6 want{{0, -0.5, 0}, {2, 0, 0.5}};
    expect_encloses_tightly(outline_of(s.g), sampled_box(s.g, 200), 1e-12);
    expect_box(outline_of(s.g), want, 1e-12);
}

TEST_F(SurfaceOutline, WithoutTheExactFixAFilletIsSampledAndGrowsByThreePercent) {
    fid_tab* t = alloc_fid_tab(nullptr, 1);
    ASSERT_EQ(fidtab_fix_bits_ensure(t, nullptr), K_OK);
    fidtab_fix_bit_set(t, OUTLINE_FIX_EXACT, 0);
    set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    proc_test::srf_holder s(FILLET_SRF);
    make_straight_fillet(s, 0.5);
    const box6 got = outline_of(s.g);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    free_fid_tab(t);
    // The grid holds the arcs' ends, which are their extremes here.
    box6 want{{0, -0.5, 0}, {2, 0, 0.5}};
    for (int k = 0; k < 3; ++k) {
        const double grow = 0.03 * (want.hi[k] - want.lo[k]);
        want.lo[k] -= grow;
        want.hi[k] += grow;
    }
    expect_box(got, want, 1e-12);
}

TEST_F(SurfaceOutline, FilletOutlineRefusesOtherTypes) {
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 1.0);
    double b[2][3] = {{7, 7, 7}, {7, 7, 7}};
    const double uv[4] = {0, 0, 1, 1};
    fillsrf_outline(cyl.get(), uv, nullptr, b);
    EXPECT_EQ(b[0][0], 7.0);
}

// A bilinear patch peaks at its corners, so its samples' box is the corners' box.
const proc_test::corner_data kBilinear = {
    {{{{0.0, 0.0, 0.0}, {0.0, 2.0, 1.0}}}, {{{3.0, -1.0, 2.0}, {4.0, 3.0, -1.0}}}}};
const box6 kBilinearBox{{0, -1, -1}, {4, 3, 2}};

TEST_F(SurfaceOutline, SampledPatchGrowsByThePartAccuracyWhenRefined) {
    proc_test::srf_holder s(COONS);
    proc_test::make_bilinear_coons(s, kBilinear);
    int result = -1;
    const box6 got = outline_of(s.g, nullptr, nullptr, &result);
    EXPECT_EQ(result, 1);
    const double eps = get_part_eps();
    box6 want = kBilinearBox;
    for (int k = 0; k < 3; ++k) {
        want.lo[k] -= eps;
        want.hi[k] += eps;
    }
    expect_box(got, want, kTol);
}

TEST_F(SurfaceOutline, WithoutTheExactFixASampledPatchGrowsByThreePercent) {
    fid_tab* t = alloc_fid_tab(nullptr, 1);
    ASSERT_EQ(fidtab_fix_bits_ensure(t, nullptr), K_OK);
    fidtab_fix_bit_set(t, OUTLINE_FIX_EXACT, 0);
    set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    proc_test::srf_holder s(COONS);
    proc_test::make_bilinear_coons(s, kBilinear);
    int result = -1;
    const box6 got = outline_of(s.g, nullptr, nullptr, &result);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    free_fid_tab(t);
    EXPECT_EQ(result, 1);
    box6 want = kBilinearBox;
    for (int k = 0; k < 3; ++k) {
        const double grow = 0.03 * (want.hi[k] - want.lo[k]);
        want.lo[k] -= grow;
        want.hi[k] += grow;
    }
    expect_box(got, want, kTol);
}

// A foreign surface of no kind the kernel knows: the saddle z = x y over the unit square scaled
// by 2, counting its evaluations.
int saddle_evals = 0;
int eval_saddle(intptr_t, const double uv[2], double point[3], double der1[2][3], double der2[3][3],
                double normal[3]) {
    ++saddle_evals;
    point[0] = uv[0];
    point[1] = uv[1];
    point[2] = 2.0 * (uv[0] - 0.5) * (uv[1] - 0.5);
    if (der1) {
        const double d[2][3] = {{1, 0, 2 * (uv[1] - 0.5)}, {0, 1, 2 * (uv[0] - 0.5)}};
        std::memcpy(der1, d, sizeof d);
    }
    if (der2) {
        const double d[3][3] = {{0, 0, 0}, {0, 0, 2}, {0, 0, 0}};
        std::memcpy(der2, d, sizeof d);
    }
    if (normal) {
        const double n[3] = {-2 * (uv[1] - 0.5), -2 * (uv[0] - 0.5), 1};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k)
            normal[k] = n[k] / l;
    }
    return 0;
}

int steps_400(const geom_record*, const double*, const double*, double, int, double, const int32_t*,
              int32_t counts[2], double steps[2], const double*) {
    counts[0] = counts[1] = 400;
    steps[0] = steps[1] = 1.0 / 400;
    return 0;
}

TEST_F(SurfaceOutline, GridIsCappedAtEightyFiveThousandSamples) {
    const tal_func saved = tal_call("get_limited_num_steps");
    tal_bind("get_limited_num_steps", reinterpret_cast<tal_func>(&steps_400));
    srf_handle g = geometry_test::make_frgnsrf(geometry_test::identity_frame(), &eval_saddle, 0);
    saddle_evals = 0;
    double b[2][3];
    EXPECT_EQ(surface_outline_coarse(g.get(), nullptr, nullptr, b), 1);
    tal_bind("get_limited_num_steps", saved);
    // 400 x 400 steps would be 160801 samples: v keeps 85000 / 401 - 1 = 210 steps.
    EXPECT_EQ(saddle_evals, 401 * 211);
}

TEST_F(SurfaceOutline, SaddleIsRefinedToItsTrueBox) {
    srf_handle g = geometry_test::make_frgnsrf(geometry_test::identity_frame(), &eval_saddle, 0);
    int result = -1;
    const box6 got = outline_of(g.get(), nullptr, nullptr, &result);
    EXPECT_EQ(result, 1);
    const double eps = get_part_eps();
    expect_box(got, {{-eps, -eps, -0.5 - eps}, {1 + eps, 1 + eps, 0.5 + eps}}, kTol);
}

// A foreign surface of no kind the kernel knows: the unit tube (cos u, sin u, v).
int tube_evals = 0;
int eval_tube(intptr_t, const double uv[2], double point[3], double der1[2][3], double der2[3][3],
              double normal[3]) {
    ++tube_evals;
    const double c = std::cos(uv[0]), s = std::sin(uv[0]);
    point[0] = c;
    point[1] = s;
    point[2] = uv[1];
    if (der1) {
        const double d[2][3] = {{-s, c, 0}, {0, 0, 1}};
        std::memcpy(der1, d, sizeof d);
    }
    if (der2) {
        const double d[3][3] = {{-c, -s, 0}, {0, 0, 0}, {0, 0, 0}};
        std::memcpy(der2, d, sizeof d);
    }
    if (normal) {
        normal[0] = c;
        normal[1] = s;
        normal[2] = 0;
    }
    return 0;
}

TEST_F(SurfaceOutline, RefinementReachesTheExtremeBetweenSamples) {
    // On u in [0.1, 3] the tube peaks at y = 1 (u = pi/2), which no grid sample hits.
    srf_handle g =
        geometry_test::make_frgnsrf(geometry_test::identity_frame(), &eval_tube, 0, 0.1, 0, 3, 1);
    const double eps = get_part_eps();
    ASSERT_LT(eps, 1e-4);
    ASSERT_GT(eps, 0.0);
    int result = -1;
    const box6 got = outline_of(g.get(), nullptr, nullptr, &result);
    EXPECT_EQ(result, 1);
    EXPECT_GE(got.hi[1], 1.0);
    EXPECT_LE(got.hi[1], 1.0 + 2 * eps);
    EXPECT_NEAR(got.lo[0], std::cos(3.0) - eps, 2 * eps);
    EXPECT_NEAR(got.hi[0], std::cos(0.1) + eps, kTol);
    EXPECT_NEAR(got.lo[2], -eps, kTol);
    // Without the refinement the samples fall short of the peak and the box grows by 3 %.
    double b[2][3];
    EXPECT_EQ(surface_outline_coarse(g.get(), nullptr, nullptr, b), 1);
    EXPECT_LT(b[1][1] - 0.03 * (b[1][1] - b[0][1]), 0.9999);
}

TEST_F(SurfaceOutline, BadInputIsAnsweredNotFollowed) {
    double b[2][3] = {{7, 7, 7}, {7, 7, 7}};
    EXPECT_EQ(surface_outline(nullptr, nullptr, nullptr, b), 0);
    srf_handle cyl = geometry_test::make_cylinder(geometry_test::identity_frame(), 1.0);
    EXPECT_EQ(surface_outline(cyl.get(), nullptr, nullptr, nullptr), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[4] = {0.0, nan, 1.0, 1.0};
    EXPECT_EQ(surface_outline(cyl.get(), bad, nullptr, b), 0);
    cyl->boundary_type = OUTLINE_REFUSED_BOUNDARY;
    EXPECT_EQ(surface_outline(cyl.get(), nullptr, nullptr, b), 0);
    EXPECT_EQ(b[0][0], 7.0); // untouched
}

// A ribbon of radius 1 turning one and a half times (angle 3 pi u) while rising to height v.
geom_test::srf_ptr make_ribbon() {
    const srf_local_sys sys = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    return geom_test::make_cyl_splsrf(sys, {0.0, 1.0}, {0.0, 1.0}, [](double u, double v) {
        return geom_test::hermite_sample{
            {1.0, 3 * kPi * u, v}, {0, 3 * kPi, 0}, {0, 0, 1}, {0, 0, 0}};
    });
}

TEST_F(SurfaceOutline, TurningSplineSurfaceTakesThirteenStepsATurn) {
    geom_test::srf_ptr ribbon = make_ribbon();
    const double lo[2] = {0.0, 0.0}, hi[2] = {1.0, 1.0};
    int32_t counts[2] = {15, 15};
    double steps[2] = {1.0 / 15, 1.0 / 15};
    cyl_splsrf_step_fix(hi, lo, ribbon->g, counts, steps);
    // 3 pi across u: ceil(1.5 x 13) = 20 steps; no turn across v.
    EXPECT_EQ(counts[0], 20);
    EXPECT_DOUBLE_EQ(steps[0], 0.05);
    EXPECT_EQ(counts[1], 15);
    EXPECT_DOUBLE_EQ(steps[1], 1.0 / 15);
    // A finer step stays.
    counts[0] = 100;
    steps[0] = 0.01;
    cyl_splsrf_step_fix(hi, lo, ribbon->g, counts, steps);
    EXPECT_EQ(counts[0], 100);
    EXPECT_DOUBLE_EQ(steps[0], 0.01);
    // The ribbon's outline holds it: x and y within the unit circle, z in [0, 1], plus 3 %.
    ribbon->g->envlp[1][0] = ribbon->g->envlp[1][1] = 1.0;
    int result = -1;
    const box6 got = outline_of(ribbon->g, nullptr, nullptr, &result);
    EXPECT_EQ(result, 1); // no refinement for this type
    expect_encloses_tightly(got, sampled_box(ribbon->g, 300), 0.07);
}

// ---- Cell refinement -------------------------------------------------------------------------

TEST(OutlineCellRefine, NarrowCellFailsWithoutEvaluating) {
    srf_handle g = geometry_test::make_frgnsrf(geometry_test::identity_frame(), &eval_saddle, 0);
    const double corners[4][3] = {};
    double b[2][3] = {{0, 0, 0}, {0, 0, 0}};
    saddle_evals = 0;
    EXPECT_EQ(outline_cell_refine(g.get(), corners, 0.5, 0.5 + 1e-10, 0.0, 1.0, nullptr, nullptr,
                                  1e-12, b, 0, 0, -1),
              0);
    EXPECT_EQ(saddle_evals, 0);
}

TEST(OutlineCellRefine, DepthZeroRefinesOneLevelAndReportsTheFailure) {
    srf_handle g = geometry_test::make_frgnsrf(geometry_test::identity_frame(), &eval_tube, 0);
    // The quarter of the unit tube over u in [0, pi/2], v in [0, 1]: its centre lies
    // (cos(pi/4) - 1/2) sqrt(2) off the average of its corners.
    const double corners[4][3] = {{1, 0, 0}, {0, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    double b[2][3] = {{0, 0, 0}, {1, 1, 1}};
    tube_evals = 0;
    EXPECT_EQ(outline_cell_refine(g.get(), corners, 0.0, kPi / 2, 0.0, 1.0, nullptr, nullptr, 1e-12,
                                  b, 0, 0, 0),
              0);
    // The centre and the four edge midpoints were evaluated; the quarters failed at once.
    EXPECT_EQ(tube_evals, 5);
    // With room to refine the same cell gets flat everywhere.
    EXPECT_EQ(outline_cell_refine(g.get(), corners, 0.0, kPi / 2, 0.0, 1.0, nullptr, nullptr, 1e-6,
                                  b, 0, 0, -1),
              1);
}

TEST(OutlineCellRefine, FlatCellNeedsOnlyItsCentre) {
    srf_handle pl = geometry_test::make_plane(geometry_test::identity_frame());
    const double corners[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    double b[2][3] = {{-1, -1, 0}, {1, 1, 0}};
    EXPECT_EQ(
        outline_cell_refine(pl.get(), corners, -1, 1, -1, 1, nullptr, nullptr, 1e-20, b, 1, 0, 0),
        1);
    expect_box({{b[0][0], b[0][1], b[0][2]}, {b[1][0], b[1][1], b[1][2]}}, {{-1, -1, 0}, {1, 1, 0}},
               0.0);
}

// ---- Stored outlines of the builder's solids --------------------------------------------------

// The union of the stored outlines of the solid's faces.
box6 solid_box(const topo_test::solid& body) {
    double b[2][3];
    EXPECT_EQ(geom_list_outline(body.first(), nullptr, b), 0);
    return {{b[0][0], b[0][1], b[0][2]}, {b[1][0], b[1][1], b[1][2]}};
}

// Every face's stored outline holds a dense grid of the face over its envlp.
void expect_faces_hold_their_samples(const topo_test::solid& body) {
    for (const geom_record* g : body.faces) {
        const box6 samples = sampled_box(g, 60);
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(g->outline[0][k], samples.lo[k]) << "face " << g->geom_id << " min " << k;
            EXPECT_GE(g->outline[1][k], samples.hi[k]) << "face " << g->geom_id << " max " << k;
        }
    }
}

TEST_F(SurfaceOutline, BuiltSolidsAreBoxedTightly) {
    const double eps = get_part_eps();
    struct row {
        const char* name;
        std::unique_ptr<topo_test::solid> body;
        box6 want;
        double slack; // sampled faces grow by the part accuracy
    };
    const double top = 1.0 + 0.25 * 4.0; // z = H + c x^2 y^2 at x = 2, y = 1
    std::vector<row> rows;
    rows.push_back({"box",
                    std::make_unique<topo_test::box_solid>(-1, 2, 0.5, 3, 4, 1.5),
                    {{-1, 2, 0.5}, {3, 4, 1.5}},
                    0.0});
    rows.push_back({"cylinder",
                    std::make_unique<topo_test::cylinder_solid>(2.0, 3.0),
                    {{-2, -2, 0}, {2, 2, 3}},
                    0.0});
    rows.push_back({"sphere",
                    std::make_unique<topo_test::sphere_solid>(1.5),
                    {{-1.5, -1.5, -1.5}, {1.5, 1.5, 1.5}},
                    0.0});
    rows.push_back({"torus",
                    std::make_unique<topo_test::torus_solid>(3.0, 1.0),
                    {{-4, -4, -1}, {4, 4, 1}},
                    0.0});
    rows.push_back({"holed block",
                    std::make_unique<topo_test::holed_block_solid>(),
                    {{0, 0, 0}, {2, 1, 1}},
                    0.0});
    rows.push_back({"B-spline top",
                    std::make_unique<topo_test::holed_block_solid>(true),
                    {{0, 0, 0}, {2, 1, top}},
                    eps});
    for (row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(calc_srf_list_outlines(r.body->first()), 0);
        expect_faces_hold_their_samples(*r.body);
        const box6 got = solid_box(*r.body);
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(got.lo[k], r.want.lo[k] + kTol) << k;
            EXPECT_GE(got.hi[k], r.want.hi[k] - kTol) << k;
            EXPECT_GE(got.lo[k], r.want.lo[k] - r.slack - kTol) << k;
            EXPECT_LE(got.hi[k], r.want.hi[k] + r.slack + kTol) << k;
        }
    }
}

TEST_F(SurfaceOutline, ListOutlinesLeaveContoursAloneAndRefreshRestoresTheEnvelopes) {
    topo_test::cylinder_solid cyl(2.0, 3.0);
    geom_record* side = cyl.side[0]; // u in [0, pi]
    contour_record* c = side->frst_cntr_ptr;
    c->trv = 0;
    c->envlp[0][0] = 42.0;
    EXPECT_EQ(calc_srf_list_outlines(cyl.first()), 0);
    EXPECT_EQ(c->trv, 0);
    EXPECT_EQ(c->envlp[0][0], 42.0);
    expect_box({{side->outline[0][0], side->outline[0][1], side->outline[0][2]},
                {side->outline[1][0], side->outline[1][1], side->outline[1][2]}},
               {{-2, 0, 0}, {2, 2, 3}}, kTol);
    // A surface box spoilt to a quarter turn comes back from the contours with its outline.
    side->envlp[1][0] = kPi / 2;
    EXPECT_EQ(calc_srf_list_outlines(side), 0);
    EXPECT_NEAR(side->outline[0][0], 0.0, kTol);
    EXPECT_EQ(refresh_srf_list_outlines(cyl.first()), 0);
    EXPECT_NEAR(side->envlp[1][0], kPi, 1e-12);
    EXPECT_NE(c->trv, 0);
    EXPECT_NEAR(side->outline[0][0], -2.0, kTol);
    EXPECT_EQ(refresh_srf_outline(nullptr), K_INVALID_INPUT);
}

} // namespace
