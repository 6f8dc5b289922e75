// The split record of ruled surfaces (its creation state, link and release) and the points where
// a surface's first derivatives are parallel: a Hermite grid corner, a ruled surface whose curve
// stops or runs along the ruling, a bilinear B-spline patch folded at one corner.
#include <topology/srf_sing_split.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/hermite.h"
#include "sectools_test/simple_entities.h"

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
        {sp_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                  sectools_test::point_entity(1, 0, 3)),
         1, 0.0, 1.0},
        // At u = 0 the ruling (2, 0, 0) runs along curve_1.
        {sp_ruled(sectools_test::line_entity(0, 0, 0, 1, 0, 0),
                  sectools_test::line_entity(2, 0, 0, 2, 1, 0)),
         1, 0.0, 0.0},
        // The ruling (1 - u, 1 + u, 2 + 2u) runs along curve_2's (0, 1, 2) at u = 1 only.
        {sp_ruled(sectools_test::line_entity(-1, 0, 0, 0, 0, 0),
                  sectools_test::line_entity(0, 1, 2, 0, 2, 4)),
         1, 1.0, 1.0},
        // Two skew lines: never.
        {sp_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                  sectools_test::line_entity(0, 1, 1, 0, 3, 1)),
         0, 0.0, 0.0},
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

namespace {

// What the fake rebuilds saw.
struct rebuild_call {
    int which = 0; // 1 or 2, 0 none
    bool with_param = false;
    double param = -1.0;
    int requested = -2;
};
rebuild_call g_rebuild;

int fake_rebuild_1(sing_split_info* info, const double* range, const geom_record*, srf_prim**) {
    g_rebuild = {1, range != nullptr, range != nullptr ? *range : -1.0, info->requested};
    return 0;
}

int fake_rebuild_2(const double* range, const geom_record*, srf_prim**, sing_split_info* info) {
    g_rebuild = {2, range != nullptr, range != nullptr ? *range : -1.0, info->requested};
    return 0;
}

struct bound_rebuilds {
    bound_rebuilds() {
        tal_bind(RULED_FROM_KIND_CURVES_NAME, reinterpret_cast<tal_func>(&fake_rebuild_1));
        tal_bind(RULED_FROM_KIND_CURVES_2_NAME, reinterpret_cast<tal_func>(&fake_rebuild_2));
    }
    ~bound_rebuilds() {
        tal_bind(RULED_FROM_KIND_CURVES_NAME, tal_call_get_default());
        tal_bind(RULED_FROM_KIND_CURVES_2_NAME, tal_call_get_default());
    }
};

TEST(SrfSingInfo, LineConfigurationChoosesTheRebuild) {
    ensure_sec_ent_types();
    bound_rebuilds bound;
    struct row {
        srf_handle g;
        int a;
        int status, which;
        bool with_param;
        int requested;
    };
    row rows[] = {
        // Rulings meeting at u = 0, the curves leaving it at an angle: the first rebuild at u = 0.
        {sp_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                  sectools_test::line_entity(0, 0, 0, 0, 2, 1)),
         -1, 0, 1, true, -1},
        {sp_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                  sectools_test::line_entity(0, 0, 0, 0, 2, 1)),
         3, 0, 1, true, 3},
        // ... leaving it in opposite directions: the second rebuild.
        {sp_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                  sectools_test::line_entity(0, 0, 0, -1, 0, 0)),
         -1, 0, 2, true, -1},
        // The same line twice: lines u = 0 and u = 1, and a straight curve: the first rebuild
        // without a param; with a requested kind the curves' directions decide at u = 0.
        {sp_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                  sectools_test::line_entity(0, 0, 0, 2, 0, 0)),
         -1, 0, 1, false, -1},
        {sp_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                  sectools_test::line_entity(0, 0, 0, 2, 0, 0)),
         5, 0, 1, true, 5},
        // A point curve gives a line of direction 0: not handled.
        {sp_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                  sectools_test::point_entity(1, 0, 3)),
         -1, K_DEGENERATE, 0, false, -2},
        // Skew lines: nothing to split.
        {sp_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                  sectools_test::line_entity(0, 1, 1, 0, 3, 1)),
         -1, 0, 0, false, -2},
    };
    int i = 0;
    for (row& r : rows) {
        SCOPED_TRACE(i++);
        g_rebuild = rebuild_call{};
        sing_split_info* info = nullptr;
        ASSERT_EQ(alloc_sing_info(&info), K_OK);
        info->kind = 7;
        info->swap = 1;
        srf_prim* result = reinterpret_cast<srf_prim*>(info); // cleared by the call
        EXPECT_EQ(srf_sing_info(r.g.get(), &result, info, r.a), r.status);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(info->kind, 0);
        EXPECT_EQ(info->swap, -1);
        EXPECT_EQ(g_rebuild.which, r.which);
        if (r.which != 0) {
            EXPECT_EQ(g_rebuild.with_param, r.with_param);
            if (r.with_param) {
                EXPECT_EQ(g_rebuild.param, 0.0);
            }
            EXPECT_EQ(g_rebuild.requested, r.requested);
        }
        free_sing_info(&info);
    }
}

TEST(SrfSingInfo, UnboundRebuildAndBadInput) {
    ensure_sec_ent_types();
    srf_handle fan = sp_ruled(sectools_test::line_entity(0, 0, 0, 2, 0, 0),
                              sectools_test::line_entity(0, 0, 0, 0, 2, 1));
    sing_split_info* info = nullptr;
    ASSERT_EQ(alloc_sing_info(&info), K_OK);
    srf_prim* result = nullptr;
    EXPECT_EQ(srf_sing_info(fan.get(), &result, info, -1), K_NOT_IMPLEMENTED);
    srf_handle cone = make_cone(tilted_frame(), 0.4);
    EXPECT_EQ(srf_sing_info(cone.get(), &result, info, -1), K_INVALID_INPUT);
    EXPECT_EQ(srf_sing_info(nullptr, &result, info, -1), K_INVALID_INPUT);
    EXPECT_EQ(srf_sing_info(fan.get(), nullptr, info, -1), K_INVALID_INPUT);
    EXPECT_EQ(srf_sing_info(fan.get(), &result, nullptr, -1), K_INVALID_INPUT);
    free_sing_info(&info);
}

} // namespace
