// Singular lines found per surface type and checked against the geometry: every point of a found
// line is one 3D point, and the width is the parameter step that moves the surface off the line
// by the 3D tolerance (a cone's apex, a sphere's poles, a self-crossing torus, a B-spline cone
// whose first row is collapsed, a Hermite spline with a collapsed row), the box filter, and the
// questions whether a uv value or a 3D point lies on a line.
#include <topology/srf_sing_find.h>

#include <geometry/srf_eval.h>
#include <geometry/unit_norm_ders.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <sectools/conic_ent.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <topology/srf_periodic.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"
#include "sectools_test/simple_entities.h"

using namespace geometry_test;

namespace {

constexpr double kSfPi = 3.14159265358979323846;
constexpr int32_t kFixSplineAlong = 3360;

// Runs the body with compatibility fix `fix` (and `fix2` when given) switched off for the current
// id table.
template <typename F>
void sf_with_fix_off(int32_t fix, F body, int32_t fix2 = -1) {
    fid_tab* t = alloc_fid_tab(nullptr, 1);
    ASSERT_EQ(fidtab_fix_bits_ensure(t, nullptr), K_OK);
    fidtab_fix_bit_set(t, fix, 0);
    if (fix2 >= 0)
        fidtab_fix_bit_set(t, fix2, 0);
    set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    body();
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    free_fid_tab(t);
}

struct found_lines {
    int n = 0;
    double params[SRF_SING_FIND_MAX] = {};
    int32_t dirs[SRF_SING_FIND_MAX] = {};
    double tols[SRF_SING_FIND_MAX] = {};
};

found_lines find(const geom_record* g, const double* box, double e, int mode = 0) {
    found_lines f;
    f.n = find_srf_sing_lines(g, box, f.params, f.dirs, f.tols, e, mode);
    return f;
}

std::vector<double> point_at(const geom_record* g, double u, double v) {
    const double uv[2] = {u, v};
    std::vector<double> p(3);
    EXPECT_EQ(eval_srf(g, uv, p.data(), nullptr, nullptr, nullptr), K_OK);
    return p;
}

// The line is the image of one point: samples along it agree within `within`.
void expect_line_is_a_point(const geom_record* g, int32_t dir, double param, double lo, double hi,
                            double within) {
    auto at = [&](double t) { return dir == 0 ? point_at(g, t, param) : point_at(g, param, t); };
    const std::vector<double> first = at(lo);
    for (int i = 1; i <= 6; ++i) {
        const std::vector<double> q = at(lo + (hi - lo) * i / 6.0);
        EXPECT_LT(dist(first.data(), q.data()), within) << "sample " << i << " param " << param;
    }
}

TEST(FindSrfSingLines, ConeApexWidthMovesTheSurfaceByTheTolerance) {
    const double e = 1e-4;
    for (double half : {0.3, 0.7, 1.2}) {
        srf_handle cone = make_cone(tilted_frame(), half, 0.5, 3.0);
        const found_lines f = find(cone.get(), nullptr, e);
        ASSERT_EQ(f.n, 1) << half;
        EXPECT_EQ(f.dirs[0], 0);
        EXPECT_EQ(f.params[0], 0.0);
        // Along a ruling the distance from the apex is v / cos(half): a step of e cos(half).
        EXPECT_NEAR(f.tols[0], e * std::cos(half), 1e-15);
        expect_line_is_a_point(cone.get(), 0, 0.0, 0.0, 2 * kSfPi, 1e-12);
        const std::vector<double> apex = point_at(cone.get(), 1.0, 0.0);
        const std::vector<double> off = point_at(cone.get(), 1.0, f.tols[0]);
        EXPECT_NEAR(dist(apex.data(), off.data()), e, 1e-12);
    }
    // An offset cone has its apex at pole_v.
    srf_handle oc = make_offset_cone(tilted_frame(), 0.4, -0.25);
    const found_lines f = find(oc.get(), nullptr, e);
    ASSERT_EQ(f.n, 1);
    EXPECT_EQ(f.dirs[0], 0);
    EXPECT_EQ(f.params[0], -0.25);
    EXPECT_NEAR(f.tols[0], e * std::cos(0.4), 1e-15);
    expect_line_is_a_point(oc.get(), 0, -0.25, 0.0, 2 * kSfPi, 1e-12);
}

TEST(FindSrfSingLines, TorusPolesWhereTheTubeReachesTheAxis) {
    const double e = 1e-3;
    struct row {
        double R, r;
        int n;
        double v; // the first line; the second is -v
    };
    const row rows[] = {
        {0.0, 5.0, 2, kSfPi / 2},             // a sphere: its poles
        {3.0, 5.0, 2, std::acos(-3.0 / 5.0)}, // a self-crossing torus: R + r cos v = 0
        {-3.0, 5.0, 2, std::acos(3.0 / 5.0)}, // the same with the centre circle flipped
        {5.0 + 5e-10, 5.0, 2, kSfPi},         // the tube just touches the axis
        {5.0 + 2e-9, 5.0, 0, 0.0},            // the tube stays off the axis
        {8.0, 2.0, 0, 0.0},                   // an ordinary ring
        {1.0, 1e-10, 0, 0.0},                 // no tube
    };
    for (const row& t : rows) {
        srf_handle torus = make_torus(identity_frame(), t.R, t.r, -kSfPi, kSfPi);
        const found_lines f = find(torus.get(), nullptr, e);
        ASSERT_EQ(f.n, t.n) << t.R << " " << t.r;
        for (int i = 0; i < f.n; ++i) {
            EXPECT_EQ(f.dirs[i], 0);
            EXPECT_NEAR(f.params[i], i == 0 ? t.v : -t.v, 1e-12);
            EXPECT_NEAR(f.tols[i], e / t.r, 1e-15);
            expect_line_is_a_point(torus.get(), 0, f.params[i], 0.0, 2 * kSfPi, 1e-7);
        }
    }
}

TEST(FindSrfSingLines, BsplineConeWithCollapsedRow) {
    ensure_sec_ent_types();
    const double e = 1e-4;
    for (double R : {1.0, 2.0}) {
        // S(u, v) = v (R cos, R sin, 1): the row v = 0 is the apex, |Sv| = sqrt(R^2 + 1).
        bspline_srf cone(quarter_cone(R));
        found_lines f = find(cone.g, nullptr, e);
        ASSERT_EQ(f.n, 1);
        EXPECT_EQ(f.dirs[0], 0);
        EXPECT_EQ(f.params[0], 0.0);
        EXPECT_NEAR(f.tols[0], e / std::sqrt(R * R + 1.0), 1e-14);
        // Exchanging u and v turns it into a line u = 0.
        bspline_srf turned(transposed(quarter_cone(R)));
        f = find(turned.g, nullptr, e);
        ASSERT_EQ(f.n, 1);
        EXPECT_EQ(f.dirs[0], 1);
        EXPECT_EQ(f.params[0], 0.0);
        EXPECT_NEAR(f.tols[0], e / std::sqrt(R * R + 1.0), 1e-14);
        // The huge layout holds the same surface.
        bspline_srf huge(quarter_cone(R), HUGE_B_SPLSRF);
        EXPECT_EQ(find(huge.g, nullptr, e).n, 1);
    }
    bspline_srf cyl(quarter_cylinder(2.0));
    EXPECT_EQ(find(cyl.g, nullptr, e).n, 0);
    bspline_srf plane(bilinear_plane());
    EXPECT_EQ(find(plane.g, nullptr, e).n, 0);
}

// S(u, v) = v (1, u, 1): the row v = 0 collapses to the origin; Sv = (1, u, 1).
geom_test::hermite_sample hermite_cone(double u, double v) {
    return {{v, v * u, v}, {0, v, 0}, {1, u, 1}, {0, 1, 0}};
}

// S(u, v) = (sin(pi u), 0, v): its row v = 0 passes the origin at every knot u = 0, 1, 2 but moves
// between them.
geom_test::hermite_sample hermite_wave(double u, double v) {
    return {{std::sin(kSfPi * u), 0, v}, {kSfPi * std::cos(kSfPi * u), 0, 0}, {0, 0, 1}, {0, 0, 0}};
}

TEST(FindSrfSingLines, HermiteSplineWithCollapsedRow) {
    const double e = 1e-4;
    const std::vector<double> us = {0, 1, 2}, vs = {0, 0.5, 1};
    geom_test::srf_ptr cone = geom_test::make_splsrf(us, vs, hermite_cone);
    for (int mode : {0, 1}) {
        const found_lines f = find(cone->g, nullptr, e, mode);
        ASSERT_EQ(f.n, 1) << mode;
        EXPECT_EQ(f.dirs[0], 0);
        EXPECT_EQ(f.params[0], 0.0);
        // At the middle u = 1: |Sv| = sqrt(3); mode 1 takes the largest over the ends too,
        // |Sv(2, 0)| = sqrt(6).
        EXPECT_NEAR(f.tols[0], mode == 0 ? e / std::sqrt(3.0) : e / std::sqrt(6.0), 1e-14);
    }
    expect_line_is_a_point(cone->g, 0, 0.0, 0.0, 2.0, 1e-12);
    // The same grid as a SPLSRF2DER.
    geom_test::srf_ptr cone2 = geom_test::make_splsrf2der(us, vs, hermite_cone);
    EXPECT_EQ(find(cone2->g, nullptr, e).n, 1);

    // A row whose knots coincide but whose curve moves between them is no line.
    geom_test::srf_ptr wave = geom_test::make_splsrf(us, vs, hermite_wave);
    EXPECT_EQ(find(wave->g, nullptr, e).n, 0);
    // Without the compatibility fix the knots alone decide, and every row of this grid has its
    // knots on one point: both boundary rows, |Sv| = 1.
    sf_with_fix_off(kFixSplineAlong, [&] {
        const found_lines f = find(wave->g, nullptr, e);
        ASSERT_EQ(f.n, 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(f.dirs[i], 0);
            EXPECT_EQ(f.params[i], vs[2 * i]);
            EXPECT_NEAR(f.tols[i], e, 1e-14);
        }
    });
}

srf_handle sf_ruled(sec_entity* c1, sec_entity* c2) {
    srf_handle g = new_surface(RULED_SRF, 0, 0, 1, 1);
    tilted_frame().to(g->srf_prim_ptr->ruled_srf.local_sys);
    g->srf_prim_ptr->ruled_srf.curve_1 = c1;
    g->srf_prim_ptr->ruled_srf.curve_2 = c2;
    return g;
}

TEST(FindSrfSingLines, RuledSurfacePointCurveAndMeetingRulings) {
    ensure_sec_ent_types();
    const double e = 1e-4;
    // curve_2 is a point: the line v = 1; Sv at u = 0 runs from (0, 0, 0) to (1, 0, 3).
    srf_handle tip = sf_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                              sectools_test::point_entity(1, 0, 3));
    found_lines f = find(tip.get(), nullptr, e);
    ASSERT_EQ(f.n, 1);
    EXPECT_EQ(f.dirs[0], 0);
    EXPECT_EQ(f.params[0], 1.0);
    EXPECT_NEAR(f.tols[0], e / std::sqrt(10.0), 1e-15);
    expect_line_is_a_point(tip.get(), 0, 1.0, 0.0, 1.0, 1e-12);
    // Both curves start at the origin: the rulings meet at u = 0. The width takes the largest
    // |Su| = |(1 - v) (2, 0, 0) + v (0, 2, 1)| of v = 0, 0.5, 1: sqrt(5) at v = 1.
    srf_handle fan = sf_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                              sectools_test::line_entity(0, 0, 0, 0, 2, 1));
    f = find(fan.get(), nullptr, e);
    ASSERT_EQ(f.n, 1);
    EXPECT_EQ(f.dirs[0], 1);
    EXPECT_EQ(f.params[0], 0.0);
    EXPECT_NEAR(f.tols[0], e / std::sqrt(5.0), 1e-15);
    expect_line_is_a_point(fan.get(), 1, 0.0, 0.0, 1.0, 1e-12);
    // Two skew lines: none.
    srf_handle skew = sf_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                               sectools_test::line_entity(0, 1, 1, 0, 3, 1));
    EXPECT_EQ(find(skew.get(), nullptr, e).n, 0);
}

srf_handle sf_revolved(sec_entity* profile) {
    srf_handle g = new_surface(SRF_REV, 0, 0, 2 * kSfPi, 1);
    tilted_frame().to(g->srf_prim_ptr->srf_rev.local_sys);
    g->srf_prim_ptr->srf_rev.curve = profile;
    return g;
}

// The distance of a world point from the axis of the tilted frame.
double sf_axis_distance(const std::vector<double>& p) {
    const frame f = tilted_frame();
    double d[3], along = 0.0;
    for (int i = 0; i < 3; ++i) {
        d[i] = p[i] - f.o[i];
        along += d[i] * f.z[i];
    }
    double r2 = 0.0;
    for (int i = 0; i < 3; ++i)
        r2 += (d[i] - along * f.z[i]) * (d[i] - along * f.z[i]);
    return std::sqrt(r2);
}

TEST(FindSrfSingLines, RevolvedProfileEndsOnTheAxis) {
    ensure_sec_ent_types();
    const double e = 1e-4;
    struct row {
        double x0, z0, x1, z1; // the profile line in the xz plane
        int n;
        double param, radial_speed;
    };
    const row rows[] = {
        {0.0, 0.0, 1.0, 2.0, 1, 0.0, 1.0}, // a cone from its apex
        {3.0, 1.0, 0.0, 2.0, 1, 1.0, 3.0}, // a cone towards its apex
        {1.0, 0.0, 1.0, 2.0, 0, 0.0, 0.0}, // a cylinder
    };
    for (const row& r : rows) {
        srf_handle g = sf_revolved(sectools_test::line_entity(r.x0, 0, r.z0, r.x1, 0, r.z1));
        const found_lines f = find(g.get(), nullptr, e);
        ASSERT_EQ(f.n, r.n) << r.x0;
        if (r.n == 0)
            continue;
        EXPECT_EQ(f.dirs[0], 0);
        EXPECT_EQ(f.params[0], r.param);
        EXPECT_NEAR(f.tols[0], e / r.radial_speed, 1e-15);
        expect_line_is_a_point(g.get(), 0, r.param, 0.0, 2 * kSfPi, 1e-12);
        // A step of the width from the line moves the surface e away from the axis.
        const double v = r.param == 0.0 ? f.tols[0] : 1.0 - f.tols[0];
        EXPECT_NEAR(sf_axis_distance(point_at(g.get(), 0.7, v)), e, 1e-12);
    }
}

// An ellipse in the plane y = 0 of the revolved surface's frame, semi-axes 2 along x and 3
// along z, centred at (cx, 0, 0), over the angles [t0, t1].
sec_entity* sf_ellipse(int32_t code, double cx, double t0, double t1) {
    sec_entity* e = nullptr;
    const double o[3] = {cx, 0, 0}, x[3] = {1, 0, 0}, n[3] = {0, -1, 0};
    EXPECT_EQ(create_conic(&e, code, o, x, n, t0, t1, 2.0, 3.0), K_OK);
    return e;
}

TEST(FindSrfSingLines, RevolvedEllipseMeetsTheAxis) {
    ensure_sec_ent_types();
    const double e = 1e-4;
    // Half an ellipse from pole to pole: an ellipsoid, its poles at the profile's ends where the
    // profile moves at pi times (2, 0).
    srf_handle egg = sf_revolved(sf_ellipse(SEC_ENT_ELLIPSE, 0.0, -kSfPi / 2, kSfPi / 2));
    found_lines f = find(egg.get(), nullptr, e);
    ASSERT_EQ(f.n, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(f.dirs[i], 0);
        EXPECT_NEAR(f.params[i], i, 1e-12); // along the axis: the lower pole first
        EXPECT_NEAR(f.tols[i], e / (2.0 * kSfPi), 1e-14);
        expect_line_is_a_point(egg.get(), 0, f.params[i], 0.0, 2 * kSfPi, 1e-9);
    }
    EXPECT_NEAR(sf_axis_distance(point_at(egg.get(), 0.7, f.tols[0])), e, 1e-10);
    // A whole ellipse centred off the axis crosses it inside its range, at the angles 2 pi / 3
    // and 4 pi / 3 where 1 + 2 cos a = 0; its ends lie off the axis.
    srf_handle ring = sf_revolved(sf_ellipse(SEC_ENT_FULL_ELLIPSE, 1.0, 0.0, 2 * kSfPi));
    f = find(ring.get(), nullptr, e);
    ASSERT_EQ(f.n, 2);
    const double lo = std::fmin(f.params[0], f.params[1]), hi = std::fmax(f.params[0], f.params[1]);
    EXPECT_NEAR(lo, 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(hi, 2.0 / 3.0, 1e-12);
    for (int i = 0; i < 2; ++i) {
        // The profile moves at 2 pi |(-2 sin a, 3 cos a)| = 2 pi sqrt(3 + 9 / 4) there.
        EXPECT_NEAR(f.tols[i], e / (2.0 * kSfPi * std::sqrt(3.0 + 2.25)), 1e-14);
        EXPECT_NEAR(sf_axis_distance(point_at(ring.get(), 1.3, f.params[i])), 0.0, 1e-9);
    }
    // Without the compatibility fix only the profile's ends are read.
    sf_with_fix_off(3564, [&] { EXPECT_EQ(find(ring.get(), nullptr, e).n, 0); });
    // An ellipse whose plane misses the axis is read by its ends: here none.
    sec_entity* tilted = nullptr;
    const double o[3] = {5, 0, 0}, x[3] = {1, 0, 0}, n[3] = {0, 0, 1};
    ASSERT_EQ(create_conic(&tilted, SEC_ENT_FULL_ELLIPSE, o, x, n, 0.0, 2 * kSfPi, 2.0, 3.0), K_OK);
    srf_handle flat = sf_revolved(tilted);
    EXPECT_EQ(find(flat.get(), nullptr, e).n, 0);
}

TEST(FindSrfSingLines, BoxKeepsTheLinesItMeets) {
    const double e = 1e-4;
    srf_handle cone = make_cone(identity_frame(), 0.5);
    const double tol = e * std::cos(0.5);
    struct row {
        double vmin, vmax;
        int n;
    };
    const row rows[] = {
        {1.0, 2.0, 0},         // far above the apex
        {-1.0, 1.0, 1},        // across it
        {0.5 * tol, 1.0, 1},   // starting within its width
        {2.0 * tol, 1.0, 0},   // starting beyond its width
        {-1.0, -0.5 * tol, 1}, // ending within its width
    };
    for (const row& r : rows) {
        const double box[4] = {0.0, r.vmin, 1.0, r.vmax};
        EXPECT_EQ(find(cone.get(), box, e).n, r.n) << r.vmin << " " << r.vmax;
    }
    // A periodic fixed parameter is moved into the box's period first: the sphere's poles at
    // +-pi/2 seen from a box around v = 2 pi.
    srf_handle sphere = make_torus(identity_frame(), 0.0, 2.0, -kSfPi / 2, kSfPi / 2);
    const double box[4] = {0.0, 2 * kSfPi - 1.0, 1.0, 2 * kSfPi + 1.7};
    const found_lines f = find(sphere.get(), box, e);
    ASSERT_EQ(f.n, 1);
    EXPECT_NEAR(f.params[0], 2 * kSfPi + kSfPi / 2, 1e-12);
    // Bad input finds nothing.
    const double nan_box[4] = {0.0, NAN, 1.0, 1.0};
    EXPECT_EQ(find(cone.get(), nan_box, e).n, 0);
    EXPECT_EQ(find(cone.get(), nullptr, -1.0).n, 0);
    EXPECT_EQ(find(cone.get(), nullptr, NAN).n, 0);
    EXPECT_EQ(find(nullptr, nullptr, e).n, 0);
    double p[SRF_SING_FIND_MAX], t[SRF_SING_FIND_MAX];
    EXPECT_EQ(find_srf_sing_lines(cone.get(), nullptr, p, nullptr, t, e, 0), 0);
}

TEST(FindSrfSingLines, SurfacesWithoutLines) {
    srf_handle plane = make_plane(tilted_frame());
    srf_handle cyl = make_cylinder(tilted_frame(), 2.0);
    EXPECT_EQ(find(plane.get(), nullptr, 1e-4).n, 0);
    EXPECT_EQ(find(cyl.get(), nullptr, 1e-4).n, 0);
}

TEST(CalcSing, RecordHoldsThePartTolerancesWidths) {
    const double eps = get_new_part_eps();
    srf_handle sphere = make_torus(tilted_frame(), 0.0, 4.0, -kSfPi / 2, kSfPi / 2);
    srf_sing_lines rec;
    rec.count = 7;
    ASSERT_EQ(calc_sing(sphere.get(), nullptr, &rec), 2);
    EXPECT_EQ(rec.count, 2);
    EXPECT_NEAR(rec.param[0], kSfPi / 2, 1e-15);
    EXPECT_NEAR(rec.param[1], -kSfPi / 2, 1e-15);
    EXPECT_NEAR(rec.tol[0], eps / 4.0, 1e-18);
    ASSERT_EQ(calc_sing_all(sphere.get(), nullptr, &rec), 2);
    // A box over the northern half keeps the north pole only.
    const double north[4] = {0.0, 0.2, 2 * kSfPi, 1.7};
    ASSERT_EQ(calc_sing(sphere.get(), north, &rec), 1);
    EXPECT_NEAR(rec.param[0], kSfPi / 2, 1e-15);
    double p[SRF_SING_FIND_MAX], t[SRF_SING_FIND_MAX];
    int32_t d[SRF_SING_FIND_MAX];
    EXPECT_EQ(all_srf_sing_lines(sphere.get(), p, d, t), 2);
    EXPECT_NEAR(t[1], eps / 4.0, 1e-18);
    EXPECT_EQ(find_srf_sing_lines_eps(sphere.get(), north, p, d, t), 1);
    EXPECT_NEAR(t[0], get_part_eps() / 4.0, 1e-18);
    // Null arguments: nothing, the record zeroed.
    rec.count = 3;
    EXPECT_EQ(calc_sing(nullptr, nullptr, &rec), 0);
    EXPECT_EQ(rec.count, 0);
    EXPECT_EQ(calc_sing(sphere.get(), nullptr, nullptr), 0);
}

TEST(UvOnSingLineIndex, MatchesWithinAThousandthOfTheWidth) {
    const double params[3] = {0.5, 1.0, 2.0};
    const int32_t dirs[3] = {1, 0, 0};
    const double tols[3] = {0.01, 0.01, 0.01};
    struct row {
        double u, v;
        int hit, index;
    };
    const row rows[] = {
        {0.5 + 0.9e-5, 7.0, 1, 0},  // u on the line u = 0.5
        {0.5 + 1.1e-5, 7.0, 0, -1}, // just beyond a thousandth of its width
        {3.0, 1.0 - 0.9e-5, 1, 1},  // v on v = 1
        {0.5, 2.0, 1, 0},           // on two lines: the first matches
        {1.0, 0.5, 0, -1},          // the components the lines do not fix
    };
    for (const row& r : rows) {
        const double uv[2] = {r.u, r.v};
        int index = -1;
        EXPECT_EQ(uv_on_sing_line_index(uv, 3, params, dirs, &index, tols), r.hit)
            << r.u << " " << r.v;
        EXPECT_EQ(index, r.index);
    }
    const double uv[2] = {0.5, 1.0};
    EXPECT_EQ(uv_on_sing_line_index(uv, 3, params, dirs, nullptr, tols), 1);
    EXPECT_EQ(uv_on_sing_line_index(uv, 0, params, dirs, nullptr, tols), 0);
    EXPECT_EQ(uv_on_sing_line_index(nullptr, 3, params, dirs, nullptr, tols), 0);
}

TEST(PntAtSrfSing, SpherePolesAndCone) {
    const frame f = tilted_frame();
    srf_handle sphere = make_torus(f, 0.0, 3.0, -kSfPi / 2, kSfPi / 2);
    double south[3], near_north[3];
    f.point(0, 0, -3, south);
    f.point(0.01, 0, 3, near_north);
    double param = 0.0;
    int index = -1;
    EXPECT_EQ(pnt_at_srf_sing(sphere.get(), nullptr, south, 1e-6, &param, &index), 1);
    EXPECT_NEAR(param, -kSfPi / 2, 1e-15);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(pnt_at_srf_sing(sphere.get(), nullptr, near_north, 0.011, &param, &index), 1);
    EXPECT_NEAR(param, kSfPi / 2, 1e-15);
    EXPECT_EQ(pnt_at_srf_sing(sphere.get(), nullptr, near_north, 0.009, &param, &index), 0);
    EXPECT_EQ(pnt_at_srf_sing(sphere.get(), nullptr, south, -1.0, &param, &index), 0);
    double equator[3];
    f.point(3, 0, 0, equator);
    EXPECT_EQ(pnt_at_srf_sing(sphere.get(), nullptr, equator, 0.5, &param, &index), 0);
    srf_handle cone = make_cone(f, 0.6);
    EXPECT_EQ(pnt_at_srf_sing(cone.get(), nullptr, f.o, 1e-9, &param, &index), 1);
    EXPECT_EQ(param, 0.0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(pnt_at_srf_sing(nullptr, nullptr, f.o, 1.0, &param, &index), 0);
}

TEST(UvNearSingLine, OnThePoleLineOnly) {
    srf_handle sphere = make_torus(identity_frame(), 0.0, 1.0, -kSfPi / 2, kSfPi / 2);
    const double tol = get_new_part_eps(); // e / r with r = 1
    int dir = -1;
    const double on[2] = {2.0, -kSfPi / 2 + 0.5e-3 * tol};
    EXPECT_EQ(uv_near_sing_line(sphere.get(), nullptr, on, &dir), 1);
    EXPECT_EQ(dir, 0);
    const double off[2] = {2.0, -kSfPi / 2 + 2e-3 * tol};
    EXPECT_EQ(uv_near_sing_line(sphere.get(), nullptr, off, &dir), 0);
    EXPECT_EQ(uv_near_sing_line(nullptr, nullptr, on, &dir), 0);
}

TEST(SingLinesInsideBox, StrictlyInsideByMoreThanTheWidthAndEnvelopeRestored) {
    srf_handle sphere = make_torus(identity_frame(), 0.0, 2.0, -kSfPi / 2, kSfPi / 2);
    const double tol = get_new_part_eps() / 2.0;
    struct row {
        double vmin, vmax;
        int n;
        double first;
    };
    const row rows[] = {
        {-2.0, 2.0, 2, kSfPi / 2},                  // both poles inside
        {0.0, 2.0, 1, kSfPi / 2},                   // the north pole
        {-kSfPi / 2, 0.0, 0, 0.0},                  // the south pole on the box's edge
        {-kSfPi / 2 - 2 * tol, 0.0, 1, -kSfPi / 2}, // ... inside by more than its width
        {-1.0, 1.0, 0, 0.0},                        // none
    };
    for (const row& r : rows) {
        const double box[4] = {0.5, r.vmin, 1.5, r.vmax};
        srf_sing_lines rec;
        EXPECT_EQ(sing_lines_inside_box(sphere.get(), box, &rec), r.n) << r.vmin << " " << r.vmax;
        EXPECT_EQ(rec.count, r.n);
        if (r.n > 0) {
            EXPECT_NEAR(rec.param[0], r.first, 1e-15);
        }
        EXPECT_EQ(sing_lines_inside_box(sphere.get(), box, nullptr), r.n);
        EXPECT_EQ(sphere->envlp[0][1], -kSfPi / 2);
        EXPECT_EQ(sphere->envlp[1][0], 2 * kSfPi);
    }
    const double box[4] = {0.5, -2.0, 1.5, 2.0};
    EXPECT_EQ(sing_lines_inside_box(nullptr, box, nullptr), 0);
    EXPECT_EQ(sing_lines_inside_box(sphere.get(), nullptr, nullptr), 0);
}

TEST(SingLinesInsideBox, UvBoxCheckSeesTheLineOnceBound) {
    srf_handle sphere = make_torus(identity_frame(), 0.0, 2.0, -kSfPi / 2, kSfPi / 2);
    const double box[4] = {0.5, 0.0, 1.5, 2.0};
    tal_bind("sing_lines_inside_box", reinterpret_cast<tal_func>(&sing_lines_inside_box));
    EXPECT_EQ(check_uv_box_on_srf(sphere.get(), box), UV_BOX_HOLDS_SING_LINE);
    const double clear[4] = {0.5, 0.0, 1.5, 1.0};
    EXPECT_EQ(check_uv_box_on_srf(sphere.get(), clear), K_OK);
    tal_bind("sing_lines_inside_box", tal_call_get_default());
}

TEST(CalcSingBound, BoundSearchFindsTheConeApex) {
    srf_handle cone = make_cone(tilted_frame(), 0.4, 1.0, 2.0);
    tal_bind(CALC_SING_NAME, reinterpret_cast<tal_func>(&calc_sing));
    srf_sing_lines lines;
    ASSERT_EQ(calc_sing_bound(cone.get(), nullptr, &lines), 1);
    EXPECT_EQ(lines.dir[0], 0);
    EXPECT_EQ(lines.param[0], 0.0);
    EXPECT_NEAR(lines.tol[0], get_new_part_eps() * std::cos(0.4), 1e-18);
    tal_bind(CALC_SING_NAME, tal_call_get_default());
}

TEST(ExtendUvBoxWSing, WideningStopsShortOfTheConeApex) {
    srf_handle cone = make_cone(tilted_frame(), 0.4, 1.0, 2.0);
    tal_bind(CALC_SING_ALL_NAME, reinterpret_cast<tal_func>(&calc_sing_all));
    // v [1, 2] widened by its whole span on both sides would reach v = 0: it stops two widths
    // short of the apex.
    double box[4] = {0.5, 1.0, 1.5, 2.0};
    ASSERT_EQ(extend_uv_box_w_sing(cone.get(), box, 0.0, 1.5, 0, 1, 2.0), K_OK);
    EXPECT_NEAR(box[1], 2.0 * get_new_part_eps() * std::cos(0.4), 1e-15);
    EXPECT_DOUBLE_EQ(box[3], 3.5);
    tal_bind(CALC_SING_ALL_NAME, tal_call_get_default());
}

} // namespace

namespace {

TEST(SingLineParamForDir, RulingDirectionPicksTheParameter) {
    ensure_sec_ent_types(); // the derivative across the apex line is an arc entity
    const frame f = tilted_frame();
    const double half = 0.5, t = std::tan(half);
    srf_handle cone = make_cone(f, half, 0.0, 2.0);
    struct row {
        double u0, start, sense;
    };
    // The ruling leaving the apex at angle u0 is (tan cos u0, tan sin u0, 1); a direction given
    // the other way round is turned first.
    const row rows[] = {{1.1, 0.8, 1.0}, {4.0, 4.3, 1.0}, {2.5, 2.2, -3.0}};
    for (const row& r : rows) {
        double w[3];
        f.vector(r.sense * t * std::cos(r.u0), r.sense * t * std::sin(r.u0), r.sense, w);
        double p = r.start;
        EXPECT_EQ(sing_line_param_for_dir(cone.get(), w, 1, 0.0, 1.0, &p), 0) << r.u0;
        EXPECT_NEAR(p, r.u0, 1e-8);
    }
    // At a sphere's north pole the surface leaves along -(cos u, sin u, 0).
    srf_handle sphere = make_torus(f, 0.0, 2.0, -kSfPi / 2, kSfPi / 2);
    for (double u0 : {0.4, 2.0, 5.5}) {
        double w[3];
        f.vector(-std::cos(u0), -std::sin(u0), 0.0, w);
        double p = u0 - 0.25;
        EXPECT_EQ(sing_line_param_for_dir(sphere.get(), w, 1, kSfPi / 2, 1.0, &p), 0) << u0;
        EXPECT_NEAR(p, u0, 1e-8);
    }
}

TEST(SingLineParamForDir, ConstantTangentAndBadInput) {
    // Along u = 0.3 of a plane the derivative across is always X: no direction selects a
    // parameter, and p stays.
    srf_handle plane = make_plane(tilted_frame());
    const double w[3] = {0.2, 0.9, -0.4};
    double p = 0.25;
    EXPECT_EQ(sing_line_param_for_dir(plane.get(), w, 0, 0.3, 1.0, &p), 0);
    EXPECT_EQ(p, 0.25);
    EXPECT_EQ(isoline_tangent_is_const(plane.get(), 1, 0.3), 1);
    srf_handle cone = make_cone(tilted_frame(), 0.5);
    EXPECT_EQ(isoline_tangent_is_const(cone.get(), 0, 0.0), 0);
    EXPECT_EQ(isoline_tangent_is_const(cone.get(), 2, 0.0), 0);
    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(sing_line_param_for_dir(cone.get(), zero, 1, 0.0, 1.0, &p), K_INVALID_INPUT);
    EXPECT_EQ(sing_line_param_for_dir(cone.get(), w, 2, 0.0, 1.0, &p), K_INVALID_INPUT);
    EXPECT_EQ(sing_line_param_for_dir(nullptr, w, 1, 0.0, 1.0, &p), K_INVALID_INPUT);
    EXPECT_EQ(sing_line_param_for_dir(cone.get(), w, 1, NAN, 1.0, &p), K_INVALID_INPUT);
    EXPECT_EQ(sing_line_param_for_dir(cone.get(), w, 1, 0.0, 1.0, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(p, 0.25);
}

} // namespace

namespace {

// With the search bound, the unit-normal derivatives at a sphere's pole take the singular form:
// the unit normal is +-(S - centre) / r everywhere, so Nu = 0 and Nv = +-Sv / r at the pole.
TEST(CalcSingBound, UnitNormalDerivativesAtTheSpherePoles) {
    const frame f = tilted_frame();
    const double r = 2.0;
    srf_handle sphere = make_torus(f, 0.0, r, -kSfPi / 2, kSfPi / 2);
    tal_bind(CALC_SING_NAME, reinterpret_cast<tal_func>(&calc_sing));
    // The sense of the normal, from a regular point.
    const double mid[2] = {0.3, 0.2};
    double p[3], n[3];
    ASSERT_EQ(eval_srf(sphere.get(), mid, p, nullptr, nullptr, n), K_OK);
    double sense = 0.0;
    for (int i = 0; i < 3; ++i)
        sense += n[i] * (p[i] - f.o[i]) / r;
    ASSERT_NEAR(std::fabs(sense), 1.0, 1e-12);
    for (double v : {kSfPi / 2, -kSfPi / 2})
        for (double u : {0.0, 1.3, 4.0}) {
            const double uv[2] = {u, v};
            double d1[6], nder[6];
            ASSERT_EQ(eval_srf(sphere.get(), uv, nullptr, d1, nullptr, nullptr), K_OK);
            ASSERT_EQ(srf_unit_norm_ders_at(sphere.get(), uv, nder), K_OK) << u << " " << v;
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(nder[i], 0.0, 1e-9);
                EXPECT_NEAR(nder[3 + i], sense * d1[3 + i] / r, 1e-9);
            }
        }
    tal_bind(CALC_SING_NAME, tal_call_get_default());
}

} // namespace

namespace {

// A fillet whose point and centre splines meet at their first point (w = 0): the point spline
// runs (w, w, 0), the centre spline (w, 0, 0), so the boundary leaves the centre at speed sqrt(2)
// in w. Its line sits at the surface's v of w = 0, (0 - par_v_0) / (par_v_1 - par_v_0), and its
// width is e over the speed in v, (par_v_1 - par_v_0) sqrt(2).
TEST(FindSrfSingLines, FilletWhoseRadiusVanishesAtAnEnd) {
    const double e = 1e-4;
    std::vector<proc_test::fillet_sample> samples;
    for (double w : {0.0, 1.0, 2.0})
        samples.push_back({w, {w, w, 0}, {1, 1, 0}, {w, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}});
    struct row {
        double w0, w1, param, tol;
    };
    const row rows[] = {
        {0.0, 2.0, 0.0, e / std::sqrt(2.0)}, // the parameter 0 is kept as it stands
        {1.0, 2.0, -1.0, e / std::sqrt(2.0)},
        {0.5, 2.5, -0.25, e / (2.0 * std::sqrt(2.0))},
    };
    for (const row& r : rows) {
        proc_test::srf_holder s(FILLET_SRF);
        proc_test::make_fillet(s, samples, r.w0, r.w1, 0.0, 1.0);
        const found_lines f = find(s.g, nullptr, e);
        ASSERT_EQ(f.n, 1) << r.w0;
        EXPECT_EQ(f.dirs[0], 0);
        EXPECT_NEAR(f.params[0], r.param, 1e-15);
        EXPECT_NEAR(f.tols[0], r.tol, 1e-15);
        if (r.w0 == 0.0)
            expect_line_is_a_point(s.g, 0, 0.0, 0.0, 1.0, 1e-12);
    }
}

} // namespace

namespace {

// Older revolved surfaces read the profile at their uv box's v bounds, and retry at the profile's
// natural end when the bound lies inside it.
TEST(FindSrfSingLines, RevolvedProfileAtTheBoxBoundsOfOlderFeatures) {
    ensure_sec_ent_types();
    const double e = 1e-4;
    srf_handle g = sf_revolved(sectools_test::line_entity(0, 0, 0, 1, 0, 2)); // starts on the axis
    g->envlp[0][1] = 0.25;
    sf_with_fix_off(3564, [&] {
        // v = 0.25 lies off the axis; the retry finds the profile's start.
        const found_lines f = find(g.get(), nullptr, e);
        ASSERT_EQ(f.n, 1);
        EXPECT_EQ(f.params[0], 0.0);
        EXPECT_NEAR(f.tols[0], e, 1e-15);
    });
    sf_with_fix_off(
        3564, [&] { EXPECT_EQ(find(g.get(), nullptr, e).n, 0); }, 1563);
    g->envlp[0][1] = 0.0;
    sf_with_fix_off(
        3564, [&] { EXPECT_EQ(find(g.get(), nullptr, e).n, 1); }, 1563);
}

} // namespace
