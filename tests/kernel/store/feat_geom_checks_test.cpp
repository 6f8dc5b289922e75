// Small geometric tests: coaxial cylinders, widened uv boxes, crossing 2D segments and intervals
// in neighbouring grid cells, against cases worked by hand.
#include <store/feat_geom_checks.h>

#include <store/geom_records.h>

#include <geometry/srf_prim.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A cylinder of `radius` about the axis through `origin` along `axis` (unit length).
struct cylinder {
    srf_prim prim{};
    geom_record srf{};
    cylinder(const double (&origin)[3], const double (&axis)[3], double radius) {
        srf.geom_type = CYLINDER;
        srf.srf_prim_ptr = &prim;
        // Any x axis across the axis will do; the test reads the z axis and the origin.
        const double x[3] = {axis[2] != 0.0 ? 1.0 : 0.0, 0.0, axis[2] != 0.0 ? 0.0 : 1.0};
        for (int i = 0; i < 3; ++i) {
            prim.cylinder.local_sys[i][0] = x[i];
            prim.cylinder.local_sys[i][2] = axis[i];
            prim.cylinder.local_sys[3][i] = origin[i];
        }
        prim.cylinder.radius = radius;
    }
};

} // namespace

TEST(CylSrfsCoaxial, AxisDistanceAndRadiusWithinTolerance) {
    const double z[3] = {0, 0, 1};
    const double down[3] = {0, 0, -1};
    const double tilted[3] = {0, std::sin(0.01), std::cos(0.01)};
    struct row {
        const char* what;
        double origin[3];
        const double* axis;
        double radius;
        int expected;
    } rows[] = {
        {"same axis further along", {0, 0, 7}, z, 5.0, 1},
        {"opposite sense", {0, 0, -2}, down, 5.0, 1},
        {"axis 0.09 away (0.0081 <= 0.01)", {0.09, 0, 3}, z, 5.0, 1},
        {"axis 0.11 away (0.0121 > 0.01)", {0.11, 0, 3}, z, 5.0, 0},
        {"radius off by the tolerance", {0, 0, 0}, z, 6.0, 1},
        {"radius off by more", {0, 0, 0}, z, 6.01, 0},
        {"tilted axis", {0, 0, 0}, tilted, 5.0, 0},
    };
    cylinder base({0, 0, 0}, {0, 0, 1}, 5.0);
    for (const row& r : rows) {
        const double axis[3] = {r.axis[0], r.axis[1], r.axis[2]};
        cylinder other({r.origin[0], r.origin[1], r.origin[2]}, {axis[0], axis[1], axis[2]},
                       r.radius);
        EXPECT_EQ(cyl_srfs_coaxial(&base.srf, &other.srf, 1.0), r.expected) << r.what;
        EXPECT_EQ(cyl_srfs_coaxial(&other.srf, &base.srf, 1.0), r.expected) << r.what;
    }
}

TEST(CylSrfsCoaxial, OtherSurfacesAreNot) {
    cylinder a({0, 0, 0}, {0, 0, 1}, 1.0);
    cylinder plane({0, 0, 0}, {0, 0, 1}, 1.0);
    plane.srf.geom_type = PLANE;
    EXPECT_EQ(cyl_srfs_coaxial(&a.srf, &plane.srf, 1.0), 0);
    EXPECT_EQ(cyl_srfs_coaxial(&a.srf, nullptr, 1.0), 0);
    a.srf.srf_prim_ptr = nullptr;
    EXPECT_EQ(cyl_srfs_coaxial(&a.srf, &a.srf, 1.0), 0);
}

TEST(UvBoxesOverlap, WidenedByAFractionOfTheirSize) {
    // Box a spans 0..10 in u: widened by 0.001 + 1e-9 on each side. Box b, about 1 long, is
    // widened by about 0.0001.
    struct row {
        double b_umin, b_umax;
        int expected;
    } rows[] = {
        {5, 15, 1},          {10.0, 11.0, 1}, // touching
        {10.00105, 11.0, 1},                  // b reaches down to 10.00095, a up to 10.001
        {10.0012, 11.0, 0},                   // 10.0011 against 10.001
        {10.002, 10.002, 0},                  // a point box: widened by 1e-9 only
        {-1.0, -0.00105, 1},                  // b reaches up to -0.00095, a down to -0.001
        {-1.0, -0.0012, 0},                   // -0.0011 against -0.001
    };
    const double a[2][2] = {{0, 0}, {10, 1}};
    for (const row& r : rows) {
        const double b[2][2] = {{r.b_umin, 0.5}, {r.b_umax, 0.6}};
        EXPECT_EQ(uv_boxes_overlap(a, b), r.expected) << r.b_umin << ".." << r.b_umax;
        EXPECT_EQ(uv_boxes_overlap(b, a), r.expected) << r.b_umin << ".." << r.b_umax;
    }
    const double far_v[2][2] = {{0, 2}, {10, 3}};
    EXPECT_EQ(uv_boxes_overlap(a, far_v), 0);
}

TEST(Segs2dCross, StrictCrossingOnly) {
    const double o[2] = {0, 0}, x2[2] = {2, 2};
    struct row {
        const char* what;
        double q1[2], q2[2];
        int expected;
    } rows[] = {
        {"X crossing", {0, 2}, {2, 0}, 1},
        {"touching at an end", {1, 1}, {2, 0}, 0},
        {"collinear overlap", {1, 1}, {3, 3}, 0},
        {"parallel", {0, 1}, {2, 3}, 0},
        {"line crosses, segment short", {0, 5}, {1, 4}, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(segs_2d_cross(o, x2, r.q1, r.q2), r.expected) << r.what;
}

TEST(IntervalsInNearCells, SameOrNeighbouringCells) {
    // Ten cells over [0, 1]: cell k is [0.1 k, 0.1 (k + 1)).
    struct row {
        double a0, a1, b0, b1;
        int expected;
    } rows[] = {
        {0.01, 0.02, 0.05, 0.06, 1}, // both in cell 0
        {0.01, 0.02, 0.15, 0.16, 1}, // cells 0 and 1
        {0.01, 0.02, 0.25, 0.26, 0}, // cells 0 and 2
        {0.01, 0.22, 0.35, 0.36, 1}, // cells 0..2 and 3
        {0.95, 0.99, 1.5, 2.0, 1},   // beyond the range: the last cell
        {-3.0, -1.0, 0.15, 0.16, 1}, // before the range: cell 0
    };
    for (const row& r : rows) {
        EXPECT_EQ(intervals_in_near_cells(r.a0, r.a1, r.b0, r.b1, 0.0, 1.0, 10), r.expected)
            << r.a0 << " " << r.b0;
        EXPECT_EQ(intervals_in_near_cells(r.b1, r.b0, r.a0, r.a1, 0.0, 1.0, 10), r.expected);
    }
    EXPECT_EQ(intervals_in_near_cells(0, 1, 0, 1, 0.0, 1.0, 0), 0);
    EXPECT_EQ(intervals_in_near_cells(0, 1, 0, 1, 1.0, 1.0, 4), 0);
}

TEST(SrfEdgesAdjacency, SameNeighboursOrApartOnTheSurface) {
    // A square contour e0 -> e1 -> e2 -> e3 -> e0 on surface s (side 0), with e1 also bounding
    // surface t on its side 1, where it is followed by e3.
    geom_record s{}, t{};
    edge_record e[4]{};
    for (int i = 0; i < 4; ++i) {
        e[i].crv_hdr_geom_ptr[0] = &s;
        e[i].next_crv_hdr_ptr[0] = &e[(i + 1) % 4];
    }
    e[1].crv_hdr_geom_ptr[1] = &t;
    e[1].next_crv_hdr_ptr[1] = &e[3];
    struct row {
        const geom_record* srf;
        int a, b, expected;
    } rows[] = {
        {&s, 2, 2, SRF_EDGES_SAME},       {&s, 0, 1, SRF_EDGES_NEIGHBOURS},
        {&s, 1, 0, SRF_EDGES_NEIGHBOURS}, {&s, 3, 0, SRF_EDGES_NEIGHBOURS},
        {&s, 0, 2, SRF_EDGES_APART},      {&s, 1, 3, SRF_EDGES_APART},
        {&t, 1, 3, SRF_EDGES_NEIGHBOURS}, {&t, 0, 1, SRF_EDGES_APART},
    };
    for (const row& r : rows)
        EXPECT_EQ(srf_edges_adjacency(r.srf, &e[r.a], &e[r.b]), r.expected) << r.a << " " << r.b;
    EXPECT_EQ(srf_edges_adjacency(nullptr, &e[0], &e[1]), SRF_EDGES_APART);
    EXPECT_EQ(srf_edges_adjacency(&s, &e[0], nullptr), SRF_EDGES_APART);
}
