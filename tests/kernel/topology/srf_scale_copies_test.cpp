// Scaling sets of surfaces about a coordinate system: every edge point of the scaled solid lies
// where the scale takes the original point (closed form p' = O + F (p - O) in the system's axes),
// on the surfaces or on copies (the sources then hidden and untouched), with axial surfaces
// stretched along their axis; bad factors and systems change nothing.
#include <topology/srf_copy.h>

#include <topology/brep_model.h>

#include <geometry/srf_eval.h>
#include <store/feat_create.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>

#include <kernel/status.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "store_test/feature_part.h"
#include "topo_test/solids.h"

namespace {

using namespace topo_test;
using pnt = std::array<double, 3>;

std::vector<edge_record*> sscale_ring(const geom_record* g) {
    std::vector<edge_record*> out;
    for (const contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        edge_record* e = c->frst_cntr_crv_hdr_ptr;
        for (int guard = 0; e != nullptr && guard < 100; ++guard) {
            out.push_back(e);
            e = ring_next_edge(e, g);
            if (e == c->frst_cntr_crv_hdr_ptr)
                break;
        }
    }
    return out;
}

// Every edge point of the faces, evaluated on each side, in a fixed order (face, ring, point,
// side).
std::vector<pnt> edge_points_of(const std::vector<geom_record*>& faces) {
    std::vector<pnt> out;
    for (geom_record* g : faces)
        for (edge_record* e : sscale_ring(g)) {
            const int side = e->crv_hdr_geom_ptr[0] == g ? 0 : 1;
            const int n = xar_count(&e->crv_pnt_arr);
            for (int i = 0; i < n; ++i) {
                pnt p{};
                EXPECT_EQ(
                    eval_srf(g, e->crv_pnt_arr[i] + 2 * side, p.data(), nullptr, nullptr, nullptr),
                    K_OK);
                out.push_back(p);
            }
        }
    return out;
}

// The system: axes along x, y, z (unit) and the origin o.
void make_sys(double sys[4][3], const pnt& o) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            sys[i][j] = i < 3 ? (i == j ? 1.0 : 0.0) : o[j];
}

void expect_scaled(const std::vector<pnt>& before, const std::vector<pnt>& after, const pnt& o,
                   const double f[3], const std::string& what) {
    ASSERT_EQ(before.size(), after.size()) << what;
    for (size_t k = 0; k < before.size(); ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(after[k][i], o[i] + f[i] * (before[k][i] - o[i]), 1e-12)
                << what << " point " << k << " coordinate " << i;
}

TEST(ScaleGeomArray, UniformAndAxisScalesOfABoxInPlace) {
    struct row {
        double f[3];
        pnt o;
    };
    const row rows[] = {{{2, 2, 2}, {1, 1, 1}},
                        {{0.5, 0.5, 0.5}, {0, 0, 0}},
                        {{2, 1, 1}, {0, 0, 0}},
                        {{1, 3, 0.5}, {1, 2, 3}}};
    for (const row& r : rows) {
        box_solid box(0, 0, 0, 1, 2, 3);
        const std::vector<pnt> before = edge_points_of(box.faces);
        double sys[4][3];
        make_sys(sys, r.o);
        geom_record* first = nullptr;
        double(*maps)[3][3] = nullptr;
        ASSERT_EQ(scale_geom_array(6, box.faces.data(), sys, r.f, 0, &first, &maps), K_OK);
        EXPECT_EQ(first, box.faces[0]);
        EXPECT_EQ(xar_count(&maps), 6);
        xar_free(&maps);
        expect_scaled(before, edge_points_of(box.faces), r.o, r.f,
                      "factors " + std::to_string(r.f[0]) + " " + std::to_string(r.f[1]) + " " +
                          std::to_string(r.f[2]));
    }
}

// A cylinder stretched along its axis stays a cylinder whose radius takes the radial factor (fix
// 392: the axial scale). (Across its axis it becomes an elliptic extrusion, whose curve entities
// need the entity type table this executable does not set up.)
TEST(ScaleGeomArray, CylinderAlongAndAcrossItsAxis) {
    struct row {
        double f[3];
        bool stays_cylinder;
    };
    for (const row r : {row{{1, 1, 3}, true}, row{{2, 2, 0.5}, true}, row{{0.75, 0.75, 1}, true}}) {
        cylinder_solid cyl(2.0, 3.0, 9);
        const std::vector<pnt> before = edge_points_of(cyl.faces);
        double sys[4][3];
        const pnt o = {0, 0, 0};
        make_sys(sys, o);
        const int st = scale_geom_array(4, cyl.faces.data(), sys, r.f, 0, nullptr, nullptr);
        ASSERT_EQ(st, K_OK) << r.f[0] << " " << r.f[2];
        expect_scaled(before, edge_points_of(cyl.faces), o, r.f, "cylinder");
        if (r.stays_cylinder) {
            EXPECT_EQ(cyl.side[0]->geom_type, CYLINDER);
            EXPECT_NEAR(cyl.side[0]->srf_prim_ptr->cylinder.radius, 2.0 * r.f[0], 1e-12);
        }
    }
}

TEST(ScaleGeomArray, BadFactorsAndSystemsChangeNothing) {
    box_solid box(0, 0, 0, 1, 1, 1);
    const std::vector<pnt> before = edge_points_of(box.faces);
    double sys[4][3];
    make_sys(sys, {0, 0, 0});
    const double nan = std::nan("");
    const double bad[][3] = {{0, 1, 1}, {-1, -1, -1}, {nan, 1, 1}, {1, 1, INFINITY}, {2, 2, -2}};
    for (const auto& f : bad)
        EXPECT_EQ(scale_geom_array(6, box.faces.data(), sys, f, 0, nullptr, nullptr),
                  K_INVALID_INPUT);
    const double ok[3] = {2, 2, 2};
    double flat[4][3];
    make_sys(flat, {0, 0, 0});
    flat[0][1] = flat[1][1] = flat[2][1] = 0; // a zero axis
    EXPECT_EQ(scale_geom_array(6, box.faces.data(), flat, ok, 0, nullptr, nullptr),
              K_INVALID_INPUT);
    sys[3][0] = nan;
    EXPECT_EQ(scale_geom_array(6, box.faces.data(), sys, ok, 0, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(scale_geom_array(6, nullptr, sys, ok, 0, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(scale_geom_array(6, box.faces.data(), nullptr, ok, 0, nullptr, nullptr),
              K_INVALID_INPUT);
    const std::vector<pnt> after = edge_points_of(box.faces);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < before.size(); ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(after[k][i], before[k][i]);
}

struct ScaleCopies : store_test::feature_part_test {};

TEST_F(ScaleCopies, CopiesAreScaledAndTheSourcesHidden) {
    box_solid box(0, 0, 0, 1, 2, 3);
    const std::vector<pnt> before = edge_points_of(box.faces);
    double sys[4][3];
    const pnt o = {0.5, 0.5, 0.5};
    make_sys(sys, o);
    const double f[3] = {3, 3, 3};
    geom_record* first = nullptr;
    ASSERT_EQ(scale_geom_array(6, box.faces.data(), sys, f, 1, &first, nullptr), K_OK);
    ASSERT_NE(first, nullptr);
    std::vector<geom_record*> copies;
    for (geom_record* g = first; g != nullptr; g = g->next_geom_ptr)
        copies.push_back(g);
    ASSERT_EQ(copies.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NE(copies[i], box.faces[i]);
        EXPECT_EQ(box.faces[i]->boundary_type, BOUNDARY_INVISIBLE);
    }
    expect_scaled(before, edge_points_of(copies), o, f, "copies");
    // The sources did not move.
    const double one[3] = {1, 1, 1};
    expect_scaled(before, edge_points_of(box.faces), o, one, "sources");
    std::set<edge_record*> edges;
    for (geom_record* g : copies)
        for (edge_record* e : sscale_ring(g))
            edges.insert(e);
    EXPECT_EQ(edges.size(), 12u);
    for (edge_record* e : edges)
        release_edge(e);
    for (geom_record* g : copies)
        release_geom(g);
}

} // namespace
