// Arc entities from points, edges and iso-lines, checked against circles known by hand; the axis
// orientation by an edge's running sense on a cylinder solid; the curves of unit normals along
// entities on planes and cylinders.
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <topology/arc_entities.h>

#include <geometry_test/analytic.h>
#include <geometry_test/bspline.h>
#include <topo_test/solids.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ent_free {
    void operator()(sec_entity* e) const { release_sec_entity(e); }
};
using ent_ptr = std::unique_ptr<sec_entity, ent_free>;

ent_ptr new_arc() {
    geometry_test::ensure_sec_ent_types();
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_ARC_Z, &e), K_OK);
    return ent_ptr(e);
}

const sec_arc_z* arc_of(const sec_entity* e) {
    return reinterpret_cast<const sec_arc_z*>(e);
}

void expect_vec(const double* got, std::initializer_list<double> want, double tol = 1e-12) {
    int k = 0;
    for (double w : want)
        EXPECT_NEAR(got[k++], w, tol) << "component " << k - 1;
}

void expect_point_at(const sec_entity* e, double t, std::initializer_list<double> want) {
    double p[3];
    ASSERT_EQ(eval_section_entity(e, t, p, nullptr, nullptr), K_OK);
    expect_vec(p, want);
}

// Fixes switched off for the scope, every other one on.
struct fixes_off {
    fid_tab* t;
    explicit fixes_off(std::initializer_list<int32_t> fixes) {
        t = alloc_fid_tab(nullptr, 1);
        EXPECT_EQ(fidtab_fix_bits_ensure(t, nullptr), K_OK);
        for (const fix_descr* d = fix_descr_table(); d->fix != -1; ++d)
            fidtab_fix_bit_set(t, d->fix, 1);
        for (int32_t f : fixes)
            fidtab_fix_bit_set(t, f, 0);
        set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    }
    ~fixes_off() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        free_fid_tab(t);
    }
};

TEST(MakeArcEntity, AnglesFromStartToEndAboutTheAxis) {
    struct row {
        double end[3];
        double axis_z;
        double angle;
        double mid[3]; // the arc's point at t = 0.5
    };
    const double h = std::sqrt(0.5);
    const row rows[] = {
        {{-1, 0, 0}, 1, kPi, {0, 1, 0}},          // half circle
        {{0, 1, 0}, 1, kPi / 2, {h, h, 0}},       // quarter
        {{0, -1, 0}, 1, 3 * kPi / 2, {-h, h, 0}}, // three quarters
        {{0, -1, 0}, -1, kPi / 2, {h, -h, 0}},    // the quarter the other way round
        {{1, 0, 0}, 1, 0, {1, 0, 0}},             // no turn
    };
    const double start[3] = {1, 0, 0}, centre[3] = {0, 0, 0};
    for (const row& r : rows) {
        SCOPED_TRACE(r.angle);
        ent_ptr a = new_arc();
        const double axis[3] = {0, 0, r.axis_z};
        make_arc_entity(start, r.end, 1.0, centre, axis, a.get(), 0);
        EXPECT_EQ(a->id, -1);
        EXPECT_EQ(a->type & SEC_TYPE_CODE_MASK, SEC_ENT_ARC_Z);
        EXPECT_NEAR(arc_of(a.get())->t0, 0.0, 0);
        EXPECT_NEAR(arc_of(a.get())->t1, r.angle, 1e-12);
        EXPECT_EQ(arc_of(a.get())->radius, 1.0);
        expect_point_at(a.get(), 0.5, {r.mid[0], r.mid[1], r.mid[2]});
    }
}

TEST(MakeArcEntity, ProjectedEndsLieOnTheCircle) {
    const double centre[3] = {1, 2, 3}, axis[3] = {0, 0, 1};
    const double p1[3] = {4, 2, 8}, p2[3] = {1, 2.5, -1}; // off the circle and off its plane
    ent_ptr a = new_arc();
    make_arc_entity(p1, p2, 2.0, centre, axis, a.get(), 1);
    const sec_arc_z* z = arc_of(a.get());
    expect_vec(z->end1, {3, 2, 3});
    expect_vec(z->end2, {1, 4, 3});
    EXPECT_NEAR(z->t1, kPi / 2, 1e-12);
    expect_point_at(a.get(), 1.0, {1, 4, 3});
    // Unprojected, the points stay as given.
    ent_ptr b = new_arc();
    make_arc_entity(p1, p2, 2.0, centre, axis, b.get(), 0);
    expect_vec(arc_of(b.get())->end1, {4, 2, 8});
    // A negative radius places the ends through the centre under the fix, by |r| before it.
    ent_ptr c = new_arc();
    make_arc_entity(p1, p2, -2.0, centre, axis, c.get(), 1);
    EXPECT_EQ(arc_of(c.get())->radius, 2.0);
    expect_vec(arc_of(c.get())->end1, {-1, 2, 3});
    fixes_off old({1022});
    ent_ptr d = new_arc();
    make_arc_entity(p1, p2, -2.0, centre, axis, d.get(), 1);
    expect_vec(arc_of(d.get())->end1, {3, 2, 3});
}

// The cylinder solid's top arcs run counter-clockwise about +z (u from 0 to pi on the first
// half), its bottom arcs clockwise.
TEST(OrientAxisByEdge, AxisTurnsTheWayTheEdgeRuns) {
    topo_test::cylinder_solid s(2.0, 3.0);
    const double top_c[3] = {0, 0, 3}, bottom_c[3] = {0, 0, 0};
    struct row {
        edge_record* edge;
        geom_record* srf;
        const double* centre;
        double given, want;
    };
    const row rows[] = {
        {s.top_arc[0], s.top, top_c, 1, 1},
        {s.top_arc[0], s.top, top_c, -1, 1},
        {s.top_arc[0], s.side[0], top_c, -1, 1},
        {s.top_arc[1], s.side[1], top_c, 1, 1},
        {s.bottom_arc[0], s.bottom, bottom_c, 1, -1},
        {s.bottom_arc[1], s.side[1], bottom_c, -1, -1},
    };
    for (const row& r : rows) {
        double axis[3] = {0, 0, r.given};
        orient_axis_by_edge(r.edge, r.srf, r.centre, axis);
        expect_vec(axis, {0, 0, r.want});
    }
}

TEST(EdgeToArcEntity, ArcOfTheEdgeOnceTheAxisFollowsIt) {
    topo_test::cylinder_solid s(2.0, 3.0);
    geometry_test::ensure_sec_ent_types();
    const double centre[3] = {0, 0, 3};
    double axis[3] = {0, 0, -1};
    orient_axis_by_edge(s.top_arc[0], s.top, centre, axis);
    ent_ptr a(edge_to_arc_entity(s.top_arc[0], 2.0, centre, axis));
    ASSERT_TRUE(a);
    const sec_arc_z* z = arc_of(a.get());
    EXPECT_NEAR(z->t1, kPi, 1e-9);
    expect_vec(z->end1, {2, 0, 3}, 1e-9);
    expect_vec(z->end2, {-2, 0, 3}, 1e-9);
    double p[3];
    ASSERT_EQ(eval_section_entity(a.get(), 0.5, p, nullptr, nullptr), K_OK);
    expect_vec(p, {0, 2, 3}, 1e-9);
    EXPECT_EQ(edge_to_arc_entity(nullptr, 2.0, centre, axis), nullptr);
}

TEST(IsolineArcEntity, CircleOfACylinderAtAHeight) {
    geometry_test::ensure_sec_ent_types();
    geometry_test::srf_handle c =
        geometry_test::make_cylinder(geometry_test::identity_frame(), 1.5);
    c->envlp[1][0] = kPi / 2;
    const double centre[3] = {0, 0, 0.25}, axis[3] = {0, 0, 1};
    ent_ptr a(isoline_arc_entity(1, c.get(), 0.25, 1.5, centre, axis));
    ASSERT_TRUE(a);
    const sec_arc_z* z = arc_of(a.get());
    expect_vec(z->end1, {1.5, 0, 0.25});
    expect_vec(z->end2, {0, 1.5, 0.25});
    EXPECT_NEAR(z->t1, kPi / 2, 1e-12);
    EXPECT_EQ(isoline_arc_entity(2, c.get(), 0.25, 1.5, centre, axis), nullptr);
    EXPECT_EQ(isoline_arc_entity(1, nullptr, 0.25, 1.5, centre, axis), nullptr);
}

ent_ptr arc_on_cylinder(double r, double height, double a0, double a1) {
    ent_ptr a = new_arc();
    const double p1[3] = {r * std::cos(a0), r * std::sin(a0), height};
    const double p2[3] = {r * std::cos(a1), r * std::sin(a1), height};
    const double centre[3] = {0, 0, height}, axis[3] = {0, 0, 1};
    make_arc_entity(p1, p2, r, centre, axis, a.get(), 1);
    return a;
}

TEST(NormalCurveEntity, ArcOfNormalsOfRadiusOneOnACylinder) {
    geometry_test::srf_handle c =
        geometry_test::make_cylinder(geometry_test::identity_frame(), 1.5);
    ent_ptr e = arc_on_cylinder(1.5, 0.5, 0.0, kPi / 2);
    sec_entity* out = nullptr;
    ASSERT_EQ(normal_curve_entity(e.get(), nullptr, c.get(), &out), 1);
    ent_ptr n(out);
    ASSERT_EQ(n->type & SEC_TYPE_CODE_MASK, SEC_ENT_ARC_Z);
    const sec_arc_z* z = arc_of(n.get());
    EXPECT_NEAR(z->radius, 1.0, 1e-9);
    expect_vec(z->center, {0, 0, 0}, 1e-9);
    expect_vec(z->end1, {1, 0, 0}, 1e-9);
    expect_vec(z->end2, {0, 1, 0}, 1e-9);
    EXPECT_NEAR(z->t1, kPi / 2, 1e-12);
    // Halfway along the entity the normal is halfway along the arc of normals.
    const double h = std::sqrt(0.5);
    double p[3];
    ASSERT_EQ(eval_section_entity(n.get(), 0.5, p, nullptr, nullptr), K_OK);
    expect_vec(p, {h, h, 0}, 1e-9);
    // A tiny arc traces no arc.
    ent_ptr tiny = arc_on_cylinder(1.5, 0.5, 0.3, 0.3 + 1e-5);
    EXPECT_EQ(normal_curve_entity(tiny.get(), nullptr, c.get(), &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(NormalCurveEntity, ConstantNormalsGiveAPoint) {
    geometry_test::ensure_sec_ent_types();
    geometry_test::srf_handle p =
        geometry_test::make_plane(geometry_test::tilted_frame(), -5, -5, 5, 5);
    geometry_test::srf_handle c =
        geometry_test::make_cylinder(geometry_test::identity_frame(), 1.5);
    sec_entity* l = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_LINE, &l), K_OK);
    ent_ptr line(l);
    auto* ln = reinterpret_cast<sec_line*>(l);
    // A ruling of the cylinder at angle pi / 2.
    ln->end1[0] = 0, ln->end1[1] = 1.5, ln->end1[2] = 0.1;
    ln->end2[0] = 0, ln->end2[1] = 1.5, ln->end2[2] = 0.9;
    sec_entity* out = nullptr;
    ASSERT_EQ(normal_curve_entity(l, nullptr, c.get(), &out), 1);
    ent_ptr n(out);
    ASSERT_EQ(n->type & SEC_TYPE_CODE_MASK, SEC_ENT_POINT);
    expect_vec(reinterpret_cast<sec_point*>(out)->pnt, {0, 1, 0}, 1e-9);
    // Any entity on a plane: the plane's normal (1, -2, 2) / 3.
    ent_ptr e = arc_on_cylinder(1.0, 0.0, 0.0, 1.0);
    ASSERT_EQ(normal_curve_entity(e.get(), nullptr, p.get(), &out), 1);
    ent_ptr pn(out);
    expect_vec(reinterpret_cast<sec_point*>(out)->pnt, {1.0 / 3, -2.0 / 3, 2.0 / 3}, 1e-9);
    // A line on a torus has no entity of normals.
    geometry_test::srf_handle t = geometry_test::make_torus(geometry_test::identity_frame(), 3, 1);
    EXPECT_EQ(normal_curve_entity(l, nullptr, t.get(), &out), 0);
    EXPECT_EQ(normal_curve_entity(nullptr, nullptr, t.get(), &out), 0);
    EXPECT_EQ(normal_curve_entity(l, nullptr, t.get(), nullptr), 0);
}

TEST(SrfNormalAtEntEnd, EdgeEndsAndProjectedEntityEnds) {
    topo_test::cylinder_solid s(2.0, 3.0);
    double n[3];
    // The first half's top arc starts at angle 0 and ends at pi.
    ASSERT_EQ(srf_normal_at_ent_end(s.top_arc[0], s.side[0], 0, nullptr, n), 0);
    expect_vec(n, {1, 0, 0}, 1e-9);
    ASSERT_EQ(srf_normal_at_ent_end(s.top_arc[0], s.side[0], 1, nullptr, n), 0);
    expect_vec(n, {-1, 0, 0}, 1e-9);
    // The top's normal is +z whichever end.
    ASSERT_EQ(srf_normal_at_ent_end(s.top_arc[0], s.top, 1, nullptr, n), 0);
    expect_vec(n, {0, 0, 1}, 1e-9);
    // Without an edge the entity's end is projected.
    geometry_test::srf_handle c =
        geometry_test::make_cylinder(geometry_test::identity_frame(), 1.5);
    ent_ptr e = arc_on_cylinder(1.5, 0.5, 0.0, kPi / 2);
    ASSERT_EQ(srf_normal_at_ent_end(nullptr, c.get(), 1, e.get(), n), 0);
    expect_vec(n, {0, 1, 0}, 1e-9);
    // An end that cannot be had.
    auto* z = reinterpret_cast<sec_arc_z*>(e.get());
    z->t1 = std::nan("");
    EXPECT_EQ(srf_normal_at_ent_end(nullptr, c.get(), 1, e.get(), n), 100);
    EXPECT_EQ(srf_normal_at_ent_end(nullptr, c.get(), 2, e.get(), n), 100);
}

} // namespace
