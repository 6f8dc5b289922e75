// Copies of edge records: the target keeps its identity, gets a point array of its own, and the
// links the caller must re-point are listed with the ids they point to.
#include <topology/edge_copy.h>

#include <kernel/status.h>
#include <qb/xar.h>
#include <store/geom_alloc.h>
#include <store/record_checks.h>

#include <gtest/gtest.h>

#include "geometry_test/edges.h"

namespace {

TEST(EdgeCopy, BytCopyKeepsTheDestinationsIdentityAndSharesTheRest) {
    geom_test::two_planes f;
    edge_record* target = alloc_edge();
    target->crv_id = 77;
    target->feat_id = 5;
    ASSERT_EQ(byt_cpy_crv(target, f.e0), K_OK);
    EXPECT_EQ(target->crv_id, 77);
    EXPECT_EQ(target->feat_id, 5);
    EXPECT_EQ(target->crv_pnt_arr, f.e0->crv_pnt_arr); // shared, not duplicated
    EXPECT_EQ(target->crv_hdr_geom_ptr[1], f.B);
    EXPECT_EQ(target->crv_pnt_dir[1], -1);
    EXPECT_EQ(target->ref_geom[0], nullptr);
    EXPECT_EQ(byt_cpy_crv(nullptr, f.e0), K_INVALID_INPUT);
    target->crv_pnt_arr = nullptr; // the array is e0's
    free_edge_record(target);
}

TEST(EdgeCopy, ReplaceGivesTheTargetItsOwnPointsAndListsTheLinks) {
    geom_test::two_planes f;
    edge_record* target = alloc_edge();
    target->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(3, sizeof(double[4]), 4));
    edge_link_fixup* links = nullptr;
    edge_link_fixup* srfs = nullptr;
    ASSERT_EQ(copy_edge_replace(f.e0, target, 1, &links, &srfs), K_OK);
    EXPECT_EQ(target->crv_id, -1);
    ASSERT_NE(target->crv_pnt_arr, f.e0->crv_pnt_arr);
    ASSERT_EQ(xar_count(&target->crv_pnt_arr), 5);
    EXPECT_EQ(target->crv_pnt_arr[4][0], 1.0);
    EXPECT_EQ(target->crv_pnt_arr[4][2], 2.0);
    // e0 runs on A to a1 and on B to b1: both neighbours, both surfaces.
    ASSERT_EQ(xar_count(&links), 2);
    EXPECT_EQ(links[0].id, 11);
    EXPECT_EQ(links[0].slot, &target->next_crv_hdr_ptr[0]);
    EXPECT_EQ(links[1].id, 21);
    EXPECT_EQ(links[1].slot, &target->next_crv_hdr_ptr[1]);
    ASSERT_EQ(xar_count(&srfs), 2);
    EXPECT_EQ(srfs[0].id, 1);
    EXPECT_EQ(srfs[0].slot, &target->crv_hdr_geom_ptr[0]);
    EXPECT_EQ(srfs[1].id, 2);
    EXPECT_EQ(srfs[1].spare, 0);
    // A one-sided edge adds one of each; without arrays nothing is listed.
    edge_record* other = alloc_edge();
    ASSERT_EQ(copy_edge_replace(f.a1, other, 1, &links, &srfs), K_OK);
    EXPECT_EQ(xar_count(&links), 3);
    EXPECT_EQ(xar_count(&srfs), 3);
    EXPECT_EQ(copy_edge_replace(f.a2, other, 1, nullptr, nullptr), K_OK);
    EXPECT_EQ(other->crv_pnt_arr[0][0], 1.0);
    EXPECT_EQ(copy_edge_replace(nullptr, other, 1, nullptr, nullptr), K_INVALID_INPUT);
    xar_free(&links);
    xar_free(&srfs);
    free_edge_record(other);
    free_edge_record(target);
}

} // namespace
