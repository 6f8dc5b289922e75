// Small entities that tests build by hand: a line between two points and a point.
#pragma once
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

namespace sectools_test {

inline sec_entity* line_entity(double x0, double y0, double z0, double x1, double y1, double z1) {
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

inline sec_entity* point_entity(double x, double y, double z) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_POINT, &e), K_OK);
    auto* p = reinterpret_cast<sec_point*>(e);
    p->flip = 1;
    p->pnt[0] = x;
    p->pnt[1] = y;
    p->pnt[2] = z;
    return e;
}

} // namespace sectools_test
