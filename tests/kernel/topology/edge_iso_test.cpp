// Edges along iso-parameter lines: the constant-coordinate test against hand-made uv polylines
// and the solids' edges, the collapsed-end test, the agreement with the other side and the
// surface-pair dispatch.
#include <topology/edge_iso.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <qb/registry.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/edges.h"
#include "geometry_test/procedural.h"
#include "topo_test/solids.h"

namespace {

using geom_test::make_edge;
using geom_test::part_records;
using pts_t = std::vector<std::vector<double>>;

constexpr double kPiI = 3.14159265358979323846;

// An id context whose table has the iso fixes on except the ones listed.
struct iso_fixes_scope {
    fid_tab* t = nullptr;
    explicit iso_fixes_scope(std::initializer_list<int32_t> off) {
        t = alloc_fid_tab(nullptr, 1);
        fidtab_fix_bits_ensure(t, nullptr);
        for (int32_t f : {976, 1060, 1227, 3854, 327, 900, 445, 523})
            fidtab_fix_bit_set(t, f, 1);
        for (int32_t f : off)
            fidtab_fix_bit_set(t, f, 0);
        set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    }
    ~iso_fixes_scope() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        free_fid_tab(t);
    }
    iso_fixes_scope(const iso_fixes_scope&) = delete;
    iso_fixes_scope& operator=(const iso_fixes_scope&) = delete;
};

// Sets the part size for the scope. A small part makes the curvature allowance 1 for any edge
// whose radius of curvature exceeds half of it (uv points off the line bend the edge a little).
struct part_size_scope {
    double old;
    explicit part_size_scope(double size) : old(get_cur_part_size()) { set_cur_part_size(size); }
    ~part_size_scope() {
        if (old > 0)
            set_cur_part_size(old);
    }
};

// The unit plane z = 0 (u = x, v = y) with a one-sided edge of the given uv points.
struct plane_edge : part_records {
    geom_record* P = nullptr;
    edge_record* e = nullptr;
    explicit plane_edge(const pts_t& uv) {
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, o[3] = {0, 0, 0};
        P = keep(geom_test::make_plane(1, x, y, o));
        e = keep(make_edge(5, P, nullptr, 1, 0, uv));
    }
};

struct iso_out {
    double value = -7.0, par_tol = -7.0, dev = -7.0;
    int index = -7;
};

int run_iso(const edge_record* e, const geom_record* s, double tol, iso_out& o) {
    return edge_iso_on_srf_wrap(e, s, tol, &o.value, &o.index, &o.par_tol, &o.dev);
}

// ---- The constant-coordinate test ------------------------------------------------------------

TEST(EdgeConstPar, StraightPlaneEdgeAlongConstantV) {
    part_size_scope size(1e-6);
    // Along v = 0.3, v wandering by at most 2e-4 < tol = 1e-3; the interior mean is 0.3.
    plane_edge f({{0.0, 0.3001}, {0.25, 0.3002}, {0.5, 0.3}, {0.75, 0.2998}, {1.0, 0.2999}});
    iso_out o;
    ASSERT_EQ(run_iso(f.e, f.P, 1e-3, o), 1);
    EXPECT_EQ(o.index, 1);
    EXPECT_NEAR(o.value, 0.3, 1e-15);
    EXPECT_NEAR(o.par_tol, 1e-3, 1e-15); // straight edge, unit speed: the 3D tolerance
    EXPECT_NEAR(o.dev, 2e-4, 1e-12);
    // The same along u = 0.6 (v runs): index 0.
    plane_edge g({{0.6, 0.0}, {0.6001, 0.5}, {0.6, 1.0}});
    ASSERT_EQ(run_iso(g.e, g.P, 1e-3, o), 1);
    EXPECT_EQ(o.index, 0);
    EXPECT_NEAR(o.value, 0.6001, 1e-15); // mean of the one interior point
    EXPECT_NEAR(o.dev, 1e-4, 1e-12);
}

TEST(EdgeConstPar, PointsOffTheLineOrSpreadEndsFail) {
    part_size_scope size(1e-6);
    struct row {
        const char* what;
        pts_t uv;
        int expect;
    };
    const row rows[] = {
        {"interior point off by 1.5 tol",
         {{0, 0.3}, {0.25, 0.3}, {0.5, 0.3015}, {0.75, 0.3}, {1, 0.3}},
         0},
        {"end point off by 1.5 tol",
         {{0, 0.3}, {0.25, 0.3}, {0.5, 0.3}, {0.75, 0.3}, {1, 0.3015}},
         0},
        {"ends differ by more than 2 tol in u and v", {{0, 0}, {0.5, 0.5}, {1, 1}}, 0},
        {"diagonal short edge within tol", {{0.5, 0.5}, {0.5002, 0.5003}}, 1},
        {"two points along v", {{0.1, 0.2}, {0.9, 0.2004}}, 1},
    };
    for (const row& r : rows) {
        plane_edge f(r.uv);
        iso_out o;
        EXPECT_EQ(run_iso(f.e, f.P, 1e-3, o), r.expect) << r.what;
    }
}

TEST(EdgeConstPar, ParameterToleranceFollowsSurfaceSpeed) {
    // A ruling u = 0.5 of a cylinder of radius R: |Su| = R, so the tolerance in u is tol / R.
    // The first point is off the line; the interior mean stays 0.5.
    part_size_scope size(1e-6);
    const double tol = 1e-3;
    for (double R : {0.5, 2.0, 8.0}) {
        for (double factor : {0.9, 1.1}) {
            part_records recs;
            geom_record* C = recs.keep(geom_test::make_cylinder(1, R));
            const double off = factor * tol / R;
            edge_record* e = recs.keep(
                make_edge(5, C, nullptr, 1, 0, {{0.5 + off, 0}, {0.5, 1}, {0.5, 2}, {0.5, 3}}));
            iso_out o;
            const int got = run_iso(e, C, tol, o);
            EXPECT_EQ(got, factor < 1 ? 1 : 0) << "R " << R << " factor " << factor;
            if (got == 1) {
                EXPECT_EQ(o.index, 0);
                EXPECT_NEAR(o.par_tol, tol / R, 1e-15);
                EXPECT_NEAR(o.value, 0.5, 1e-15);
                EXPECT_NEAR(o.dev, off, 1e-15);
            }
        }
    }
}

TEST(EdgeConstPar, CurvedEdgeTightensByRadiusOverHalfPartSize) {
    // A circle v = 1 of the cylinder R = 2: radius of curvature 2; with part size 40 the factor
    // is 2 / 20 = 0.1, so the tolerance in v (|Sv| = 1) is 0.1 tol. The first point is off.
    part_size_scope size(40.0);
    const double tol = 1e-3;
    for (double factor : {0.9, 1.1}) {
        part_records recs;
        geom_record* C = recs.keep(geom_test::make_cylinder(1, 2.0));
        pts_t uv;
        for (int i = 0; i < 9; ++i)
            uv.push_back({kPiI * i / 8, i == 0 ? 1.0 + factor * 0.1 * tol : 1.0});
        edge_record* e = recs.keep(make_edge(5, C, nullptr, 1, 0, uv));
        iso_out o;
        const int got = run_iso(e, C, tol, o);
        EXPECT_EQ(got, factor < 1 ? 1 : 0) << factor;
        if (got == 1) {
            EXPECT_EQ(o.index, 1);
            EXPECT_NEAR(o.par_tol, 0.1 * tol, 1e-6 * tol);
        }
    }
}

TEST(EdgeConstPar, MidpointModeTakesEndMeanAndEndFactor) {
    part_size_scope size(1e-6);
    // Ends at v = 0.3002 and 0.2998: end mean 0.3; interior mean 0.3004.
    plane_edge f({{0, 0.3002}, {0.3, 0.3004}, {0.6, 0.3004}, {1, 0.2998}});
    double value = 0;
    int index = -1;
    ASSERT_EQ(edge_with_const_par_on_srf(f.e, f.P, 1e-3, 1, 1.0, &value, &index, nullptr, nullptr),
              1);
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(value, 0.3, 1e-15);
    ASSERT_EQ(edge_iso_on_srf_wrap(f.e, f.P, 1e-3, &value, &index, nullptr, nullptr), 1);
    EXPECT_NEAR(value, 0.3004, 1e-15);
    // The ends lie 2e-4 from the end mean: an end factor of 0.1 (tolerance 1e-4) rejects them.
    EXPECT_EQ(
        edge_with_const_par_on_srf(f.e, f.P, 1e-3, 1, 0.1, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(
        edge_with_const_par_on_srf(f.e, f.P, 1e-3, 1, 0.3, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST(EdgeConstPar, RuledSurfaceSnapsVToItsBoundaryCurves) {
    // Between the lines y = 0 and y = 2 of z = 0: |Sv| = 2, so tol = 0.002 gives p = 0.001.
    proc_test::srf_holder s(RULED_SRF);
    proc_test::make_ruled(s, proc_test::frame::identity(), 0.0,
                          proc_test::line_ent({0, 0, 0}, {1, 0, 0}),
                          proc_test::line_ent({0, 2, 0}, {1, 2, 0}));
    struct row {
        double v, expect;
    };
    const row rows[] = {{0.9999, 1.0}, {0.0004, 0.0}, {0.5, 0.5}, {0.998, 0.998}};
    for (const row& r : rows) {
        part_records recs;
        edge_record* e =
            recs.keep(make_edge(5, s.g, nullptr, 1, 0, {{0, r.v}, {0.5, r.v}, {1, r.v}}));
        iso_out o;
        ASSERT_EQ(run_iso(e, s.g, 0.002, o), 1) << r.v;
        EXPECT_EQ(o.index, 1);
        EXPECT_NEAR(o.par_tol, 0.001, 1e-15);
        EXPECT_EQ(o.value, r.expect) << r.v;
        EXPECT_NEAR(o.dev, std::fabs(r.expect - r.v), 1e-15);
    }
}

TEST(EdgeConstPar, RuledSnapKeepsToItsOwnHalf) {
    // With p = 0.8 a v of 0.7 lies within p of both 0 and 1: the half it lies in decides, unless
    // the older rule (0 first) holds. The lines are 10 long: |Su| = 10, so u is not constant.
    proc_test::srf_holder s(RULED_SRF);
    proc_test::make_ruled(s, proc_test::frame::identity(), 0.0,
                          proc_test::line_ent({0, 0, 0}, {10, 0, 0}),
                          proc_test::line_ent({0, 2, 0}, {10, 2, 0}));
    struct row {
        double v;
        std::initializer_list<int32_t> off;
        double expect;
    };
    const row rows[] = {{0.7, {}, 1.0}, {0.7, {3854}, 0.0}, {0.3, {}, 0.0}, {0.3, {3854}, 0.0}};
    for (const row& r : rows) {
        iso_fixes_scope fx(r.off);
        part_records recs;
        edge_record* e =
            recs.keep(make_edge(5, s.g, nullptr, 1, 0, {{0, r.v}, {0.5, r.v}, {1, r.v}}));
        iso_out o;
        ASSERT_EQ(run_iso(e, s.g, 1.6, o), 1);
        EXPECT_EQ(o.index, 1);
        EXPECT_EQ(o.value, r.expect) << r.v;
    }
}

TEST(EdgeConstPar, BoxEdgesAreIsoLinesOfBothPlanes) {
    // Every box edge is parallel to an axis, and every face's u and v run along two axes: on each
    // side the coordinate whose axis is across the edge stays constant at the corner's value.
    for (int n : {2, 5}) {
        topo_test::box_solid box(-1, 0, 2, 3, 1.5, 4, n);
        ASSERT_EQ(box.edges.size(), 12u);
        for (edge_record* e : box.edges)
            for (int s = 0; s < 2; ++s) {
                const geom_record* P = e->crv_hdr_geom_ptr[s];
                const double(*sys)[3] = P->srf_prim_ptr->plane.local_sys;
                const int32_t m = xar_count(&e->crv_pnt_arr);
                double a[3], b[3];
                const double ua[2] = {e->crv_pnt_arr[0][2 * s], e->crv_pnt_arr[0][2 * s + 1]};
                const double ub[2] = {e->crv_pnt_arr[m - 1][2 * s],
                                      e->crv_pnt_arr[m - 1][2 * s + 1]};
                ASSERT_EQ(eval_srf(P, ua, a, nullptr, nullptr, nullptr), 0);
                ASSERT_EQ(eval_srf(P, ub, b, nullptr, nullptr, nullptr), 0);
                double along_x = 0;
                for (int i = 0; i < 3; ++i)
                    along_x += (b[i] - a[i]) * sys[i][0];
                const int expect_k = std::fabs(along_x) > 0.5 ? 1 : 0;
                double expect_value = 0;
                for (int i = 0; i < 3; ++i)
                    expect_value += (a[i] - sys[3][i]) * sys[i][expect_k];
                iso_out o;
                ASSERT_EQ(run_iso(e, P, 1e-6, o), 1);
                EXPECT_EQ(o.index, expect_k);
                EXPECT_NEAR(o.value, expect_value, 1e-12);
                EXPECT_LE(o.dev, 1e-12);
            }
    }
}

TEST(EdgeConstPar, CollapsedDirectionAtAPole) {
    // The sphere's north edge runs u from 0 to pi at v = pi / 2, where |Su| = 0.
    topo_test::sphere_solid sph(1.5, 5);
    geom_record* h = sph.half[0];
    struct row {
        std::initializer_list<int32_t> off;
        int index;
        double value, par_tol;
    };
    const row rows[] = {
        // The collapsed u ends the search: constant with the collapsed tolerance.
        {{976, 1060}, 0, kPiI / 2, ISO_COLLAPSED_PAR_TOL},
        // It does not: v decides (|Sv| = 1.5).
        {{}, 1, kPiI / 2, 1e-6 / 1.5},
        {{1060}, 1, kPiI / 2, 1e-6 / 1.5},
        {{976}, 1, kPiI / 2, 1e-6 / 1.5},
    };
    for (const row& r : rows) {
        iso_fixes_scope fx(r.off);
        iso_out o;
        ASSERT_EQ(run_iso(sph.north, h, 1e-6, o), 1);
        EXPECT_EQ(o.index, r.index);
        EXPECT_NEAR(o.value, r.value, 1e-12);
        EXPECT_NEAR(o.par_tol, r.par_tol, 1e-9 * r.par_tol);
    }
}

TEST(EdgeConstPar, CollapsedConstantCountsUnderFix1060Only) {
    // A pole edge whose v drifts by 1e-4 (more than tol / |Sv|): only the collapsed u is constant.
    part_records recs;
    const double q = kPiI / 2;
    geometry_test::srf_handle sph =
        geometry_test::make_torus(geometry_test::identity_frame(), 0.0, 1.0, -q, q);
    edge_record* e = recs.keep(
        make_edge(5, sph.get(), nullptr, 1, 0, {{0, q}, {1, q}, {2, q - 1e-4}, {3, q}, {4, q}}));
    struct row {
        std::initializer_list<int32_t> off;
        int expect;
    };
    const row rows[] = {{{976, 1060}, 1}, {{976}, 1}, {{1060}, 0}, {{}, 1}};
    for (const row& r : rows) {
        iso_fixes_scope fx(r.off);
        iso_out o;
        EXPECT_EQ(run_iso(e, sph.get(), 1e-6, o), r.expect);
        EXPECT_EQ(o.index, 0); // the outs hold the collapsed coordinate
    }
}

TEST(EdgeConstPar, BadInputAnswersZero) {
    plane_edge f({{0, 0.3}, {1, 0.3}});
    plane_edge one({{0, 0.3}});
    iso_out o;
    EXPECT_EQ(run_iso(nullptr, f.P, 1e-3, o), 0);
    EXPECT_EQ(run_iso(f.e, nullptr, 1e-3, o), 0);
    EXPECT_EQ(run_iso(f.e, f.P, std::nan(""), o), 0);
    EXPECT_EQ(run_iso(one.e, one.P, 1e-3, o), 0);
    EXPECT_EQ(o.index, -7); // nothing written
    EXPECT_EQ(
        edge_with_const_par_on_srf(f.e, f.P, 1e-3, 0, 1.0, nullptr, nullptr, nullptr, nullptr), 1);
}

// ---- Ends on a collapsed iso-line ------------------------------------------------------------

TEST(EdgeEndSingular, SphereMeridianEndsAtThePoles) {
    // meridian0 runs u = 0 from v = -pi/2 to pi/2 on half[0]; at both poles |Su| = 0, so v is the
    // coordinate constant along the collapsed line, at the envlp bound.
    topo_test::sphere_solid sph(1.5, 5);
    const double q = kPiI / 2;
    for (int end : {0, 1}) {
        int index = -1;
        double value = 0;
        ASSERT_EQ(edge_is_iso_tight(sph.meridian0, sph.half[0], end, &index, &value), 1) << end;
        EXPECT_EQ(index, 1);
        EXPECT_EQ(value, end == 0 ? -q : q); // exactly the bound
        // The same end seen from the other half.
        ASSERT_EQ(edge_is_iso_tight(sph.meridian0, sph.half[1], end, &index, &value), 1);
        EXPECT_EQ(index, 1);
    }
    // A cylinder's seam ends on no collapsed line.
    topo_test::cylinder_solid cyl(2.0, 3.0, 5);
    EXPECT_EQ(edge_is_iso_tight(cyl.seam0, cyl.side[0], 1, nullptr, nullptr), 0);
    EXPECT_EQ(edge_is_iso_tight(cyl.top_arc[0], cyl.top, 0, nullptr, nullptr), 0);
}

TEST(EdgeEndSingular, ConeApexSnapsToTheEnvelopeBound) {
    // Cone of half angle 45 degrees about z, apex at v = 0, envlp v in [0, 2]: at v = w,
    // |Su|^2 = w^2 and |Sv|^2 = 2. With the limit 1e-6 the snap tolerance is 1e-6 / 2.
    geometry_test::srf_handle cone =
        geometry_test::make_cone(geometry_test::identity_frame(), kPiI / 4, 0.0, 2.0);
    struct row {
        double v_end, limit;
        int expect, index;
        double value;
    };
    const row rows[] = {
        {1e-7, 1e-6, 1, 1, 0.0},   // within 5e-7 of the apex bound: snapped
        {9e-7, 1e-6, 1, 1, 9e-7},  // collapsed (|Su|^2 = 8.1e-13), too far to snap
        {1e-7, 1e-18, 0, -1, 0.0}, // |Su|^2 = 1e-14 is not below 1e-18
        {0.5, 1e-6, 0, -1, 0.0},   // no collapse away from the apex
    };
    for (const row& r : rows) {
        part_records recs;
        edge_record* e =
            recs.keep(make_edge(5, cone.get(), nullptr, 1, 0, {{1.0, 2.0}, {1.0, r.v_end}}));
        int index = -1;
        double value = 0;
        EXPECT_EQ(edge_end_singular_dir(e, cone.get(), r.limit, 1, &index, &value), r.expect)
            << r.v_end << " " << r.limit;
        EXPECT_EQ(index, r.index);
        if (r.expect == 1)
            EXPECT_EQ(value, r.value);
    }
}

TEST(EdgeEndSingular, BadInputAnswersZero) {
    topo_test::sphere_solid sph(1.5, 5);
    topo_test::cylinder_solid cyl(2.0, 3.0, 5);
    EXPECT_EQ(edge_is_iso_tight(nullptr, sph.half[0], 1, nullptr, nullptr), 0);
    EXPECT_EQ(edge_is_iso_tight(sph.meridian0, nullptr, 1, nullptr, nullptr), 0);
    EXPECT_EQ(edge_is_iso_tight(sph.meridian0, sph.half[0], 2, nullptr, nullptr), 0);
    EXPECT_EQ(edge_is_iso_tight(sph.meridian0, cyl.top, 1, nullptr, nullptr), 0); // not a side
    EXPECT_EQ(edge_end_singular_dir(sph.meridian0, sph.half[0], std::nan(""), 1, nullptr, nullptr),
              0);
}

// ---- Agreement with the other side -----------------------------------------------------------

// The circle v = 0 of the cylinder R = 2 with the plane z = 0 turned about x by `tilt`.
struct tilted_circle : geom_test::plane_cylinder {
    explicit tilted_circle(double tilt) {
        double(*sys)[3] = P->srf_prim_ptr->plane.local_sys;
        const double y[3] = {0, std::cos(tilt), std::sin(tilt)};
        const double z[3] = {0, -std::sin(tilt), std::cos(tilt)};
        for (int i = 0; i < 3; ++i) {
            sys[i][1] = y[i];
            sys[i][2] = z[i];
        }
    }
};

TEST(EdgeIsoConsistent, CircleAgainstFlatAndTiltedPlanesByEdgeType) {
    struct row {
        double tilt;
        int32_t type;
        std::initializer_list<int32_t> off;
        int expect;
    };
    const row rows[] = {
        {0.0, NORMAL_EDGE, {}, 1}, // the circle's tangent lies in the plane
        {0.1, NORMAL_EDGE, {}, 0}, // turned plane: the tangent at u = 0 leaves it
        {0.1, SPLIT_EDGE, {}, 1},  // passes without evaluation
        {0.1, ONE_SIDED_EDGE, {}, 1},
        {0.1, NON_REFINABLE_EDGE, {}, 1},
        {0.1, REMAPPED_EDGE, {}, 1},
        {0.1, TANGENT_EDGE, {}, 1}, // fix 900 lets tangent edges pass
        {0.1, TANGENT_EDGE, {900}, 0},
    };
    for (const row& r : rows) {
        iso_fixes_scope fx(r.off);
        tilted_circle f(r.tilt);
        f.circle->type = r.type;
        EXPECT_EQ(edge_iso_consistent(f.circle, f.C, 0.0, 1), r.expect)
            << r.tilt << " type " << r.type;
    }
    // Across the circle the iso direction is the axis, along the plane's normal.
    tilted_circle flat(0.0);
    flat.circle->type = NORMAL_EDGE;
    EXPECT_EQ(edge_iso_consistent(flat.circle, flat.C, 0.0, 0), 0);
    EXPECT_EQ(edge_iso_consistent(flat.circle, flat.C, 0.0, 2), 0);
    EXPECT_EQ(edge_iso_consistent(nullptr, flat.C, 0.0, 1), 0);
    EXPECT_EQ(edge_iso_consistent(flat.circle, nullptr, 0.0, 1), 0);
}

TEST(EdgeIsoConsistent, OneSidedChordMustRunAlongTheIsoLine) {
    // A one-sided edge along v = 0.3 of a plane: the chord runs in u.
    plane_edge f({{0, 0.3}, {0.5, 0.3}, {1, 0.3}});
    struct row {
        int index;
        std::initializer_list<int32_t> off;
        int expect;
    };
    const row rows[] = {{1, {}, 1}, {0, {}, 0}, {0, {976}, 1}, {1, {976}, 1}};
    for (const row& r : rows) {
        iso_fixes_scope fx(r.off);
        EXPECT_EQ(edge_iso_consistent(f.e, f.P, 0.3, r.index), r.expect) << r.index;
    }
}

// ---- Surface pairs ----------------------------------------------------------------------------

struct pair_seen {
    const char* name = nullptr;
    const geom_record* a = nullptr;
    const geom_record* b = nullptr;
};
pair_seen g_pair_seen;

template <int K>
int record_pair_test(const geom_record* a, const geom_record* b) {
    static const char* const names[] = {PLANE_PAIR_TEST_NAME,   CYLINDER_PAIR_TEST_NAME,
                                        CONE_PAIR_TEST_NAME,    TORUS_PAIR_TEST_NAME,
                                        SRF_REV_PAIR_TEST_NAME, TAB_CYL_PAIR_TEST_NAME};
    g_pair_seen = {names[K], a, b};
    return 0;
}

TEST(SrfPairIsoPossible, DispatchesByTheFirstSurfaceType) {
    const char* const names[] = {PLANE_PAIR_TEST_NAME,   CYLINDER_PAIR_TEST_NAME,
                                 CONE_PAIR_TEST_NAME,    TORUS_PAIR_TEST_NAME,
                                 SRF_REV_PAIR_TEST_NAME, TAB_CYL_PAIR_TEST_NAME};
    const tal_func mine[] = {reinterpret_cast<tal_func>(&record_pair_test<0>),
                             reinterpret_cast<tal_func>(&record_pair_test<1>),
                             reinterpret_cast<tal_func>(&record_pair_test<2>),
                             reinterpret_cast<tal_func>(&record_pair_test<3>),
                             reinterpret_cast<tal_func>(&record_pair_test<4>),
                             reinterpret_cast<tal_func>(&record_pair_test<5>)};
    tal_func before[6];
    for (int i = 0; i < 6; ++i)
        before[i] = tal_call(names[i]);
    geometry_test::srf_handle other = geometry_test::new_surface(PLANE, 0, 0, 1, 1);
    // Unbound tests let every pair through (unless a binder of this process bound them).
    for (int i = 0; i < 6; ++i)
        if (before[i] == tal_call_get_default()) {
            geometry_test::srf_handle s = geometry_test::new_surface(PLANE, 0, 0, 1, 1);
            EXPECT_EQ(srf_pair_iso_possible(s.get(), other.get()), 1);
        }
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(tal_bind(names[i], mine[i]), 0);
    struct row {
        int32_t type;
        const char* name;
    };
    const row rows[] = {{PLANE, PLANE_PAIR_TEST_NAME},
                        {CYLINDER, CYLINDER_PAIR_TEST_NAME},
                        {CONE, CONE_PAIR_TEST_NAME},
                        {OFFSET_CONE, CONE_PAIR_TEST_NAME},
                        {TORUS, TORUS_PAIR_TEST_NAME},
                        {SRF_REV, SRF_REV_PAIR_TEST_NAME},
                        {TAB_CYL, TAB_CYL_PAIR_TEST_NAME},
                        {B_SPLSRF, nullptr},
                        {RULED_SRF, nullptr},
                        {FRGNSRF, nullptr}};
    for (const row& r : rows) {
        geometry_test::srf_handle s = geometry_test::new_surface(r.type, 0, 0, 1, 1);
        g_pair_seen = {};
        EXPECT_EQ(srf_pair_iso_possible(s.get(), other.get()), r.name != nullptr ? 0 : 1) << r.type;
        EXPECT_EQ(g_pair_seen.name, r.name) << r.type;
        if (r.name != nullptr) {
            EXPECT_EQ(g_pair_seen.a, s.get());
            EXPECT_EQ(g_pair_seen.b, other.get());
        }
        // Without a second surface nothing is asked.
        g_pair_seen = {};
        EXPECT_EQ(srf_pair_iso_possible(s.get(), nullptr), 1);
        EXPECT_EQ(g_pair_seen.name, nullptr);
    }
    EXPECT_EQ(srf_pair_iso_possible(nullptr, other.get()), 0);
    for (int i = 0; i < 6; ++i)
        tal_bind(names[i], before[i]);
}

} // namespace
