// Type predicates, placement and sphere tests, the widened uv box, the contour tests of edges, the
// grid list insertion and the mass-properties record, on records built by hand.
#include <geometry/srf_type_tests.h>

#include <geometry/srf_prim.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <sectools/sec_entity.h>
#include <store/geom_records.h>
#include <store/part_subrecords.h>

#include "geometry_test/analytic.h"
#include "geometry_test/edges.h"

#include <gtest/gtest.h>

namespace {

using geometry_test::new_surface;

// An entity carrying only its type word (flags above the low byte must not matter).
struct typed_ent {
    sec_entity e{};
    explicit typed_ent(int32_t type) { e.type = type; }
};

TEST(SrfTypeTests, AnalyticRankOrdersThePlainKinds) {
    EXPECT_EQ(analytic_type_rank(nullptr), ANALYTIC_RANK_NULL);
    const struct {
        int32_t type;
        int rank;
    } cases[] = {{PLANE, -1},       {CYLINDER, -2}, {CONE, -3},      {TORUS, -4},
                 {OFFSET_CONE, -5}, {SPLSRF, -5},   {RULED_SRF, -5}, {FRGNSRF, -5}};
    for (const auto& c : cases) {
        auto s = new_surface(c.type, 0, 0, 1, 1);
        EXPECT_EQ(analytic_type_rank(s.get()), c.rank) << c.type;
    }
}

// Type by type: analytic, analytic or swept, placed, cone-torus-revolved.
TEST(SrfTypeTests, PredicatesByTypeCode) {
    const struct {
        int32_t type;
        int analytic, swept, placed, cone_rev;
    } cases[] = {
        {PLANE, 1, 1, 1, 0},   {CYLINDER, 1, 1, 1, 0},    {CONE, 1, 1, 1, 1},
        {TORUS, 1, 1, 1, 1},   {OFFSET_CONE, 1, 1, 1, 1}, {COONS, 0, 0, 0, 0},
        {SPLSRF, 0, 0, 0, 0},  {FILLET_SRF, 0, 0, 0, 0},  {RULED_SRF, 0, 1, 1, 0},
        {SRF_REV, 0, 1, 1, 1}, {TAB_CYL, 0, 1, 1, 0},     {B_SPLSRF, 0, 0, 0, 0},
        {FRGNSRF, 0, 0, 1, 0}, {CYL_SPLSRF, 0, 0, 1, 0},  {SPLSRF2DER, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto s = new_surface(c.type, 0, 0, 1, 1);
        EXPECT_EQ(is_analytic_srf(s.get()), c.analytic) << c.type;
        EXPECT_EQ(is_analytic_or_swept_type(s.get()), c.swept) << c.type;
        EXPECT_EQ(has_local_sys(s.get()), c.placed) << c.type;
        EXPECT_EQ(is_cone_torus_rev_type(c.type), c.cone_rev) << c.type;
    }
    EXPECT_EQ(is_analytic_srf(nullptr), 0);
    EXPECT_EQ(has_local_sys(nullptr), 0);
    EXPECT_EQ(is_analytic_or_swept_type(nullptr), 0);
}

TEST(SrfTypeTests, RuledSurfaceIsLinearOnlyBetweenSimpleCurves) {
    typed_ent line(2), arc(3), spline(12), bspline_flagged(19 | 0x100);
    auto s = new_surface(RULED_SRF, 0, 0, 1, 1);
    prim_ruled_srf& r = s->srf_prim_ptr->ruled_srf;
    r.curve_1 = &line.e;
    r.curve_2 = &arc.e;
    EXPECT_EQ(is_analytic_or_linear_ruled(s.get()), 1);
    EXPECT_EQ(ruled_curves_not_freeform(&r), 1);
    r.curve_2 = &spline.e;
    EXPECT_EQ(is_analytic_or_linear_ruled(s.get()), 0);
    r.curve_2 = &bspline_flagged.e; // type 19 in the low byte
    EXPECT_EQ(is_analytic_or_linear_ruled(s.get()), 0);
    r.curve_2 = nullptr;
    EXPECT_EQ(is_analytic_or_linear_ruled(s.get()), 0);
    EXPECT_EQ(ruled_curves_not_freeform(&r), 0);
    // A ruled surface is neither swept nor revolved beyond the ruled rule.
    r.curve_2 = &arc.e;
    EXPECT_EQ(is_analytic_or_linear_swept(s.get()), 1);
    EXPECT_EQ(is_analytic_or_simple_rev(s.get()), 1);
    r.curve_1 = r.curve_2 = nullptr; // the entities are the test's, not the surface's
}

TEST(SrfTypeTests, ExtrusionIsSweptButNotRevolved) {
    typed_ent line(2), spline(12);
    auto tab = new_surface(TAB_CYL, 0, 0, 1, 1);
    tab->srf_prim_ptr->tab_cyl.curve = &line.e;
    EXPECT_EQ(is_analytic_or_linear_swept(tab.get()), 1);
    EXPECT_EQ(is_analytic_or_simple_rev(tab.get()), 0);
    EXPECT_EQ(is_analytic_or_linear_ruled(tab.get()), 0);
    tab->srf_prim_ptr->tab_cyl.curve = &spline.e;
    EXPECT_EQ(is_analytic_or_linear_swept(tab.get()), 0);
    tab->srf_prim_ptr->tab_cyl.curve = nullptr; // the entities are the test's

    auto rev = new_surface(SRF_REV, 0, 0, 1, 1);
    rev->srf_prim_ptr->srf_rev.curve = &line.e;
    EXPECT_EQ(is_analytic_or_linear_swept(rev.get()), 1);
    EXPECT_EQ(is_analytic_or_simple_rev(rev.get()), 1);
    rev->srf_prim_ptr->srf_rev.curve = &spline.e;
    EXPECT_EQ(is_analytic_or_simple_rev(rev.get()), 0);
    rev->srf_prim_ptr->srf_rev.curve = nullptr;
    EXPECT_EQ(is_analytic_or_linear_swept(rev.get()), 0);
}

TEST(SrfTypeTests, PrimitiveOnlyForPlacedTypes) {
    auto spl = new_surface(SPLSRF, 0, 0, 1, 1);
    ASSERT_NE(spl->srf_prim_ptr, nullptr);
    void* out = reinterpret_cast<void*>(1);
    get_srf_prim(spl.get(), &out);
    EXPECT_EQ(out, nullptr);
    auto cyl = new_surface(CYLINDER, 0, 0, 1, 1);
    get_srf_prim(cyl.get(), &out);
    EXPECT_EQ(out, static_cast<void*>(cyl->srf_prim_ptr));
    get_srf_prim(nullptr, &out);
    EXPECT_EQ(out, nullptr);
}

TEST(SrfTypeTests, SameLocalSystemWithinOneBillionth) {
    auto a = new_surface(PLANE, 0, 0, 1, 1);
    auto b = new_surface(CYLINDER, 0, 0, 1, 1);
    geometry_test::tilted_frame().to(a->srf_prim_ptr->plane.local_sys);
    geometry_test::tilted_frame().to(b->srf_prim_ptr->cylinder.local_sys);
    EXPECT_EQ(same_local_sys(a.get(), b.get()), 1);
    b->srf_prim_ptr->cylinder.local_sys[3][2] += 0.9e-9;
    EXPECT_EQ(same_local_sys(a.get(), b.get()), 1);
    b->srf_prim_ptr->cylinder.local_sys[3][2] += 0.2e-9;
    EXPECT_EQ(same_local_sys(a.get(), b.get()), 0);
    auto spl = new_surface(SPLSRF, 0, 0, 1, 1);
    EXPECT_EQ(same_local_sys(a.get(), spl.get()), 0);
    EXPECT_EQ(same_local_sys(a.get(), nullptr), 0);
}

TEST(SrfTypeTests, TorusWithTinyAxisRadiusIsASphere) {
    auto t = new_surface(TORUS, 0, 0, 1, 1);
    geometry_test::tilted_frame().to(t->srf_prim_ptr->torus.local_sys);
    t->srf_prim_ptr->torus.radius1 = 1e-7;
    t->srf_prim_ptr->torus.radius2 = -1.0;
    double c[3] = {9, 9, 9}, r = 9;
    ASSERT_EQ(srf_is_sphere(t.get(), c, &r), 1);
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(c[0], 1.0);
    EXPECT_EQ(c[1], -2.0);
    EXPECT_EQ(c[2], 3.0);
    EXPECT_EQ(srf_is_sphere(t.get(), nullptr, nullptr), 1);
    t->srf_prim_ptr->torus.radius1 = 2e-6;
    double c2[3] = {9, 9, 9}, r2 = 9;
    EXPECT_EQ(srf_is_sphere(t.get(), c2, &r2), 0);
    EXPECT_EQ(r2, 9.0);
    EXPECT_EQ(c2[0], 9.0);
    auto cyl = new_surface(CYLINDER, 0, 0, 1, 1);
    EXPECT_EQ(srf_is_sphere(cyl.get(), c2, &r2), 0);
    EXPECT_EQ(srf_is_sphere(nullptr, c2, &r2), 0);
}

TEST(SrfTypeTests, WidenedBoxBorderIsInside) {
    const double box[4] = {0, 0, 10, 10};
    const struct {
        double u, v;
        int out;
    } cases[] = {{10.001, 5, 0}, {10.0011, 5, 1}, {-0.001, 5, 0},  {-0.0011, 5, 1},
                 {5, 10.001, 0}, {5, 10.0011, 1}, {5, -0.0011, 1}, {5, 5, 0}};
    for (const auto& c : cases) {
        const double uv[2] = {c.u, c.v};
        EXPECT_EQ(pnt_out_of_envlp(box, uv), c.out) << c.u << " " << c.v;
    }
    // The margin scales with each side of the box on its own.
    const double flat[4] = {0, 0, 100, 1};
    const double in_u[2] = {100.009, 0.5}, out_v[2] = {50, 1.00011};
    EXPECT_EQ(pnt_out_of_envlp(flat, in_u), 0);
    EXPECT_EQ(pnt_out_of_envlp(flat, out_v), 1);
}

TEST(SrfTypeTests, EdgeInContourWalksOneRing) {
    geom_test::two_planes p;
    for (edge_record* e : {p.e0, p.a1, p.a2, p.a3})
        EXPECT_EQ(edge_in_cntr(e, p.a_outer, p.A), 1) << e->crv_id;
    EXPECT_EQ(edge_in_cntr(p.h0, p.a_outer, p.A), 0); // the hole's edge
    EXPECT_EQ(edge_in_cntr(p.h0, p.a_hole, p.A), 1);
    EXPECT_EQ(edge_in_cntr(p.a1, p.a_hole, p.A), 0);
    EXPECT_EQ(edge_in_cntr(p.e0, p.b_outer, p.B), 1);
    EXPECT_EQ(edge_in_cntr(p.a1, p.b_outer, p.B), 0);
    // Walking B's ring as if it were A's leaves it at the first edge that is not on A.
    EXPECT_EQ(edge_in_cntr(p.b2, p.b_outer, p.A), 0);
    EXPECT_EQ(edge_in_cntr(nullptr, p.a_outer, p.A), 0);
}

TEST(SrfTypeTests, ContourOfEitherSide) {
    geom_test::two_planes p;
    geom_record* s = reinterpret_cast<geom_record*>(1);
    EXPECT_EQ(edge_contour_either_side(p.e0, &s), p.a_outer);
    EXPECT_EQ(s, p.A);
    // One-sided edge: side 0 answers.
    EXPECT_EQ(edge_contour_either_side(p.b2, &s), p.b_outer);
    EXPECT_EQ(s, p.B);
    EXPECT_EQ(edge_contour_either_side(nullptr, &s), nullptr);
    EXPECT_EQ(s, nullptr);
    // Side 0 without a contour holding the edge: side 1 is asked and is the surface tried last.
    p.a_outer->frst_cntr_crv_hdr_ptr = p.a1; // A's outer ring starts past e0
    p.a3->next_crv_hdr_ptr[0] = p.a1;        // ... and no longer holds e0
    EXPECT_EQ(edge_contour_either_side(p.e0, &s), p.b_outer);
    EXPECT_EQ(s, p.B);
    // A one-sided edge without any contour: null, the missing side-1 surface tried last.
    edge_record* loose = p.keep(geom_test::make_edge(99, p.A, nullptr, 1, 0, {{0, 0}, {1, 1}}));
    s = p.A;
    EXPECT_EQ(edge_contour_either_side(loose, &s), nullptr);
    EXPECT_EQ(s, nullptr);
}

TEST(SrfTypeTests, EdgeInTwoVisibleSurfaces) {
    geom_test::two_planes p;
    EXPECT_EQ(edge_in_two_visible_srfs(p.e0), 1);
    EXPECT_EQ(edge_in_two_visible_srfs(p.a1), 0); // one-sided
    p.B->boundary_type = BOUNDARY_INVISIBLE;
    EXPECT_EQ(edge_in_two_visible_srfs(p.e0), 0);
    p.B->boundary_type = BOUNDARY_VISIBLE;
    p.A->boundary_type = BOUNDARY_INVISIBLE;
    EXPECT_EQ(edge_in_two_visible_srfs(p.e0), 0);
    EXPECT_EQ(edge_in_two_visible_srfs(nullptr), 0);
}

// Four lists with values; points naming places in lists 3 and 1.
struct grid_lists : testing::Test {
    int32_t counts[4] = {};
    int32_t* values[4] = {};
    grid_xar_lists grid{4, counts, values};
    grid_pnt_refs refs{};
    void SetUp() override {
        refs.list_idx = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 4));
        refs.place = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 4));
        for (int l = 0; l < 4; ++l) {
            values[l] = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 4));
            for (int k = 0; k < 3; ++k) {
                const int32_t v = 10 * l + k;
                xar_append(&values[l], 1, &v);
            }
            counts[l] = 3;
        }
        const int32_t lists[] = {3, 3, 1, 3, 1};
        const int32_t places[] = {0, 2, 0, 1, 2};
        for (int i = 0; i < 5; ++i) {
            xar_append(&refs.list_idx, 1, &lists[i]);
            xar_append(&refs.place, 1, &places[i]);
        }
    }
    void TearDown() override {
        for (auto& v : values)
            xar_free(&v);
        xar_free(&refs.list_idx);
        xar_free(&refs.place);
    }
};

TEST_F(grid_lists, InsertAtTheFrontShiftsThatListOnly) {
    ASSERT_EQ(grid_xar_insert(&grid, &refs, 0, 3, 77), 0);
    EXPECT_EQ(counts[3], 4);
    ASSERT_EQ(xar_count(&values[3]), 4);
    EXPECT_EQ(values[3][0], 77);
    EXPECT_EQ(values[3][1], 30);
    EXPECT_EQ(values[3][3], 32);
    const int32_t expected[] = {1, 3, 0, 2, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(refs.place[i], expected[i]) << i;
    EXPECT_EQ(counts[1], 3);
}

TEST_F(grid_lists, PlacesBeforeTheInsertionStay) {
    ASSERT_EQ(grid_xar_insert(&grid, &refs, 2, 1, 55), 0);
    EXPECT_EQ(values[1][2], 55);
    EXPECT_EQ(values[1][3], 12);
    const int32_t expected[] = {0, 2, 0, 1, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(refs.place[i], expected[i]) << i;
}

TEST_F(grid_lists, BadListOrPlaceIsRefused) {
    EXPECT_NE(grid_xar_insert(&grid, &refs, 0, 4, 1), 0);
    EXPECT_NE(grid_xar_insert(&grid, &refs, 0, -1, 1), 0);
    EXPECT_NE(grid_xar_insert(&grid, &refs, 5, 0, 1), 0);
    EXPECT_NE(grid_xar_insert(nullptr, &refs, 0, 0, 1), 0);
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(refs.place[1], 2);
}

TEST(SrfTypeTests, NewMassPropertiesRecord) {
    mass_prop* mp = nullptr;
    ASSERT_EQ(alloc_mass_prop(&mp), 0);
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(mp->vrevnum, -1);
    EXPECT_EQ(mp->init_dens, 0);
    EXPECT_EQ(mp->csys_id, -1);
    rlsmem(mp);
}

} // namespace
