// Triangle, segment and box primitives and the tangent contact tests, against values worked out
// by hand on axis-aligned and tilted triangles.
#include <intersect/tri_contact.h>

#include <math.h>

#include <qb/xar.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include "geometry_test/analytic.h"
#include "store_test/id_context.h"

namespace {

using geometry_test::frame;
using geometry_test::tilted_frame;

TEST(TriFrame, EdgesNormalAndDegeneracy) {
    const double a[3] = {1, 1, 1}, b[3] = {3, 1, 1}, c[3] = {1, 4, 1};
    double e1[3], e2[3], n[3], n_sq = -1;
    EXPECT_EQ(tri_frame(a, b, c, e1, e2, n, &n_sq), 0);
    EXPECT_DOUBLE_EQ(e1[0], 2);
    EXPECT_DOUBLE_EQ(e2[1], 3);
    EXPECT_DOUBLE_EQ(n[0], 0);
    EXPECT_DOUBLE_EQ(n[1], 0);
    EXPECT_DOUBLE_EQ(n[2], 6);
    EXPECT_DOUBLE_EQ(n_sq, 36);
    // The corner order is the caller's: swapping b and c turns the normal over.
    EXPECT_EQ(tri_frame(a, c, b, e1, e2, n, &n_sq), 0);
    EXPECT_DOUBLE_EQ(n[2], -6);

    struct {
        double b[3], c[3];
        int expect;
    } rows[] = {
        {{2, 2, 2}, {3, 3, 3}, TRI_FRAME_DEGENERATE},       // collinear
        {{1e-5, 0, 0}, {0, 1e-5, 0}, TRI_FRAME_DEGENERATE}, // |n|^2 = 1e-20
        {{1e-4, 0, 0}, {0, 1e-4, 0}, 0},                    // |n|^2 = 1e-16
    };
    const double o[3] = {0, 0, 0};
    for (const auto& r : rows)
        EXPECT_EQ(tri_frame(o, r.b, r.c, e1, e2, n, &n_sq), r.expect) << r.b[0];
}

TEST(BaryInside, StrictAndSlackBounds) {
    struct {
        double a, b;
        int slack, expect;
    } rows[] = {
        {0.25, 0.25, 0, 1},        {0.0, 1.0, 0, 1},    // b = 1 with a = 0 is in
        {1.0, 0.0, 0, 0},          {0.5, 0.0, 0, 0},    // a = 1 and b = 0 are out
        {0.5, 0.5, 0, 1},          {0.6, 0.5, 0, 0},    // the far edge a + b = 1 is in
        {-1e-12, 0.5, 0, 0},       {-5e-10, 0.5, 1, 1}, // slack forgives a tiny negative
        {-2e-9, 0.5, 1, 0},        {1.0, 0.0, 1, 1},    // and the corner a = 1
        {0.5, 0.5000000011, 1, 0}, {0.5, 0.5000000009, 1, 1}, {0.3, 1.0000000011, 1, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(bary_inside(r.a, r.b, r.slack), r.expect) << r.a << " " << r.b << " " << r.slack;
}

TEST(SegPntInTri, BarycentricOfThePointOnTheSegment) {
    // Unit frame at the origin: a and b are the point's x and y.
    const double o[3] = {0, 0, 0}, e1[3] = {1, 0, 0}, e2[3] = {0, 1, 0}, n[3] = {0, 0, 1};
    struct {
        double p[3], q[3], s;
        int k, expect;
        double a, b;
    } rows[] = {
        {{0, 0, -1}, {0.5, 0.5, 1}, 0.5, 0, 1, 0.25, 0.25},
        {{0, 0, -1}, {1.0, 0.5, 1}, 1.0, 0, 0, 1.0, 0.5}, // a + b = 1.5
        {{0.5, 0.5, 3}, {9, 9, 9}, 0.0, 0, 1, 0.5, 0.5},  // on the far edge
        {{0.5 + 4e-14, 0.5, 3}, {9, 9, 9}, 0.0, 0, 0, 0.5 + 4e-14, 0.5},
        {{0.5 + 4e-14, 0.5, 3}, {9, 9, 9}, 0.0, 1, 1, 0.5 + 4e-14, 0.5}, // k widens it
        {{0.3, 0.0, 0}, {9, 9, 9}, 0.0, 5, 0, 0.3, 0.0},                 // b = 0 stays out
    };
    for (const auto& r : rows) {
        double ab[2];
        EXPECT_EQ(seg_pnt_in_tri(r.p, r.q, r.s, r.k, o, e1, e2, n, 1.0, ab), r.expect) << r.p[0];
        EXPECT_NEAR(ab[0], r.a, 1e-15);
        EXPECT_NEAR(ab[1], r.b, 1e-15);
    }

    // A tilted triangle with edges 2 X and 3 Y at A: the point A + 0.5 X + 1.5 Y + 7 Z has the
    // pair (0.25, 0.5) whatever its height above the plane.
    const frame f = tilted_frame();
    double a[3] = {1, 2, 3}, b[3], c[3], te1[3], te2[3], tn[3], n_sq;
    f.vector(2, 0, 0, b);
    f.vector(0, 3, 0, c);
    for (int i = 0; i < 3; ++i) {
        b[i] += a[i];
        c[i] += a[i];
    }
    ASSERT_EQ(tri_frame(a, b, c, te1, te2, tn, &n_sq), 0);
    EXPECT_NEAR(n_sq, 36, 1e-12);
    double p[3], q[3], ab[2];
    f.vector(0.5, 1.5, 7, p);
    f.vector(0.5, 1.5, -7, q);
    for (int i = 0; i < 3; ++i) {
        p[i] += a[i];
        q[i] += a[i];
    }
    EXPECT_EQ(seg_pnt_in_tri(p, q, 0.25, 0, a, te1, te2, tn, n_sq, ab), 1);
    EXPECT_NEAR(ab[0], 0.25, 1e-13);
    EXPECT_NEAR(ab[1], 0.5, 1e-13);
}

TEST(SegXParallelogram, CrossingParameterAndCoordinates) {
    const double corner[3] = {0, 0, 0}, end1[3] = {2, 0, 0}, end2[3] = {0, 4, 0};
    struct {
        double p[3], q[3];
        int expect;
        double a, b, t;
    } rows[] = {
        {{1, 2, -1}, {1, 2, 3}, 1, 0.5, 0.5, 0.25}, {{1, 2, 3}, {1, 2, -1}, 1, 0.5, 0.5, 0.75},
        {{1, 2, 0}, {1, 2, 1}, 1, 0.5, 0.5, 0.0},   // p on the plane, q above: crosses at p
        {{1, 2, 1}, {1, 2, 0}, 1, 0.5, 0.5, 1.0},   // p above, q on the plane
        {{1, 1, 0}, {1, 2, 0}, 0, 0, 0, 0},         // lying in the plane: never
        {{1, 1, 1}, {1, 2, 2}, 0, 0, 0, 0},         // both above
        {{2, 1, -1}, {2, 1, 1}, 0, 0, 0, 0},        // a = 1 is out
        {{0, 1, -1}, {0, 1, 1}, 1, 0.0, 0.25, 0.5}, // a = 0 is in
        {{1, 0, -1}, {1, 0, 1}, 0, 0, 0, 0},        // b = 0 is out
        {{1, 4, -1}, {1, 4, 1}, 1, 0.5, 1.0, 0.5},  // b = 1 is in
        {{3, 3, -1}, {3, 3, 1}, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        double a = -9, b = -9, t = -9;
        ASSERT_EQ(seg_x_parallelogram(corner, end1, end2, r.p, r.q, &a, &b, &t), r.expect)
            << r.p[0] << " " << r.p[1] << " " << r.p[2];
        if (r.expect) {
            EXPECT_DOUBLE_EQ(a, r.a);
            EXPECT_DOUBLE_EQ(b, r.b);
            EXPECT_DOUBLE_EQ(t, r.t);
        }
    }
    // Parallel edges span nothing.
    const double along[3] = {4, 0, 0};
    const double p[3] = {1, 0, -1}, q[3] = {1, 0, 1};
    EXPECT_EQ(seg_x_parallelogram(corner, end1, along, p, q, nullptr, nullptr, nullptr), 0);
}

TEST(SegSlabCrossing, MeanOfTwoSideCrossingsElseInsideTest) {
    const double n[3] = {0, 0, 1}, e1[3] = {1, 0, 0}, e2[3] = {0, 1, 0};
    struct {
        double p[3], q[3];
        double expect;
    } rows[] = {
        // Through the sides x = 0 (t = 1/3) and x + y = 1 (t = 7/12).
        {{-1, 0.25, 0}, {2, 0.25, 0}, 11.0 / 24},
        // Through y = 0 (t = 0.25) and x + y = 1 (y = 0.25 at x = 0.75: t = 0.5).
        {{0.75, -0.25, 5}, {0.75, 0.75, -5}, 0.375},
        // One crossing from inside: 0; one crossing from outside: 1.
        {{0.25, 0.25, 0}, {2, 0.25, 0}, 0.0},
        {{2, 0.25, 0}, {0.25, 0.25, 0}, 1.0},
        // No crossing: inside, outside.
        {{0.2, 0.2, -3}, {0.3, 0.3, 3}, 0.0},
        {{3, 3, 0}, {4, 4, 0}, 1.0},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(seg_slab_crossing(n, e1, e2, r.p, r.q, 1.0), r.expect)
            << r.p[0] << " " << r.p[1];
}

TEST(SegXThickTriSides, CrossingsOfTheThickenedSides) {
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 2, 0};
    struct {
        double p[3], q[3];
        int found, code;
        double value;
    } rows[] = {
        // Across at height 0.05: side b-c at t = 0.625, side c-a at t = 0.25.
        {{-1, 0.5, 0.05}, {3, 0.5, 0.05}, 1, 4, 0.4375},
        // Above the thickened triangle.
        {{-1, 0.5, 0.2}, {3, 0.5, 0.2}, 0, 0, 0},
        // One crossing from inside the triangle, and from outside.
        {{0.5, 0.5, 0.05}, {3, 0.5, 0.05}, 1, 3, 0.0},
        {{3, 0.5, 0.05}, {0.5, 0.5, 0.05}, 1, 3, 1.0},
        // Straight through the face crosses no side.
        {{0.5, 0.5, -1}, {0.5, 0.5, 1}, 0, 0, 0},
        // Below the plane, within the thickness: the sides reach down too.
        {{-1, 0.5, -0.05}, {3, 0.5, -0.05}, 1, 4, 0.4375},
    };
    for (const auto& r : rows) {
        int code = -1;
        double value = -1;
        EXPECT_EQ(seg_x_thick_tri_sides(a, b, c, r.p, r.q, nullptr, 0.1, 0, &code, &value, nullptr),
                  r.found)
            << r.p[0] << " " << r.p[2];
        EXPECT_EQ(code, r.code);
        if (r.found) {
            EXPECT_DOUBLE_EQ(value, r.value);
        }
    }

    // Offsets given per corner: (0, 0, 0.5) times 0.1 is a half-thickness of 0.05.
    const double offs[3][3] = {{0, 0, 0.5}, {0, 0, 0.5}, {0, 0, 0.5}};
    int code;
    double value;
    const double p_in[3] = {-1, 0.5, 0.04}, q_in[3] = {3, 0.5, 0.04};
    const double p_out[3] = {-1, 0.5, 0.07}, q_out[3] = {3, 0.5, 0.07};
    EXPECT_EQ(seg_x_thick_tri_sides(a, b, c, p_in, q_in, offs, 0.1, 0, &code, &value, nullptr), 1);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(seg_x_thick_tri_sides(a, b, c, p_out, q_out, offs, 0.1, 0, &code, &value, nullptr),
              0);
    EXPECT_EQ(code, 0);

    // A degenerate triangle has no unit normal to thicken along.
    const double d[3] = {4, 0, 0};
    EXPECT_EQ(seg_x_thick_tri_sides(a, b, d, p_in, q_in, nullptr, 0.1, 0, &code, &value, nullptr),
              0);
}

TEST(SegXThickTriSides, BarycentricOfTheFirstCrossing) {
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 2, 0};
    const double p[3] = {-1, 0.5, 0.05}, q[3] = {3, 0.5, 0.05};
    int code = 0;
    double value = -1, ab[2] = {-1, -1};
    // The first crossing is side b-c at t = 0.625: measured from p it is (1.5, 0.5).
    EXPECT_EQ(seg_x_thick_tri_sides(a, b, c, p, q, nullptr, 0.1, 1, &code, &value, ab), 1);
    EXPECT_EQ(code, 3);
    EXPECT_DOUBLE_EQ(value, 0.625);
    EXPECT_DOUBLE_EQ(ab[0], 0.75);
    EXPECT_DOUBLE_EQ(ab[1], 0.25);
    // Without fix 4533 the point is measured from q: t p + (1 - t) q = (0.5, 0.5).
    store_test::fixes_off_scope off({FIX_THICK_TRI_CROSSING_FROM_P});
    EXPECT_EQ(seg_x_thick_tri_sides(a, b, c, p, q, nullptr, 0.1, 1, &code, &value, ab), 1);
    EXPECT_DOUBLE_EQ(value, 0.625);
    EXPECT_DOUBLE_EQ(ab[0], 0.25);
    EXPECT_DOUBLE_EQ(ab[1], 0.25);
}

TEST(SegBoxOverlap, AxisIntervalsAgainstTheWidenedBox) {
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    struct {
        double p[3], q[3], x;
        int expect;
    } rows[] = {
        {{2, 0.5, 0.5}, {3, 0.5, 0.5}, 0.5, 0},
        {{2, 0.5, 0.5}, {3, 0.5, 0.5}, 1.0, 1}, // the gap is exactly the tolerance
        {{-1, 0.5, 0.5}, {2, 0.5, 0.5}, 0.0, 1},
        {{0.5, 0.5, -3}, {0.5, 0.5, -2}, 1.5, 0},
        // Only the intervals are compared: a diagonal that misses the box still overlaps.
        {{2.5, 0, 0.5}, {0, 2.5, 0.5}, 0.0, 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(seg_box_overlap(r.p, r.q, lo, hi, r.x), r.expect) << r.p[0] << " " << r.x;
}

TEST(BoxesOverlapTol, GapUpToTheTolerance) {
    const double lo1[3] = {0, 0, 0}, hi1[3] = {1, 1, 1};
    struct {
        double lo[3], hi[3], tol;
        int expect;
    } rows[] = {
        {{1.5, 0, 0}, {2, 1, 1}, 0.4, 0},
        {{1.5, 0, 0}, {2, 1, 1}, 0.5, 1},
        {{-2, 0, 0}, {-0.5, 1, 1}, 0.5, 1},
        {{0.2, 0.2, 1.2}, {0.4, 0.4, 2}, 0.1, 0}, // apart on z only
        {{0.2, 0.2, 0.2}, {0.4, 0.4, 0.4}, 0.0, 1},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(boxes_overlap_tol(lo1, hi1, r.lo, r.hi, r.tol), r.expect) << r.lo[0];
        EXPECT_EQ(boxes_overlap_tol(r.lo, r.hi, lo1, hi1, r.tol), r.expect) << r.lo[0];
    }
}

TEST(TwoPlaneParams, RatiosOfPlaneDistances) {
    const double n1[3] = {1, 0, 0}, n2[3] = {0, 1, 0}, v1[3] = {0, 2, 0};
    const double p[3] = {0, 1, 0};
    struct {
        double q[3], n3[3];
        int expect;
        double s, t;
    } rows[] = {
        {{0.5, 0.25, 0}, {1, 0, 0}, 0, 0.5, 0.375},
        {{0.5, 0.25, 0}, {2, 5, 0}, 0, 0.25, 0.375}, // only n3 . n1 counts
        {{2, 0.25, 0}, {1, 0, 0}, 1, 2, 0.375},
        {{0.5, 3, 0}, {1, 0, 0}, 1, 0.5, -1},
        {{0.5, 0.25, 0}, {0, 1, 0}, 2, 0, 0},     // n3 normal to n1
        {{0.5, 0.25, 0}, {5e-10, 1, 0}, 2, 0, 0}, // within 1e-9 of 0
    };
    for (const auto& r : rows) {
        double s = -7, t = -7;
        EXPECT_EQ(two_plane_params(v1, n1, n2, r.q, p, r.n3, &s, &t), r.expect) << r.q[0];
        EXPECT_DOUBLE_EQ(s, r.s);
        EXPECT_DOUBLE_EQ(t, r.t);
    }
}

TEST(BoxOfTwoPnts, ComponentwiseWithTiesToTheFirst) {
    const double p1[3] = {1, -2, 0.0}, p2[3] = {0, 5, -0.0};
    double lo[3], hi[3];
    box_of_two_pnts(p1, p2, lo, hi);
    EXPECT_EQ(lo[0], 0);
    EXPECT_EQ(hi[0], 1);
    EXPECT_EQ(lo[1], -2);
    EXPECT_EQ(hi[1], 5);
    // 0.0 and -0.0 tie: the first point's +0.0 is the minimum.
    EXPECT_FALSE(signbit(lo[2]));
    EXPECT_TRUE(signbit(hi[2]));
}

TEST(MeshCellPoint, PointsOfCellsAppended) {
    const double list[4] = {0, 0.1, 0.4, 1.0};
    const mesh_cell_axis uniform[3] = {{nullptr, 0, 0.5}, {nullptr, 0, 0.5}, {nullptr, 0, 0.5}};
    const mesh_cell_axis mixed[3] = {{list, 0, 0}, {nullptr, 1, 0.25}, {nullptr, -1, 2}};
    struct {
        const mesh_cell_axis* axes;
        int32_t idx[3];
        int mirror, permute;
        double x, y, z;
    } rows[] = {
        // Cell [0.5, 1] x [1, 1.5] x [1.5, 2] with (a, b, c) = (0.1, 0.3, 0.4).
        {uniform, {1, 2, 3}, 0, 0, 0.7, 1.15, 1.7},
        {uniform, {1, 2, 3}, 1, 0, 0.8, 1.45, 1.7},
        {uniform, {1, 2, 3}, 0, 1, 1.7, 0.7, 1.15},
        // Cell [0.4, 1.0] from the list, [1.5, 1.75], [-1, 1].
        {mixed, {2, 2, 0}, 0, 0, 0.64, 1.575, -0.2},
    };
    double* out1 = nullptr;
    double* out2 = nullptr;
    int k = 0;
    for (const auto& r : rows) {
        ASSERT_EQ(
            mesh_cell_point(r.axes, r.idx, 0.1, 0.3, 0.4, r.mirror, r.permute, &out1, &out2, 0), 0);
        ASSERT_EQ(xar_count(&out1), 3 * (k + 1));
        EXPECT_NEAR(out1[3 * k], r.x, 1e-14);
        EXPECT_NEAR(out1[3 * k + 1], r.y, 1e-14);
        EXPECT_NEAR(out1[3 * k + 2], r.z, 1e-14);
        ++k;
    }
    EXPECT_EQ(out2, nullptr);
    // The selector: positive takes the second array, negative neither.
    const int32_t idx[3] = {0, 0, 0};
    EXPECT_EQ(mesh_cell_point(uniform, idx, 0, 0, 0, 0, 0, &out1, &out2, 1), 0);
    EXPECT_EQ(xar_count(&out2), 3);
    EXPECT_EQ(mesh_cell_point(uniform, idx, 0, 0, 0, 0, 0, &out1, &out2, -1), 0);
    EXPECT_EQ(xar_count(&out1), 12);
    EXPECT_EQ(xar_count(&out2), 3);
    EXPECT_EQ(mesh_cell_point(uniform, idx, 0, 0, 0, 0, 0, nullptr, &out2, 0), 26);
    xar_free(&out1);
    xar_free(&out2);
}

// Derivatives (Su, Sv) with Sv = (x, 1, 0): the squared sine is 1 / (1 + x^2).
struct derivs {
    double d[2][3];
    explicit derivs(double x) : d{{1, 0, 0}, {x, 1, 0}} {}
};

TEST(BetterParamSrf, SmallerSineIsTheWorseParametrisation) {
    const double p[3] = {0, 0, 0}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    const derivs square(0), skew(1); // squared sines 1 and 0.5
    EXPECT_EQ(better_param_srf(p, p, square.d, skew.d, up, up), 0);
    EXPECT_EQ(better_param_srf(p, p, skew.d, square.d, up, down), 1);
    EXPECT_EQ(better_param_srf(p, p, skew.d, skew.d, up, up), 0); // a tie keeps the first

    // Normals 1.6 degrees apart (cosine 0.99961) are not a touching contact.
    const double tilted[3] = {0, sin(0.0279), cos(0.0279)};
    EXPECT_EQ(better_param_srf(p, p, square.d, skew.d, up, tilted), -1);
    // Points apart by more than 10 tolerances; at 9 tolerances they still touch.
    const double e = get_new_part_eps();
    const double far[3] = {11 * e, 0, 0}, near[3] = {0, 9 * e, 0};
    EXPECT_EQ(better_param_srf(p, far, skew.d, square.d, up, up), -1);
    EXPECT_EQ(better_param_srf(p, near, skew.d, square.d, up, up), 1);
    // A collapsed parametrisation.
    const double flat[2][3] = {{1, 0, 0}, {2, 1e-5, 0}};
    EXPECT_EQ(better_param_srf(p, p, flat, square.d, up, up), -1);
}

TEST(BetterParamSrf, MarginOfFix1488) {
    const double p[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    // The second surface better by about 5e-10 only.
    const derivs almost(sqrt(5e-10)), square(0);
    EXPECT_EQ(better_param_srf(p, p, almost.d, square.d, up, up), 0);
    store_test::fixes_off_scope off({FIX_BETTER_PARAM_MARGIN});
    EXPECT_EQ(better_param_srf(p, p, almost.d, square.d, up, up), 1);
}

TEST(ContactQuadClass, SeparationClasses) {
    const double size = get_part_size();
    const double e = get_new_part_eps();
    ASSERT_LT(e, size);
    const double none[2] = {0, 0};
    const double flat[2][2] = {{0, 0}, {0, 0}};
    // Under fix 1493 the linear and constant terms drop out: only |q| S^2 against 10 e counts.
    const double tiny[2][2] = {{2 * e / (size * size), 0}, {0, 0}}; // q = e / S^2 along u
    const double big[2][2] = {{40 * e / (size * size), 0}, {0, 0}}; // q = 20 e / S^2
    const double lin[2] = {1, 0};
    EXPECT_EQ(contact_quad_class(tiny, lin, 1, 0, 5), 2);
    EXPECT_EQ(contact_quad_class(big, lin, 1, 0, 5), 1);
    EXPECT_EQ(contact_quad_class(flat, none, 0.6, 0.8, 0), 2);
    // The mixed term: M12 = 10 e / S^2 along (1, 1) / sqrt 2 gives q = 5 e / S^2.
    const double mixed[2][2] = {{0, 10 * e / (size * size)}, {10 * e / (size * size), 0}};
    EXPECT_EQ(contact_quad_class(mixed, none, sqrt(0.5), sqrt(0.5), 0), 2);
    EXPECT_EQ(contact_quad_class(mixed, none, 1.2, 1.2, 0), 1); // q = 14.4 e / S^2
}

TEST(ContactQuadClass, LinearTermsWithoutFix1493) {
    store_test::fixes_off_scope off({FIX_CONTACT_QUAD_NO_LINEAR});
    const double size = get_part_size();
    const double e = get_new_part_eps();
    ASSERT_LT(e, 1.0);
    ASSERT_LT(e, size);
    const double unit[2][2] = {{2, 0}, {0, 2}}; // q = 1 along a unit direction
    const double lin[2] = {1, 0};
    struct {
        double m, l, c;
        int expect;
    } rows[] = {
        // A linear term that dominates: 2 e |q| <= l; the constant decides 0 or -1.
        {1, 1, 0.05 * e, 0},
        {1, 1, 0.2 * e, -1},
        // A linear term below 10 e / S falls back on the quadratic alone.
        {1, 5 * e / size, 0, 1},
        {1, -1, 0, 1},
        {0, -1, 0, 2},
        // l = 20 e / S with q = 100 / S: neither test holds for c = 0, so 1; a constant of 1
        // makes |c q - l^2 / 4| large: -1.
        {100 / size, 20 * e / size, 0, 1},
        {100 / size, 20 * e / size, 1, -1},
    };
    for (const auto& r : rows) {
        const double m[2][2] = {{unit[0][0] * r.m, 0}, {0, unit[1][1] * r.m}};
        const double l[2] = {lin[0] * r.l, 0};
        EXPECT_EQ(contact_quad_class(m, l, 1, 0, r.c), r.expect) << r.m << " " << r.l << " " << r.c;
    }
}

} // namespace
