// The host's unpacking of a reparametrised split surface, bound before the first call (the
// kernel looks it up once): its answer replaces the surface's own type and primitive.
#include <geometry/srf_conversions.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include "geometry_test/analytic.h"

namespace {

srf_prim* g_host_prim = nullptr;

// Unpacks surfaces with id 99 into a cylinder primitive; declines others.
int host_unpack(const geom_record* srf, int32_t, int32_t, int32_t* type, srf_prim** prim) {
    if (srf->geom_id != 99)
        return 0;
    *type = CYLINDER;
    *prim = g_host_prim;
    return 1;
}

TEST(UnpackReparmSplitSrfPrimHost, HostAnswersForItsSurfaces) {
    ASSERT_NE(tal_bind(UNPACK_REPARM_SPLIT_SRF_NAME, reinterpret_cast<tal_func>(&host_unpack)), 0);
    geometry_test::srf_handle cyl =
        geometry_test::make_cylinder(geometry_test::identity_frame(), 1.0);
    g_host_prim = cyl->srf_prim_ptr;
    geometry_test::srf_handle frgn = geometry_test::new_surface(FRGNSRF, 0, 0, 1, 1);
    frgn->geom_id = 99;
    srf_prim* prim = nullptr;
    int32_t type = 0;
    ASSERT_EQ(unpack_reparm_split_srf_prim(&prim, frgn.get(), &type), K_OK);
    EXPECT_EQ(type, CYLINDER);
    EXPECT_EQ(prim, cyl->srf_prim_ptr);
    frgn->geom_id = 5; // declined: the surface's own
    ASSERT_EQ(unpack_reparm_split_srf_prim(&prim, frgn.get(), &type), K_OK);
    EXPECT_EQ(type, FRGNSRF);
    EXPECT_EQ(prim, frgn->srf_prim_ptr);
}

} // namespace
