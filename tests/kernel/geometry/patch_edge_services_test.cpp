// A Coons boundary reparametrised by the quadratic s = 2e - e^2 (or e^2): the new spline runs
// through the line's points at s(e), with end derivatives 2 and 1e-5 times the line's, and the
// patch's corner point of that curve is set again; the merge check of an edge's surfaces.
#include <geometry/patch_edge_services.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <sectools/spline.h>
#include <topology/onesided_edges.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/procedural.h"
#include "topo_test/solids.h"

namespace {

namespace pt = proc_test;

TEST(QuadReparamBoundary, QuadraticSpeedOnALineBoundary) {
    for (int flag : {1, 0}) {
        SCOPED_TRACE(flag);
        pt::srf_holder h(COONS);
        pt::corner_data p{};
        p[0][0] = {0, 0, 0};
        p[0][1] = {0, 2, 0};
        p[1][0] = {3, 0, 0};
        p[1][1] = {3, 2, 1};
        pt::make_bilinear_coons(h, p);
        prim_coons& c = h.prim()->coons;
        sec_entity* ents[4] = {c.p_ri_ent, c.p_le_ent, c.p_up_ent, c.p_dn_ent};
        c.point_matrix[0][1][0] = 99; // the corner (u 0, v 1) of the left curve's end
        ASSERT_EQ(quad_reparam_boundary(ents, 1, flag, &c, 0), K_OK);
        ASSERT_EQ(c.p_le_ent, ents[1]);
        const auto* s = reinterpret_cast<const sec_spline*>(c.p_le_ent);
        const int m = xar_count(&s->params);
        ASSERT_EQ(m, 4); // two steps of a line, doubled
        // The left boundary is the line from (0, 0, 0) to (0, 2, 0): point y = 2 s(e).
        for (int k = 0; k < m; ++k) {
            const double e = k / 3.0, sv = flag ? 2 * e - e * e : e * e;
            double q[3];
            ASSERT_EQ(eval_section_entity(c.p_le_ent, e, q, nullptr, nullptr), 0);
            EXPECT_NEAR(q[1], 2 * sv, 1e-14);
            EXPECT_NEAR(q[0], 0, 1e-14);
        }
        // End derivatives: 2 and 1e-5 times (0, 2, 0).
        double d0[3], d1[3];
        ASSERT_EQ(eval_section_entity(c.p_le_ent, 0.0, nullptr, d0, nullptr), 0);
        ASSERT_EQ(eval_section_entity(c.p_le_ent, 1.0, nullptr, d1, nullptr), 0);
        EXPECT_NEAR(d0[1], flag ? 4.0 : 2e-5, 1e-12);
        EXPECT_NEAR(d1[1], flag ? 2e-5 : 4.0, 1e-12);
        // Between the points the spline follows the quadratic closely.
        double q[3];
        ASSERT_EQ(eval_section_entity(c.p_le_ent, 0.5, q, nullptr, nullptr), 0);
        EXPECT_NEAR(q[1], 2 * (flag ? 0.75 : 0.25), 1e-4);
        EXPECT_EQ(c.point_matrix[0][1][0], 0.0);
        EXPECT_EQ(c.point_matrix[0][1][1], 2.0);
    }
    sec_entity* none[4] = {nullptr, nullptr, nullptr, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(quad_reparam_boundary(none, 0, 1, nullptr, 0), K_INVALID_INPUT);
    EXPECT_EQ(quad_reparam_boundary(none, 7, 1, nullptr, 0), K_INVALID_INPUT);
    testing::internal::GetCapturedStderr();
}

TEST(MergeEdgeSrfsCheck, MissingSurfacesAndTheMergeStillToCome) {
    topo_test::box_solid box(0, 0, 0, 1, 1, 1);
    edge_record* e = box.edges.front();
    EXPECT_EQ(merge_edge_srfs_check(nullptr, box.faces[0], e, nullptr), EDGE_MERGE_FAILED);
    EXPECT_EQ(edge_mark_byte(e), 1);
    geom_record* s1 = e->crv_hdr_geom_ptr[1];
    e->crv_hdr_geom_ptr[1] = nullptr;
    set_edge_mark_byte(e, 0);
    EXPECT_EQ(merge_edge_srfs_check(nullptr, box.faces[0], e, nullptr), EDGE_MERGE_FAILED);
    EXPECT_EQ(edge_mark_byte(e), 0); // not marked without both surfaces
    e->crv_hdr_geom_ptr[1] = s1;
    EXPECT_EQ(merge_edge_srfs_check(nullptr, nullptr, nullptr, nullptr), EDGE_MERGE_FAILED);
}

} // namespace
