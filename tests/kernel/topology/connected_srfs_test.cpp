// The small accessors: a box's sharp edges connect no face smoothly, so each face's list is the
// face alone; the sorted list drops repeats and hidden faces; the merge check's first failure is
// answered. An edge's side binormal on the box's top face lies in the face, across the edge; the
// forward period walk moves each point to within half a period of the one before.
#include <topology/connected_srfs.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cmath>

#include "topo_test/solids.h"

namespace {

using namespace topo_test;

geom_record* g_refused = nullptr;
int g_checks = 0;
int check_refusing_one(geom_record* srf, int a, int b, void*) {
    ++g_checks;
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    return srf == g_refused ? 55 : K_OK;
}

TEST(ConnectedSrfs, BoxFacesListsSortedAndChecked) {
    box_solid box(0, 0, 0, 1, 2, 3);
    geom_record* out[4];
    ASSERT_EQ(connected_srfs(box.face[1], 4, out), 1);
    EXPECT_EQ(out[0], box.face[1]);

    geom_record* const given[4] = {box.face[3], box.face[0], box.face[3], box.face[4]};
    box.face[4]->boundary_type = BOUNDARY_INVISIBLE;
    geom_record** list = nullptr;
    ASSERT_EQ(connected_srfs_lists(nullptr, given, 4, 0, &list), K_OK);
    ASSERT_EQ(xar_count(&list), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list[i], given[i]);
    xar_free(&list);
    ASSERT_EQ(connected_srfs_sorted(nullptr, given, 4, 0, &list), K_OK);
    ASSERT_EQ(xar_count(&list), 2);
    EXPECT_EQ(list[0], std::min(box.face[0], box.face[3]));
    EXPECT_EQ(list[1], std::max(box.face[0], box.face[3]));
    xar_free(&list);

    tal_bind(MERGE_SRF_WITH_SMOOTH_NBRS_NAME, reinterpret_cast<tal_func>(&check_refusing_one));
    g_refused = box.face[0];
    g_checks = 0;
    EXPECT_EQ(connected_srfs_lists(nullptr, given, 4, 1, &list), 55);
    EXPECT_EQ(g_checks, 2); // face 3 passes, face 0 refuses
    xar_free(&list);
    g_refused = nullptr;
    g_checks = 0;
    EXPECT_EQ(connected_srfs_lists(nullptr, given, 4, 1, &list), K_OK);
    EXPECT_EQ(g_checks, 3); // the hidden face is not checked
    xar_free(&list);
    tal_bind(MERGE_SRF_WITH_SMOOTH_NBRS_NAME, tal_call_get_default());
    EXPECT_EQ(connected_srfs_lists(nullptr, nullptr, 1, 0, &list), K_INVALID_INPUT);
    EXPECT_EQ(connected_srfs_lists(nullptr, given, -1, 0, &list), K_INVALID_INPUT);
}

TEST(EdgeSideEvalAt, BinormalLiesInTheFaceAcrossTheEdge) {
    box_solid box(0, 0, 0, 1, 2, 3, 3);
    geom_record* top = box.face[5];
    edge_record* e = top->frst_cntr_ptr->frst_cntr_crv_hdr_ptr;
    const int side = e->crv_hdr_geom_ptr[0] == top ? 0 : 1;
    double b[3];
    ASSERT_EQ(edge_side_eval_at(e, side, 0.5, b), K_OK);
    // The edge's direction from its first to its last point.
    double p0[3], p1[3], d[3];
    const int n = xar_count(&e->crv_pnt_arr);
    const double* a0 = &e->crv_pnt_arr[0][2 * side];
    const double* a1 = &e->crv_pnt_arr[n - 1][2 * side];
    p0[0] = a0[0];
    p0[1] = a0[1];
    p1[0] = a1[0];
    p1[1] = a1[1];
    p0[2] = p1[2] = 0;
    vsub3(p1, p0, d);
    EXPECT_NEAR(vector_length(b), 1.0, 1e-12);
    EXPECT_NEAR(b[2], 0.0, 1e-12);                      // in the plane z = 3
    EXPECT_NEAR(b[0] * d[0] + b[1] * d[1], 0.0, 1e-12); // across the edge (top uv = (x, y))
    EXPECT_EQ(edge_side_eval_at(nullptr, 0, 0.5, b), K_INVALID_INPUT);
}

TEST(EdgePntsModPeriodFwd, EachPointNextToThePreviousOne) {
    cylinder_solid cyl(2.0, 3.0, 4);
    edge_record* e = cyl.top_arc[0];
    const double P = 2 * kPi;
    // u on the cylinder side: 0, pi/3, 2pi/3, pi; put whole turns on the last two.
    e->crv_pnt_arr[2][0] += P;
    e->crv_pnt_arr[3][0] -= 2 * P;
    ASSERT_EQ(edge_pnts_mod_period_fwd(e, 0, 0.1, P, 0), K_OK);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(e->crv_pnt_arr[i][0], kPi * i / 3.0, 1e-12) << i;
}

} // namespace
