// The split record of ruled surfaces (its creation state, link and release) and the points where
// a surface's first derivatives are parallel: a Hermite grid corner, a ruled surface whose curve
// stops or runs along the ruling, a bilinear B-spline patch folded at one corner.
#include <topology/srf_sing_split.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/hermite.h"

using namespace geometry_test;

namespace {

TEST(SingSplitInfo, CreationStateLinkAndRelease) {
    sing_split_info* info = nullptr;
    ASSERT_EQ(alloc_sing_info(&info), K_OK);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, 0);
    EXPECT_EQ(info->swap, -1);
    EXPECT_EQ(info->variant, -1);
    EXPECT_EQ(info->requested, -1);
    EXPECT_EQ(info->link, nullptr);
    int anchor = 0;
    set_sing_info_link(info, &anchor);
    EXPECT_EQ(info->link, &anchor);
    free_sing_info(&info);
    EXPECT_EQ(info, nullptr);
    // Null holders and records are left alone.
    EXPECT_EQ(alloc_sing_info(nullptr), K_INVALID_INPUT);
    free_sing_info(&info);
    free_sing_info(nullptr);
    set_sing_info_link(nullptr, &anchor);
}

sec_entity* sp_line(double x0, double y0, double z0, double x1, double y1, double z1) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
    auto* l = reinterpret_cast<sec_line*>(e);
    l->flip = 1;
    const double a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    for (int i = 0; i < 3; ++i) {
        l->end1[i] = a[i];
        l->end2[i] = b[i];
    }
    return e;
}

sec_entity* sp_point(double x, double y, double z) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_POINT, &e), K_OK);
    auto* p = reinterpret_cast<sec_point*>(e);
    p->flip = 1;
    p->pnt[0] = x;
    p->pnt[1] = y;
    p->pnt[2] = z;
    return e;
}

srf_handle sp_ruled(sec_entity* c1, sec_entity* c2) {
    srf_handle g = new_surface(RULED_SRF, 0, 0, 1, 1);
    tilted_frame().to(g->srf_prim_ptr->ruled_srf.local_sys);
    g->srf_prim_ptr->ruled_srf.curve_1 = c1;
    g->srf_prim_ptr->ruled_srf.curve_2 = c2;
    return g;
}

TEST(SrfDegeneratePoint, RuledSurfaces) {
    ensure_sec_ent_types();
    struct row {
        srf_handle g;
        int hit;
        double u, v;
    };
    row rows[] = {
        // curve_2 is a point: its derivative vanishes at the first sample.
        {sp_ruled(sp_line(0, 0, 0, 2, 0, 0), sp_point(1, 0, 3)), 1, 0.0, 1.0},
        // At u = 0 the ruling (2, 0, 0) runs along curve_1.
        {sp_ruled(sp_line(0, 0, 0, 1, 0, 0), sp_line(2, 0, 0, 2, 1, 0)), 1, 0.0, 0.0},
        // The ruling (1 - u, 1 + u, 2 + 2u) runs along curve_2's (0, 1, 2) at u = 1 only.
        {sp_ruled(sp_line(-1, 0, 0, 0, 0, 0), sp_line(0, 1, 2, 0, 2, 4)), 1, 1.0, 1.0},
        // Two skew lines: never.
        {sp_ruled(sp_line(0, 0, 0, 2, 0, 0), sp_line(0, 1, 1, 0, 3, 1)), 0, 0.0, 0.0},
    };
    for (const row& r : rows) {
        double uv[2] = {-9, -9};
        EXPECT_EQ(srf_degenerate_point(r.g.get(), uv), r.hit);
        if (r.hit == 1) {
            EXPECT_DOUBLE_EQ(uv[0], r.u);
            EXPECT_DOUBLE_EQ(uv[1], r.v);
        }
        EXPECT_EQ(srf_degenerate_point(r.g.get(), nullptr), r.hit);
    }
}

TEST(SrfDegeneratePoint, SplineCornersAndOtherTypes) {
    ensure_sec_ent_types();
    // A bilinear patch whose corner (last u, first v) has Su = P10 - P00 = (1, 0, 0) and
    // Sv = P11 - P10 = (2, 0, 0).
    bspline_data d;
    d.degree[0] = d.degree[1] = 1;
    d.u_knots = {0, 0, 2, 2};
    d.v_knots = {1, 1, 4, 4};
    d.points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {3, 0, 0}};
    bspline_srf folded(d);
    double uv[2] = {-9, -9};
    ASSERT_EQ(srf_degenerate_point(folded.g, uv), 1);
    EXPECT_EQ(uv[0], 2.0);
    EXPECT_EQ(uv[1], 1.0);
    // The second code is not searched.
    bspline_srf huge(d, HUGE_B_SPLSRF);
    EXPECT_EQ(srf_degenerate_point(huge.g, uv), 0);
    bspline_srf plane(bilinear_plane());
    EXPECT_EQ(srf_degenerate_point(plane.g, uv), 0);

    // A Hermite grid whose corner (first u, last v) has parallel stored tangents.
    const std::vector<double> us = {0, 1}, vs = {0, 0.5, 1};
    geom_test::srf_ptr spl = geom_test::make_splsrf(us, vs, [](double u, double v) {
        geom_test::hermite_sample k = {{u, v, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
        if (u == 0.0 && v == 1.0) {
            k.su[0] = 0.0;
            k.su[1] = -3.0;
        }
        return k;
    });
    ASSERT_EQ(srf_degenerate_point(spl->g, uv), 1);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_EQ(uv[1], 1.0);

    srf_handle cone = make_cone(tilted_frame(), 0.4);
    EXPECT_EQ(srf_degenerate_point(cone.get(), uv), 0);
    EXPECT_EQ(srf_degenerate_point(nullptr, uv), 0);
}

} // namespace
