// One side of an edge recomputed on a new surface by projection: a box face's edges on the same
// plane with u and v swapped and shifted (new uv from the neighbouring face's 3D points); a cone
// ruling ending at the apex, onto the same cone turned by 0.3 about its axis (inner points at
// u - 0.3, the apex end taking the line v = 0 and the neighbour's u instead of an arbitrary
// one); an edge lying in a cone's apex (25, unchanged).
#include <topology/edge_uv_remap.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/geom_alloc.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry_test/analytic.h"
#include "sectools_test/ent_registry_env.h"
#include "topo_test/solids.h"

namespace {

using namespace topo_test;

struct remap_eps_guard {
    double saved = get_model_eps();
    remap_eps_guard() { set_new_model_eps(1e-6); }
    ~remap_eps_guard() { set_new_model_eps(saved); }
};

std::vector<edge_record*> face_ring(const geom_record* g) {
    std::vector<edge_record*> out;
    const contour_record* c = g->frst_cntr_ptr;
    edge_record* e = c->frst_cntr_crv_hdr_ptr;
    do {
        out.push_back(e);
        e = e->next_crv_hdr_ptr[e->crv_hdr_geom_ptr[0] == g ? 0 : 1];
    } while (e && e != c->frst_cntr_crv_hdr_ptr);
    return out;
}

TEST(RemapEdgeUvToSrf, BoxFaceEdgesOntoASwappedPlane) {
    remap_eps_guard eps;
    box_solid box(0, 0, 0, 1, 2, 3, 4);
    geom_record* top = box.face[5]; // z = 3, uv = (x, y)
    // The same plane, origin (a, b, 3), X' = y, Y' = x: (x, y, 3) has uv (y - b, x - a).
    const double a = 0.5, b = -1.0;
    geometry_test::frame f = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {a, b, 3}};
    geometry_test::srf_handle target = geometry_test::make_plane(f, -5, -5, 5, 5);
    for (edge_record* e : face_ring(top)) {
        const int side = e->crv_hdr_geom_ptr[0] == top ? 0 : 1;
        ASSERT_EQ(remap_edge_uv_to_srf(e, side, side, target.get(), get_new_part_eps()), K_OK);
        for (int i = 0; i < xar_count(&e->crv_pnt_arr); ++i) {
            double p[3];
            ASSERT_EQ(eval_srf(e->crv_hdr_geom_ptr[1 - side], &e->crv_pnt_arr[i][2 - 2 * side], p,
                               nullptr, nullptr, nullptr),
                      K_OK);
            EXPECT_NEAR(e->crv_pnt_arr[i][2 * side], p[1] - b, 1e-9);
            EXPECT_NEAR(e->crv_pnt_arr[i][2 * side + 1], p[0] - a, 1e-9);
        }
    }
}

struct one_sided_edge {
    edge_record* e = alloc_edge();
    one_sided_edge(geom_record* srf, const std::vector<std::array<double, 2>>& uv) {
        e->crv_hdr_geom_ptr[0] = srf;
        e->crv_pnt_dir[0] = 1;
        e->crv_pnt_dir[1] = -1;
        const int n = static_cast<int>(uv.size());
        e->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(n, sizeof(double[4]), 4));
        for (int i = 0; i < n; ++i) {
            e->crv_pnt_arr[i][0] = uv[i][0];
            e->crv_pnt_arr[i][1] = uv[i][1];
            e->crv_pnt_arr[i][2] = e->crv_pnt_arr[i][3] = 0.0;
        }
    }
    ~one_sided_edge() { release_edge(e); }
};

geometry_test::frame turned(double angle, double z0) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {0, 0, z0}};
}

TEST(RemapEdgeUvToSrf, RulingEndingAtTheApexOfATurnedCone) {
    remap_eps_guard eps;
    geometry_test::srf_handle old_cone = geometry_test::make_cone(turned(0.0, 0.0), 0.4, 0, 2);
    geometry_test::srf_handle new_cone = geometry_test::make_cone(turned(0.3, 0.0), 0.4, 0, 2);
    struct row {
        const char* name;
        std::vector<std::array<double, 2>> pts; // on the old cone, in array order
        int32_t dir;                            // the edge's direction on its side
        int32_t kind;                           // expected contact
    };
    const row rows[] = {
        {"ends at the apex",
         {{0.5, 1.0}, {0.5, 0.75}, {0.5, 0.5}, {0.5, 0.25}, {0.5, 0.0}},
         1,
         EDGE_SING_END},
        {"run backwards: starts at the apex",
         {{0.5, 1.0}, {0.5, 0.75}, {0.5, 0.5}, {0.5, 0.25}, {0.5, 0.0}},
         -1,
         EDGE_SING_START},
        {"two points", {{0.5, 0.0}, {0.5, 1.5}}, 1, EDGE_SING_START},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        one_sided_edge edge(old_cone.get(), r.pts);
        edge.e->crv_pnt_dir[0] = r.dir;
        edge_sing_contact_rec contact;
        ASSERT_EQ(edge_sing_contact(new_cone.get(), old_cone.get(), edge.e, 1e-6, r.dir, &contact),
                  K_OK);
        EXPECT_EQ(contact.kind, r.kind);
        const int apex_end = r.kind == EDGE_SING_END ? 1 : 0;
        EXPECT_EQ(contact.index[apex_end], 1);
        EXPECT_NEAR(contact.param[apex_end], 0.0, 1e-9);
        ASSERT_EQ(remap_edge_uv_to_srf(edge.e, 0, 1, new_cone.get(), 1e-6), K_OK);
        for (size_t i = 0; i < r.pts.size(); ++i) {
            // The old side is untouched; the new one is (u - 0.3, v), the apex included.
            EXPECT_EQ(edge.e->crv_pnt_arr[i][0], r.pts[i][0]);
            EXPECT_NEAR(edge.e->crv_pnt_arr[i][2], 0.2, 1e-9) << i;
            EXPECT_NEAR(edge.e->crv_pnt_arr[i][3], r.pts[i][1], 1e-9) << i;
        }
    }
}

TEST(RemapEdgeUvToSrf, EdgeInTheApexIsRefusedAndKept) {
    remap_eps_guard eps;
    // The sphere's north edge is the single point (0, 0, R); a cone with its apex there.
    sphere_solid sph(1.5, 5);
    geometry_test::srf_handle cone = geometry_test::make_cone(turned(0.0, 1.5), 0.4, 0, 2);
    edge_record* e = sph.north;
    std::vector<double> before;
    for (int i = 0; i < xar_count(&e->crv_pnt_arr); ++i)
        for (int k = 0; k < 4; ++k)
            before.push_back(e->crv_pnt_arr[i][k]);
    edge_sing_contact_rec contact;
    ASSERT_EQ(edge_sing_contact(cone.get(), sph.half[0], e, 1e-6, 1, &contact), K_OK);
    EXPECT_EQ(contact.kind, EDGE_SING_ALONG);
    EXPECT_EQ(remap_edge_uv_to_srf(e, 0, 0, cone.get(), 1e-6), K_DEGENERATE);
    std::vector<double> after;
    for (int i = 0; i < xar_count(&e->crv_pnt_arr); ++i)
        for (int k = 0; k < 4; ++k)
            after.push_back(e->crv_pnt_arr[i][k]);
    EXPECT_EQ(after, before);
    // Bad input.
    EXPECT_EQ(remap_edge_uv_to_srf(nullptr, 0, 0, cone.get(), 1e-6), K_INVALID_INPUT);
    EXPECT_EQ(remap_edge_uv_to_srf(e, 2, 0, cone.get(), 1e-6), K_INVALID_INPUT);
    EXPECT_EQ(remap_edge_uv_to_srf(e, 0, 0, nullptr, 1e-6), K_INVALID_INPUT);
    EXPECT_EQ(edge_sing_contact(cone.get(), cone.get(), e, 1e-6, 1, &contact), K_INVALID_INPUT);
}

} // namespace
